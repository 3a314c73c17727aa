#pragma once

#include "failure.h"

#include <optional>
#include <string>

namespace kelvo {

/// A spreadsheet program's lock file beside a file, and who holds the file as far as the
/// lock file says (a lock file this user may not read says nothing).
struct SpreadsheetLockFile {
    std::string program;  ///< "LibreOffice" (".~lock.NAME#") or "Excel" ("~$NAME")
    std::string name;     ///< the lock file's name in the folder
    std::string user;     ///< the holder's name, or ""
    std::string host;     ///< the holder's machine (LibreOffice's lock files), or ""
};

/// The lock file beside the file `name` in the folder `folder` (a descriptor), or nothing.
std::optional<SpreadsheetLockFile> FindSpreadsheetLock(int folder, const std::string& name);
/// The same for a file's path.
std::optional<SpreadsheetLockFile> FindSpreadsheetLock(const std::string& path);

/// A FileInUse failure for a target with a spreadsheet's lock file beside it
/// (LibreOffice's ".~lock.NAME#", Excel's "~$NAME"): a sentence naming the file, who
/// holds it where the lock file says so, and what to do; nothing when there is none.
/// `folder` is a descriptor of the target's folder, `name` the target's name in it. The
/// holder's name is read from the lock file's first bytes.
Result SpreadsheetLock(int folder, const std::string& name);

}  // namespace kelvo
