#include "systemreason.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace kelvo {

std::string SystemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string LostWriteReason(int fd, int error)
{
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO) return SystemReason(error);
    // A full disk has no block left for an ordinary user (root's reserve aside).
    struct statvfs disk {};
    if (fstatvfs(fd, &disk) == 0 && disk.f_bavail == 0) return SystemReason(ENOSPC);
    // A limit on file sizes stops the library's own temporary files as well as the file
    // itself, and those are gone by now: any limit at all is the likely reason.
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return SystemReason(EFBIG);
    return std::string();
}

}  // namespace kelvo
