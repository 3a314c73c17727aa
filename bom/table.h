#pragma once

// What every output of Kelvo is made of: a table of typed cells under a header block. The
// delimited writer and the workbook writer take any table, so a new output only fills one.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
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

    std::string_view Text;
    std::int64_t Number = 0;
    bool IsNumber = false;
    Origin From = Origin::Report;
    std::uint32_t Source = 0;  ///< which report, for Origin::Report

    static Cell Of(std::string_view text, Origin from = Origin::Own, std::uint32_t source = 0)
    {
        return {text, 0, false, from, source};
    }
    static Cell OfReport(std::string_view text, std::uint32_t source) { return Of(text, Origin::Report, source); }
    static Cell OfNumber(std::int64_t number) { return {{}, number, true, Origin::Own, 0}; }
};

/// A table as every writer takes it: a header block of lines, an empty line, the column
/// header row, then the rows. The views it hands out stay valid as long as the table and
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
};

/// A table a new output fills as it goes: it owns every text it is given (Add* copy), so
/// cells may come from anywhere. Cells given as views (Text of a Cell) are not copied:
/// they must outlive the table (a report's texts, literals).
class FilledTable : public Table {
public:
    explicit FilledTable(std::string name) : name_(std::move(name)) {}

    /// A header block line of these cells (views, as for AddRow).
    void AddBlockLine(std::vector<Cell> cells) { block_.push_back(std::move(cells)); }
    /// A header block line of one text, copied.
    void AddBlockLine(std::string text, Cell::Origin from = Cell::Origin::Own, std::uint32_t source = 0);
    void AddColumn(std::string name, Cell::Origin from = Cell::Origin::Own, std::uint32_t source = 0);
    /// Starts a new row; Add* below append cells to it.
    void NewRow() { rowStart_.push_back(cells_.size()); }
    void Add(Cell cell) { cells_.push_back(cell); }
    /// A text copied into the table.
    void AddText(std::string text, Cell::Origin from = Cell::Origin::Own, std::uint32_t source = 0);
    void AddNumber(std::int64_t number) { cells_.push_back(Cell::OfNumber(number)); }

    std::string Name() const override { return name_; }
    std::size_t BlockLines() const override { return block_.size(); }
    void Block(std::size_t i, std::vector<Cell>& cells) const override;
    std::size_t ColumnCount() const override { return columns_.size(); }
    Cell Column(std::size_t c) const override;
    std::size_t RowCount() const override { return rowStart_.size(); }
    void Row(std::size_t i, std::vector<Cell>& cells) const override;

private:
    // Copied texts live in a deque: adding one never moves another.
    std::string_view Keep(std::string text);

    std::string name_;
    std::vector<std::vector<Cell>> block_;
    std::vector<Cell> columns_;
    std::vector<Cell> cells_;
    std::vector<std::size_t> rowStart_;
    std::deque<std::string> kept_;
};

}  // namespace kelvo
