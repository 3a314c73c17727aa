/*
 * Cuts a text into words once, then tests at each word, in order, the capital abbreviations, the
 * single words and the phrases, returning at the first match. The words are views into the
 * caller's text, so nothing is copied.
 */
#include "notfitted.h"

#include "asciicase.h"

#include <array>
#include <string_view>
#include <vector>

namespace kelvo {

namespace {

bool IsWordSeparator(char c)
{
    switch (c) {
    case ' ': case '\t': case ',': case ';': case '/': case '(': case ')': case '[': case ']': return true;
    default: return false;
    }
}


/// A word of a text, and whether only blanks stand between it and the word before.
struct Word {
    // A view into the text being examined, valid only during the call.
    std::string_view text;
    bool afterBlanks;
};

const std::array<std::string_view, 8> notFittedWords = {"DNP", "DNF", "DNI", "DNM", "NOFIT", "NOPOP", "NOSTUFF", "NOLOAD"};
const std::array<std::array<std::string_view, 3>, 8> notFittedPhrases = {{
    {"do", "not", "fit"},
    {"do", "not", "place"},
    {"do", "not", "populate"},
    {"not", "fitted", ""},
    {"no", "stuff", ""},
    {"no", "load", ""},
    {"not", "mounted", ""},
    {"no", "mount", ""},
}};

}  // namespace

bool MarksNotFitted(std::string_view text)
{
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        bool blanks = true;
        // One comma, slash or bracket in the run clears the flag, so "not fitted" can match as a
        // phrase but "not, fitted" cannot.
        for (; i < text.size() && IsWordSeparator(text[i]); ++i) blanks = blanks && (text[i] == ' ' || text[i] == '\t');
        const std::size_t start = i;
        while (i < text.size() && !IsWordSeparator(text[i])) ++i;
        // Separators at the end of the text leave an empty word, which is dropped.
        if (i > start) words.push_back({text.substr(start, i - start), blanks});
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
        // In capitals only: "100 nF" and "1 nm" are values.
        if (words[w].text == "NF" || words[w].text == "NM") return true;
        for (const std::string_view word : notFittedWords) {
            if (SameIgnoringAsciiCase(words[w].text, word)) return true;
        }
        for (const auto& phrase : notFittedPhrases) {
            std::size_t n = 0;
            // The first word of a phrase may follow any separator: "10k,do not fit" matches.
            while (n < phrase.size() && !phrase[n].empty() && w + n < words.size() &&
                   SameIgnoringAsciiCase(words[w + n].text, phrase[n]) && (n == 0 || words[w + n].afterBlanks)) {
                ++n;
            }
            // The size test must come first, as a three-word phrase has no empty entry to stop at.
            if (n == phrase.size() || phrase[n].empty()) return true;
        }
    }
    return false;
}

}  // namespace kelvo
