#pragma once

// What every output of Kelvo is made of: a table of typed cells under a header block. The
// delimited writer and the workbook writer take any table, so a new output only fills one.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo {

/// A text or a whole number a spreadsheet can sum. A text says where it comes from, which
/// decides how a workbook decodes it: a report's texts by that report's rule (as they
/// stand when all of that report is UTF-8, else from the chosen code page); Kelvo's own
/// texts, paths and the date-time line by theirs. The delimited lists write every text's
/// bytes as they are, whatever its origin.
struct Cell {
    enum class Origin : std::uint8_t {
        Report,  ///< a text of report number Source (0 for a table of one report)
        Own,     ///< Kelvo's own words (ASCII), or a text already in UTF-8
        Path,    ///< a file path: UTF-8 as a Linux desktop writes it, else taken for CP1252
        Date,    ///< the date-time line, in the character set of the user's locale
    };

    /// How a workbook marks a cell of a row that shows a change; the delimited lists write
    /// no marks.
    enum class Mark : std::uint8_t {
        None,
        Added,    ///< green: a row of what only the new report has
        Removed,  ///< red, struck through: a row of what only the old report has
        Changed,  ///< amber: a cell whose old and new texts differ
        Up,       ///< green: a quantity that grew
        Down,     ///< red: a quantity that fell
    };

    std::string_view Text;
    std::int64_t Number = 0;
    bool IsNumber = false;
    Origin From = Origin::Report;
    Mark Marked = Mark::None;  // beside From, where the cell has room to spare
    std::uint32_t Source = 0;  ///< which report, for Origin::Report

    static Cell Of(std::string_view text, Origin from = Origin::Own, std::uint32_t source = 0)
    {
        return {text, 0, false, from, Mark::None, source};
    }
    static Cell OfReport(std::string_view text, std::uint32_t source) { return Of(text, Origin::Report, source); }
    static Cell OfNumber(std::int64_t number) { return {{}, number, true, Origin::Own, Mark::None, 0}; }
    Cell With(Mark mark) const
    {
        Cell marked = *this;
        marked.Marked = mark;
        return marked;
    }
};

/// How a workbook shows a mark: the fill (0xRRGGBB, 0 for none) and whether the text is
/// struck through. The spreadsheet programs' own "good", "bad" and "neutral" fills; one
/// look for the native workbook and the page's.
struct MarkLook {
    std::uint32_t Fill = 0;
    bool Strike = false;
};
constexpr MarkLook LookOf(Cell::Mark mark)
{
    switch (mark) {
    case Cell::Mark::Added:
    case Cell::Mark::Up: return {0xC6EFCE, false};
    case Cell::Mark::Removed: return {0xFFC7CE, true};
    case Cell::Mark::Down: return {0xFFC7CE, false};
    case Cell::Mark::Changed: return {0xFFEB9C, false};
    case Cell::Mark::None: break;
    }
    return {};
}

/// A table as every writer takes it: a header block of lines, an empty line, the column
/// header row, then the rows; without a header block, the column header row comes first. The views it hands out stay valid as long as the table and
/// what it was built from; the writers read each row once or twice, in order.
class Table {
public:
    static constexpr std::size_t MaxColumns = 16384;  ///< the most a spreadsheet's sheet holds
    static std::string TooManyColumns() { return "more than 16384 columns, the most a spreadsheet holds"; }
    static constexpr std::size_t MaxCellCharacters = 32767;  ///< the most a spreadsheet's cell holds

    virtual ~Table() = default;

    /// The sheet's name in a workbook (at most 31 characters, none of []:*?/\).
    virtual std::string Name() const = 0;
    /// How many lines the header block has (the empty line after it not counted).
    virtual std::size_t BlockLines() const = 0;
    /// The cells of header block line i: usually one, written alone on its line; several
    /// are written as a row is. Fills cells anew, reusing its storage.
    virtual void Block(std::size_t i, std::vector<Cell>& cells) const = 0;
    /// The column names, every one a text (a report's heading name, or Kelvo's own).
    virtual std::size_t ColumnCount() const = 0;
    virtual Cell Column(std::size_t c) const = 0;
    virtual std::size_t RowCount() const = 0;
    /// The cells of row i: at most ColumnCount() of them (fewer leave the rest empty).
    /// Fills cells anew, reusing its storage.
    virtual void Row(std::size_t i, std::vector<Cell>& cells) const = 0;
    /// Whether a delimited list writes each row as wide as the column header line, the
    /// empty fields a row leaves out included; else a row ends at its last cell.
    virtual bool Padded() const { return false; }
    /// How many columns from the left a workbook keeps in view however far its sheet
    /// scrolls right (the rows down to the column header row always stay).
    virtual std::size_t FrozenColumns() const { return 0; }
    /// Whether a workbook makes each column as wide as its longest text, the header block's
    /// included but for each block line's last (which spills into the empty cells beside
    /// it), up to the 255 characters a sheet allows; else as wide as its heading and its
    /// rows' texts, up to 60, as the lists' workbook has it.
    virtual bool FitsEveryText() const { return false; }
};

/// The references of a cell, comma-separated. For a workbook, whose cells hold 32,767
/// characters, a longer list ends at the last whole reference that leaves room for ",...",
/// then ",..." ("..." when not even the first fits): the purchase list's References and
/// the comparison's Added and Removed cells alike.
class ReferencesCell {
public:
    static constexpr std::size_t MaxCharacters = 32767;  ///< the most a workbook cell holds

    explicit ReferencesCell(bool forWorkbook) : forWorkbook_(forWorkbook) {}

    /// Adds a reference, prefix before it ("amp:" in a purchase list of several reports).
    void Add(std::string_view prefix, std::string_view ref);
    /// Whether every character of the text is ASCII (counted for a workbook only).
    bool Ascii() const { return ascii_; }
    /// The text, cut where a workbook needs it.
    std::string Take();
    /// After Take: whether it was cut, how many references it shows, how many there are.
    bool Cut() const { return cutAfter_ != std::string::npos; }
    std::size_t Shown() const { return shown_; }
    std::size_t Count() const { return count_; }
    /// "cut after N of M: a workbook cell holds 32767 characters", for a warning.
    std::string CutText() const;

private:
    bool forWorkbook_;
    std::string text_;
    std::size_t characters_ = 0;
    std::size_t count_ = 0;
    std::size_t fit_ = 0;                     // references that fit with ",..." after them
    std::size_t fitEnd_ = std::string::npos;  // where the first reference that does not fit begins
    std::size_t cutAfter_ = std::string::npos;
    std::size_t shown_ = 0;
    bool ascii_ = true;
};

/// A table a new output fills as it goes: it owns every text it is given (Add* copy), so
/// cells may come from anywhere. Cells given as views (Text of a Cell) are not copied:
/// they must outlive the table (a report's texts, literals). An empty text takes no room:
/// a row of thousands of empty columns costs what its other cells do (Row gives it back
/// as an empty text of Kelvo's own, which every writer writes alike).
class FilledTable : public Table {
public:
    explicit FilledTable(std::string name) : name_(std::move(name)) {}

    /// A header block line of these cells (views, as for AddRow).
    void AddBlockLine(std::vector<Cell> cells) { block_.push_back(std::move(cells)); }
    /// A header block line of one text, copied.
    void AddBlockLine(std::string text, Cell::Origin from = Cell::Origin::Own, std::uint32_t source = 0);
    void AddColumn(std::string name, Cell::Origin from = Cell::Origin::Own, std::uint32_t source = 0);
    /// Starts a new row; Add* below append cells to it.
    void NewRow()
    {
        rowStart_.push_back(cells_.size());
        rowWidth_.push_back(0);
    }
    void Add(Cell cell);
    /// n empty texts, at no cost.
    void AddEmpty(std::size_t n) { rowWidth_.back() += n; }
    /// n cells made only when the row is asked for: make fills those of them that are not
    /// empty, cells[at] to cells[at + n - 1] (empty texts until then). For a run of a
    /// report's fields, which a table holding them all would hold as many times over.
    void AddMade(std::size_t n, std::function<void(std::vector<Cell>& cells, std::size_t at)> make);
    /// A text copied into the table.
    void AddText(std::string text, Cell::Origin from = Cell::Origin::Own, std::uint32_t source = 0);
    void AddNumber(std::int64_t number, Cell::Mark mark = Cell::Mark::None) { Add(Cell::OfNumber(number).With(mark)); }
    /// Makes FitsEveryText true.
    void FitEveryText() { fitsEveryText_ = true; }

    std::string Name() const override { return name_; }
    std::size_t BlockLines() const override { return block_.size(); }
    void Block(std::size_t i, std::vector<Cell>& cells) const override;
    std::size_t ColumnCount() const override { return columns_.size(); }
    Cell Column(std::size_t c) const override;
    std::size_t RowCount() const override { return rowStart_.size(); }
    void Row(std::size_t i, std::vector<Cell>& cells) const override;
    std::size_t FrozenColumns() const override { return frozenColumns_; }
    void FreezeColumns(std::size_t n) { frozenColumns_ = n; }
    bool FitsEveryText() const override { return fitsEveryText_; }

private:
    // Copied texts live in a deque: adding one never moves another.
    std::string_view Keep(std::string text);

    std::string name_;
    std::vector<std::vector<Cell>> block_;
    std::vector<Cell> columns_;
    std::vector<std::pair<std::size_t, Cell>> cells_;  // the cells that are not empty texts, by column
    std::vector<std::size_t> rowStart_;
    std::vector<std::size_t> rowWidth_;  // cells of each row, empty texts included
    struct Made {
        std::size_t row;
        std::size_t at;
        std::function<void(std::vector<Cell>&, std::size_t)> make;
    };
    std::vector<Made> made_;  // in row order
    std::deque<std::string> kept_;
    std::size_t frozenColumns_ = 0;
    bool fitsEveryText_ = false;
};

/// A heading as spreadsheets compare headings, and search and filter texts: ASCII letters
/// in lower case, every other byte as it is.
std::string FoldedHeading(std::string_view text);

/// The names a table gives the report's columns so that no heading repeats one of the
/// table's own (own), compared by FoldedHeading. A column's headings are form + name for
/// each of forms ("Old " + name and "New " + name, or the name alone). A name stays as it
/// is, repeated ones included, unless one of its headings is one of own; then it becomes
/// "NAME (report)", else "NAME (report 2)", "NAME (report 3)", ...: the first whose
/// headings are none of own, of the other names' or of those already given.
std::vector<std::string> ReportColumnNames(const std::vector<std::string>& names, const std::vector<std::string>& own,
                                           const std::vector<std::string>& forms = {""});

}  // namespace kelvo
