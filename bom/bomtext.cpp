#include "bomtext.h"


namespace kelvo {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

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
