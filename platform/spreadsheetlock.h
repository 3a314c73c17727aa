#pragma once

#include "failure.h"

#include <string>

namespace kelvo {

/// A FileInUse failure for a target with a spreadsheet's lock file beside it
/// (LibreOffice's ".~lock.NAME#", Excel's "~$NAME"): a sentence naming the file, who
/// holds it where the lock file says so, and what to do; nothing when there is none.
/// `folder` is a descriptor of the target's folder, `name` the target's name in it. The
/// holder's name is read from the lock file's first bytes.
Result SpreadsheetLock(int folder, const std::string& name);

}  // namespace kelvo
