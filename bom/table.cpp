#include "table.h"

namespace kelvo {

std::string_view FilledTable::Keep(std::string text)
{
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
}

}  // namespace kelvo
