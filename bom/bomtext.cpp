#include "bomtext.h"


namespace kelvo {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

bool NaturalLess(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigitChar(a[i]) && IsDigitChar(b[j])) {
            const auto run = [](std::string_view text, std::size_t& at) {
                while (at < text.size() && text[at] == '0') ++at;
                const std::size_t from = at;
                while (at < text.size() && IsDigitChar(text[at])) ++at;
                return text.substr(from, at - from);
            };
            const std::string_view x = run(a, i);
            const std::string_view y = run(b, j);
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i == a.size();  // a prefix comes first
    // Equal but for leading zeros: the shorter first, then the bytes, so no two texts tie.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return path;
    return path.substr(0, dot);
}

FieldQuoting::FieldQuoting(char delimiter)
{
    for (char c : {'"', '\r', '\n', delimiter}) special_[static_cast<unsigned char>(c)] = true;
}

std::string FieldQuoting::Quoted(std::string_view field)
{
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace kelvo
