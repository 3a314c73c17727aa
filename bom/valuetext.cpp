#include "valuetext.h"

#include <cstdint>

namespace kelvo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The power of ten of the SI prefix at the start of text, and its length in bytes; none
/// where it starts with no prefix. µ is taken as the micro sign and the Greek letter in
/// UTF-8, and as the byte of CP1252.
std::optional<std::pair<int, std::size_t>> PrefixAt(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    switch (text[0]) {
    case 'p': return std::make_pair(-12, std::size_t{1});
    case 'n': return std::make_pair(-9, std::size_t{1});
    case 'u': return std::make_pair(-6, std::size_t{1});
    case 'm': return std::make_pair(-3, std::size_t{1});
    case 'k': case 'K': return std::make_pair(3, std::size_t{1});
    case 'M': return std::make_pair(6, std::size_t{1});
    case 'G': return std::make_pair(9, std::size_t{1});
    case '\xb5': return std::make_pair(-6, std::size_t{1});
    default: break;
    }
    if (text.substr(0, 2) == "\xc2\xb5" || text.substr(0, 2) == "\xce\xbc") return std::make_pair(-6, std::size_t{2});
    return std::nullopt;
}

/// The unit letter the whole of text is ('F', 'H', 'R'), 0 for an empty text; none for
/// anything else.
std::optional<char> UnitOf(std::string_view text)
{
    if (text.empty()) return char{0};
    if (text == "F" || text == "H" || text == "R") return text[0];
    // Ω as the Greek capital and as the ohm sign, in UTF-8.
    if (text == "\xce\xa9" || text == "\xe2\x84\xa6") return 'R';
    return std::nullopt;
}

/// The value of a whole word, or none.
std::optional<SpelledValue> ValueOfWord(std::string_view word)
{
    std::string digits;  // every digit written, the decimal mark left out
    int power = 0;       // of the last digit, before the prefix
    std::size_t i = 0;
    for (; i < word.size() && IsDigit(word[i]); ++i) digits += word[i];
    const std::size_t whole = digits.size();
    bool markedByPrefix = false;
    int prefix = 0;
    if (i < word.size() && word[i] == '.') {
        for (++i; i < word.size() && IsDigit(word[i]); ++i) digits += word[i];
        power = -static_cast<int>(digits.size() - whole);
    } else if (const auto mark = PrefixAt(word.substr(i)); mark && whole > 0 && i + mark->second < word.size() &&
                                                           IsDigit(word[i + mark->second])) {
        // "4k7": the prefix is the decimal mark.
        markedByPrefix = true;
        prefix = mark->first;
        for (i += mark->second; i < word.size() && IsDigit(word[i]); ++i) digits += word[i];
        power = -static_cast<int>(digits.size() - whole);
    }
    if (digits.empty() || digits.size() > 30) return std::nullopt;
    if (!markedByPrefix) {
        if (const auto after = PrefixAt(word.substr(i))) {
            // "1m" is milli; "1M" mega; but a lone "m" or "M" after a number is no unit here.
            prefix = after->first;
            i += after->second;
        }
    }
    const std::optional<char> unit = UnitOf(word.substr(i));
    if (!unit) return std::nullopt;
    // Significant digits: no leading or trailing zeros; each trailing zero raises the power.
    const std::size_t first = digits.find_first_not_of('0');
    SpelledValue value;
    value.Unit = *unit;
    if (first == std::string::npos) {
        value.Value = "0";
        return value;
    }
    std::size_t last = digits.find_last_not_of('0');
    power += static_cast<int>(digits.size() - 1 - last) + prefix;
    value.Value = digits.substr(first, last + 1 - first) + "e" + std::to_string(power);
    return value;
}

}  // namespace

std::optional<SpelledValue> ValueOf(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i == start) break;
        if (std::optional<SpelledValue> value = ValueOfWord(text.substr(start, i - start))) {
            value->Rest = std::string(text.substr(0, start)) + std::string(text.substr(i));
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace kelvo
