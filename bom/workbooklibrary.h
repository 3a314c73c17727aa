#pragma once

// The workbook library (libxlsxwriter, and minizip for the read-back) is called from a
// module of Kelvo's own that is loaded when a workbook is first written: a run that
// writes only lists then maps neither it nor the crypto library it pulls in, and starts
// the faster. This is all that crosses between the two; everything else of a workbook
// (the safe replace, the texts' decoding, the failures' words) stays in the program.

#include "checkbook.h"
#include "failure.h"
#include "table.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvo {

/// The UTF-8 text, fit for a cell, that a workbook shows for a text cell of a table.
class CellTexts {
public:
    virtual ~CellTexts() = default;
    virtual std::string Of(const Cell& cell) = 0;
};

/// A workbook being written by the library.
class LibraryWorkbook {
public:
    virtual ~LibraryWorkbook() = default;
    /// Adds a sheet of the table as WriteWorkbook describes it; a failure is kept for Close.
    virtual void Sheet(const Table& table, CellTexts& texts) = 0;
    /// What each sheet holds, to be found again when the workbook is read back.
    virtual const std::vector<SheetWritten>& Written() const = 0;
    /// Writes the file: "" when the library says all went well, else its words for the
    /// first error. errno is left as the library left it.
    virtual std::string Close() = 0;
    /// The errno of the first error where a sheet could not be made (its temporary file:
    /// no descriptor, no room), 0 otherwise.
    virtual int SheetError() const = 0;
};

/// The module's calls.
struct WorkbookLibrary {
    /// A new workbook at path (any name fopen takes), the library's temporary files in
    /// tmpdir; nullptr and the library's words in reason when it cannot be begun.
    std::unique_ptr<LibraryWorkbook> (*Open)(const std::string& path, const std::string& tmpdir, std::string& reason);
    /// CheckWorkbook (checkbook.h).
    Result (*Check)(const std::string& path, const std::vector<SheetWritten>& sheets);
};

/// The module, loaded on first use from its place beside the executable (the same in
/// the build tree, after an install and in the package); nullptr, with the loader's
/// words in reason, when it cannot be loaded or is of another version of Kelvo (its entry
/// point is named for the version). Never from a path another user chooses.
const WorkbookLibrary* LoadWorkbookLibrary(std::string& reason);

}  // namespace kelvo
