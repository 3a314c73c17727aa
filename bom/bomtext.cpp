#include "bomtext.h"

#include <algorithm>

namespace kelvo {

std::string CutCrLf(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return path;
    return path.substr(0, dot);
}

std::string QuoteField(std::string_view field, std::string_view delimiter)
{
    if (!NeedsQuotes(field, delimiter)) return std::string(field);
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool NeedsQuotes(std::string_view field, std::string_view delimiter)
{
    // Every field of every list passes here: one pass over its bytes for the usual
    // one-character delimiter, a search only for a longer one.
    const char single = delimiter.size() == 1 ? delimiter[0] : '"';
    for (char c : field) {
        if (c == '"' || c == '\r' || c == '\n' || c == single) return true;
    }
    return delimiter.size() > 1 && field.find(delimiter) != std::string_view::npos;
}

}  // namespace kelvo
