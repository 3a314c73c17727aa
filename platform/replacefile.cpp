#include "replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvo {

namespace {

/// The permissions a new file gets: everything the umask allows of rw-rw-rw-.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string SystemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

FileReplacement::~FileReplacement() { Abandon(); }

int FileReplacement::Begin(const std::string& path)
{
    Abandon();
    reason_.clear();
    mode_t mode = NewFileMode();
    struct stat old {};
    if (lstat(path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) {
            reason_ = SystemReason(EISDIR);
            return -1;
        }
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
            reason_ = "not a regular file";  // a device or a FIFO is never replaced
            return -1;
        }
        if (S_ISREG(old.st_mode)) {
            // A replacing rename ignores the old file's permissions, and root may write
            // anything: a file without a write permission bit is read-only for everyone.
            if (access(path.c_str(), W_OK) != 0) {
                reason_ = SystemReason(errno);
                return -1;
            }
            if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
                reason_ = SystemReason(EACCES);
                return -1;
            }
            mode = old.st_mode & 07777;
        }
    } else if (errno != ENOENT) {
        reason_ = SystemReason(errno);
        return -1;
    }

    const std::size_t slash = path.rfind('/');
    std::string newPath = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".kelvo-XXXXXX";
    const int fd = mkostemp(newPath.data(), O_CLOEXEC);
    if (fd < 0) {
        reason_ = SystemReason(errno);
        return -1;
    }
    if (fchmod(fd, mode) != 0) {
        reason_ = SystemReason(errno);
        ::close(fd);
        unlink(newPath.c_str());
        return -1;
    }
    if (S_ISREG(old.st_mode)) {
        // Root replacing another user's file gives it back to that user; others cannot.
        [[maybe_unused]] const int kept = fchown(fd, old.st_uid, old.st_gid);
    }
    path_ = path;
    newPath_ = std::move(newPath);
    return fd;
}

bool FileReplacement::Commit()
{
    if (newPath_.empty()) return false;
    if (std::rename(newPath_.c_str(), path_.c_str()) != 0) {
        reason_ = SystemReason(errno);
        Abandon();
        return false;
    }
    newPath_.clear();
    return true;
}

void FileReplacement::Abandon()
{
    if (!newPath_.empty()) unlink(newPath_.c_str());
    newPath_.clear();
}

}  // namespace kelvo
