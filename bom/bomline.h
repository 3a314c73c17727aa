#pragma once

// The lines of a BOM report, one at a time, as pure functions of their text. The reader
// (readbom.cpp) feeds them the lines of the file and stores what they return.

#include "failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// The line without the tabs at its end: spreadsheets pad every line of a re-saved report
/// to the width of its widest row.
std::string_view DropPadding(std::string_view line);

/// A field as a spreadsheet saves it, unquoted: one that begins and ends with a double
/// quote, and holds quotes inside only as doubled pairs, loses its outer quotes and each
/// pair becomes one quote. Any other field is returned as it is. The result views either
/// field or storage.
std::string_view Unquoted(std::string_view field, std::string& storage);

/// The title line as the lists show it: padding dropped, unquoted, every comma a blank,
/// and "x" in front of a title that begins with "ID".
std::string ReadTitleLine(std::string_view line);

/// The tab-separated fields of a heading line, padding dropped, each unquoted.
std::vector<std::string> ReadHeadingLine(std::string_view line);

/// An item: what its line "No<TAB>Qty<TAB>R1,R2,...<TAB>part<TAB>extra..." holds, and the
/// references of the continuation lines below it.
struct Item {
    std::int32_t No = 0;
    std::int32_t Qty = 0;
    std::vector<std::string> Refs;   ///< in the order of the lines; may be none
    std::string Part;                ///< "" when the line has no part field
    std::vector<std::string> Extra;  ///< the fields after the part text
    /// The item line's place in the report (1-based, the title being line 1), set by the
    /// reader, so that what is wrong with an item can name its line; 0 where none read it.
    std::int64_t Line = 0;
};

/// Reads an item line (one that begins with a digit). The references are the field after
/// the quantity, cut at its commas: every piece before a comma counts, even an empty one,
/// and the last piece only with two characters or more, so "X" and a trailing comma give
/// no reference. The conversion error (a ConversionError naming the text, without its
/// line) when the item number or quantity is not an integer or has no tab after it.
/// Fills item anew, reusing its storage from the line before.
/// References past maxRefs, and extra fields past maxExtra, are not kept: a line of a
/// million commas or tabs holds no parts list, and must not take all memory.
Result ReadItemLine(std::string_view line, Item& item, std::size_t maxRefs = std::string_view::npos,
                  std::size_t maxExtra = std::string_view::npos);

/// The references that a continuation line adds to the item above: padding dropped, the
/// two indentation characters dropped, then cut at its commas; tabs after the indentation
/// are part of the last reference. A line of padding alone gives none; a line of one or
/// two other characters gives one empty reference. Appends them to refs, at most maxRefs.
void ReadContinuationLine(std::string_view line, std::vector<std::string>& refs,
                          std::size_t maxRefs = std::string_view::npos);

}  // namespace kelvo
