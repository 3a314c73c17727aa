#pragma once

#include <string>

namespace kelvo {

/// The system's words for an errno value; 0 counts as an input/output error.
std::string SystemReason(int error);

/// Why writes into the file open as fd failed when the writer lost the reason (a library
/// that only says "error", or writes on after a failed write): `error` (errno after the
/// writer returned) where it is a reason writes fail for, else its disk full ("No space
/// left on device"), else the process's file-size limit, reached by it or by a temporary
/// file beside it ("File too large"); "" when none holds.
std::string LostWriteReason(int fd, int error);

}  // namespace kelvo
