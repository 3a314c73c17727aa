// The BOM report reader. A report is a title line, heading lines, then the item section:
// item lines "No<TAB>Qty<TAB>R1,R2,...<TAB>part" and continuation lines that carry more
// references of the item above after two characters of indentation (two tabs, as the
// schematic tool writes them, or two blanks).

#include "bomfile.h"
#include "bomtext.h"
#include "convert.h"
#include "message.h"
#include "textfile.h"

#include <algorithm>
#include <string_view>

namespace kelvo {

namespace {

constexpr auto npos = std::string_view::npos;

/// The item section begins at a line of digits followed by a tab. A header line that
/// merely begins with a digit (a document number, a date) is not an item line.
bool StartsItemSection(const std::string& line)
{
    std::size_t digits = 0;
    while (digits < line.size() && IsDigitChar(line[digits])) ++digits;
    return digits > 0 && digits < line.size() && line[digits] == '\t';
}

/// What is left of the current line while its fields are taken off the front. Finding
/// a comma or tab remembers the hit, so a line of many references is scanned once.
class LineRest {
public:
    explicit LineRest(std::string_view text) : text_(text) {}

    std::string_view Text() const { return text_.substr(pos_); }
    bool Empty() const { return pos_ >= text_.size(); }
    std::size_t Find(char c) { return Cached(c) == npos ? npos : Cached(c) - pos_; }
    bool HasCommaOrTab() { return Cached(',') != npos || Cached('\t') != npos; }

    /// Takes the first count characters and the separator after them.
    std::string_view Take(std::size_t count)
    {
        const std::string_view field = text_.substr(pos_, count);
        Skip(count + 1);
        return field;
    }
    void Skip(std::size_t count) { pos_ = std::min(text_.size(), pos_ + count); }
    void Clear() { pos_ = text_.size(); }
    void DropTrailingTabs()
    {
        std::size_t end = text_.size();
        while (end > pos_ && text_[end - 1] == '\t') --end;
        text_ = text_.substr(0, end);
    }

private:
    std::size_t& Hit(char c) { return c == ',' ? comma_ : tab_; }
    std::size_t Cached(char c)
    {
        std::size_t& hit = Hit(c);
        if (hit == unknown || (hit != npos && (hit < pos_ || hit >= text_.size()))) {
            hit = text_.find(c, pos_);
        }
        return hit;
    }

    static constexpr std::size_t unknown = npos - 1;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t comma_ = unknown;
    std::size_t tab_ = unknown;
};

/// Takes the field before the first tab as an integer. Without a tab the field is the
/// empty text, which is not an integer.
std::int32_t TakeNumber(LineRest& rest)
{
    const std::size_t tab = rest.Find('\t');
    if (tab == npos) return StrToInt(std::string());
    return StrToInt(std::string(rest.Take(tab)));
}

}  // namespace

std::string TBomFile::ReadBom(std::string path)
{
    TextReader in;
    try {
        if (in.Open(path) != OpenResult::Opened) return "File Error...";
    } catch (...) {
        return "File in Use...";
    }

    Title.clear();
    for (PartsInfo& row : Parts) row.No = 0;

    std::string line;
    if (!in.ReadLine(line)) return in.Failed() ? "File Error..." : "File Format Error...";
    for (char& c : line) {
        if (c == ',') c = ' ';
    }
    Title = line.compare(0, 2, "ID") == 0 ? "x" + line : line;

    bool foundItems = false;
    while (!foundItems && in.ReadLine(line)) foundItems = StartsItemSection(line);
    if (!foundItems) return in.Failed() ? "File Error..." : "file error";

    std::int32_t n = 0;
    std::int32_t itemNo = 0;
    std::int32_t qty = 0;
    SharedText partText;
    const auto store = [this, &n](std::string_view ref) { Parts[n++].Ref.assign(ref); };
    do {
        if (line.empty()) continue;
        const std::int32_t first = n;
        LineRest rest(line);
        if (IsDigitChar(line[0])) {
            itemNo = TakeNumber(rest);
            qty = TakeNumber(rest);
            partText = SharedText();  // an item without a part text must not inherit the last one
            // References end at a comma, or at a tab when no comma is left; a field of
            // fewer than two characters before a tab is no reference. Once a field has
            // ended at a tab, tabs trailing the line no longer count as separators.
            bool tookTab = false;
            do {
                const std::size_t comma = rest.Find(',');
                if (comma != npos) {
                    store(rest.Take(comma));
                } else if (!rest.Empty()) {
                    const std::size_t tab = rest.Find('\t');
                    if (tab != npos) {
                        const std::string_view field = rest.Take(tab);
                        if (tab >= 2) store(field);
                        tookTab = true;
                    }
                }
                if (tookTab) rest.DropTrailingTabs();
            } while (rest.HasCommaOrTab() && n < MaxParts);
        } else {
            // The two characters of indentation go; tabs after them mean nothing, so the
            // last reference takes everything after the last comma.
            rest.Skip(2);
            do {
                const std::size_t comma = rest.Find(',');
                if (comma != npos) {
                    store(rest.Take(comma));
                } else {
                    store(rest.Text());
                    rest.Clear();
                }
            } while (!rest.Empty() && n < MaxParts);
        }
        if (!rest.Empty()) partText = SharedText(std::string(rest.Text()));
        for (std::int32_t row = first; row < n; ++row) {
            Parts[row].Part = partText;
            Parts[row].No = itemNo;
            Parts[row].Qty = qty;
        }
    } while (n < MaxParts && in.ReadLine(line));
    const bool readFailed = in.Failed();
    in.Close();

    if (readFailed) return "File Error...";
    if (n < MaxParts) return "";
    ShowMessage("sorry, parts count overflow...");
    return "parts count overflow";
}

}  // namespace kelvo
