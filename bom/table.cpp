#include "table.h"

#include <unordered_map>
#include <unordered_set>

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

void FilledTable::AddText(std::string text, Cell::Origin from, std::uint32_t source)
{
    cells_.push_back(Cell::Of(Keep(std::move(text)), from, source));
}

void FilledTable::Block(std::size_t i, std::vector<Cell>& cells) const { cells = block_[i]; }

Cell FilledTable::Column(std::size_t c) const { return columns_[c]; }

void FilledTable::Row(std::size_t i, std::vector<Cell>& cells) const
{
    const std::size_t end = i + 1 < rowStart_.size() ? rowStart_[i + 1] : cells_.size();
    cells.assign(cells_.begin() + static_cast<std::ptrdiff_t>(rowStart_[i]),
                 cells_.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string FoldedHeading(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::vector<std::string> ReportColumnNames(const std::vector<std::string>& names, const std::vector<std::string>& own,
                                           const std::vector<std::string>& forms)
{
    std::unordered_set<std::string> owns;
    for (const std::string& heading : own) owns.insert(FoldedHeading(heading));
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
