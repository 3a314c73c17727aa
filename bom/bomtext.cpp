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
    std::string quoted;
    AppendField(quoted, field, delimiter);
    return quoted;
}

void AppendField(std::string& out, std::string_view field, std::string_view delimiter)
{
    const bool needsQuotes =
        std::any_of(field.begin(), field.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; }) ||
        (!delimiter.empty() && field.find(delimiter) != std::string_view::npos);
    if (!needsQuotes) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace kelvo
