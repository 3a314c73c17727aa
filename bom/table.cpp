/*
 * Builds a table in memory, row by row, and expands each row only when it is read. Stored rows are
 * sparse: filled cells sit in one list for the whole table, each with its column, while blanks
 * only widen the row. Texts handed over as strings are kept by the table and its cells view them.
 * Beside the table stand a builder for reference lists that can be cut to a workbook cell's size,
 * and the naming of report columns apart from the table's own headings.
 */
#include "table.h"

#include "asciicase.h"
#include "celltext.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kelvo {

namespace {

/// Characters a workbook counts in a text: a UTF-8 text's code points; any other text
/// becomes at most one character per byte, whatever its code page.
std::size_t CellCharacters(std::string_view text)
{
    if (!IsUtf8(text)) return text.size();
    return Utf8Characters(text);
}

}  // namespace

void ReferencesCell::Add(std::string_view prefix, std::string_view ref)
{
    const std::size_t before = text_.size();
    if (!text_.empty()) text_ += ',';
    text_ += prefix;
    text_ += ref;
    ++count_;
    if (!forWorkbook_) return;
    const std::string_view piece = std::string_view(text_).substr(before);
    ascii_ = ascii_ && std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    characters_ += CellCharacters(piece);
    // ",..." must still fit after the last reference kept.
    if (fitEnd_ != std::string::npos) return;
    // Only marks where a cut would go; the text keeps growing, since a list that ends within the
    // last four characters still fits whole.
    if (characters_ + 4 > MaxCharacters) {
        fitEnd_ = before;
    } else {
        fit_ = count_;
    }
}

std::string ReferencesCell::Take()
{
    // Call once, after the last Add: the text is moved out, and CutText reads the count set here.
    shown_ = count_;
    if (forWorkbook_ && characters_ > MaxCharacters) {
        cutAfter_ = fitEnd_;
        shown_ = fit_;
        text_.resize(fitEnd_);
        // fitEnd_ is 0 when even the first reference leaves no room, so no comma leads.
        text_ += fitEnd_ > 0 ? ",..." : "...";
    }
    return std::move(text_);
}

std::string ReferencesCell::CutText() const
{
    return "cut after " + std::to_string(shown_) + " of " + std::to_string(count_) + ": a workbook cell holds " +
           std::to_string(MaxCharacters) + " characters";
}

std::string_view FilledTable::Keep(std::string text)
{
    // The view must outlive later additions, so kept_ needs a container that never moves its
    // elements.
    kept_.push_back(std::move(text));
    return kept_.back();
}

void FilledTable::AddBlockLine(std::string text, Cell::Origin from, std::uint32_t source)
{
    block_.push_back({Cell::Of(Keep(std::move(text)), from, source)});
}

void FilledTable::AddColumn(std::string name, Cell::Origin from, std::uint32_t source)
{
    columns_.push_back(Cell::Of(Keep(std::move(name)), from, source));
}

void FilledTable::Add(Cell cell)
{
    const std::size_t column = rowWidth_.back()++;
    if (cell.IsNumber || !cell.Text.empty()) cells_.emplace_back(column, cell);
}

void FilledTable::AddMade(std::size_t n, std::function<void(std::vector<Cell>& cells, std::size_t at)> make)
{
    // make runs at every reading of the row, so whatever it captures must live as long as the
    // table is read. Entries are appended for the current last row, which keeps made_ sorted for
    // the search in Row.
    made_.push_back({rowStart_.size() - 1, rowWidth_.back(), std::move(make)});
    rowWidth_.back() += n;
}

void FilledTable::AddText(std::string text, Cell::Origin from, std::uint32_t source)
{
    Add(text.empty() ? Cell::Of("") : Cell::Of(Keep(std::move(text)), from, source));
}

void FilledTable::Block(std::size_t i, std::vector<Cell>& cells) const { cells = block_[i]; }

Cell FilledTable::Column(std::size_t c) const { return columns_[c]; }

void FilledTable::Row(std::size_t i, std::vector<Cell>& cells) const
{
    const std::size_t end = i + 1 < rowStart_.size() ? rowStart_[i + 1] : cells_.size();
    cells.assign(rowWidth_[i], Cell::Of(""));
    for (std::size_t k = rowStart_[i]; k < end; ++k) cells[cells_[k].first] = cells_[k].second;
    const auto first = std::lower_bound(made_.begin(), made_.end(), i, [](const Made& m, std::size_t row) { return m.row < row; });
    // Made cells come after the stored ones, so make finds those already in place.
    for (auto m = first; m != made_.end() && m->row == i; ++m) m->make(cells, m->at);
}

std::string FoldedHeading(std::string_view text) { return AsciiLower(text); }

std::vector<std::string> ReportColumnNames(const std::vector<std::string>& names, const std::vector<std::string>& own,
                                           const std::vector<std::string>& forms)
{
    std::unordered_set<std::string> owns;
    for (const std::string& heading : own) owns.insert(FoldedHeading(heading));
    // Holds the reports' names too, so a new name can't land on a column that a report already
    // calls "Part (report)".
    std::unordered_set<std::string> taken = owns;
    for (const std::string& name : names) {
        for (const std::string& form : forms) taken.insert(FoldedHeading(form + name));
    }
    const auto clashes = [&](const std::string& name, const std::unordered_set<std::string>& headings) {
        for (const std::string& form : forms) {
            if (headings.count(FoldedHeading(form + name)) != 0) return true;
        }
        return false;
    };

    std::vector<std::string> given = names;
    // The next number to try for a name, so that thousands of columns of one name cost
    // no more than a count each.
    std::unordered_map<std::string, std::size_t> next;
    for (std::string& name : given) {
        // Only the table's own headings force a new name; columns that merely repeat each other
        // keep theirs. With own heading "Part" and the bare name as the only form, "part" and
        // "Part" become "part (report)" and "Part (report 2)".
        if (!clashes(name, owns)) continue;
        std::size_t& n = next.emplace(FoldedHeading(name), 1).first->second;
        std::string apart;
        do {
            apart = name + (n == 1 ? " (report)" : " (report " + std::to_string(n) + ")");
            ++n;
        } while (clashes(apart, taken));
        for (const std::string& form : forms) taken.insert(FoldedHeading(form + apart));
        name = std::move(apart);
    }
    return given;
}

}  // namespace kelvo
