#include "replacefile.h"

#include "paths.h"

#include "signals.h"
#include "spreadsheetlock.h"
#include "systemreason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

// How the new file is made, and why.
//
// The new file must never have a name that another user can rename or replace while
// Kelvo writes it: in a folder that others may write (world-writable without the sticky
// bit), a name is theirs to swap for a symbolic link. So the file is made with O_TMPFILE,
// which gives a descriptor and no name, and all writing goes through that descriptor (a
// library that opens its output by name gets "/proc/self/fd/N", which reaches only this
// file). Only when it is complete does it get a name: linkat through /proc/self/fd/N
// (AT_EMPTY_PATH needs a capability ordinary users lack), straight onto the target's name
// when there was no target, else onto a temporary ".kelvo-" name that renameat moves over
// the target at once. In that moment another user could swap the temporary name too, but
// what then lands at the target is theirs, and nothing is ever written through it (they
// could replace the target afterwards just as well). Every name is taken relative to a
// descriptor of the target's folder, so a folder renamed meanwhile cannot send the file
// elsewhere. Without /proc the link fails and so does the replacement: closed, not open.
//
// Where the file system has no O_TMPFILE (FAT, some network and FUSE file systems), the
// file is made in a private folder, mode 0700, beside the target: opened with O_NOFOLLOW
// and checked (our own, written by no one else, empty) before use, so that no one else can
// add, rename or replace anything in it; the library gets /proc/self/fd/DIR/NAME.
//
// Only what this run made is ever removed, found by the descriptor it holds: a private
// folder is emptied through its descriptor, and a name (unlink and rmdir take names) is
// removed only while it still reaches the very file or folder made (same device and
// inode). Nothing is removed because of its name alone: another user may rename a folder
// of ours, files and all, to a name like ours.
//
// Only the calls that safety needs: the umask is read once (O_TMPFILE applies it to the
// new file, so fchmod is needed only where it took bits of a replaced file's mode), the
// ids once, fchown only where the owner or group differ, an access check only where the
// permission bits cannot tell. Begin hands out a second descriptor that the caller closes
// before Commit: a failing close (a network file system reports write errors there) is
// then seen before the target is replaced, and a caller that gives the file to a library
// by name can close its own without losing the file.

namespace kelvo {

namespace {

const char* const kNewFileName = "new";  // inside the private folder

/// A fresh ".kelvo-XXXXXX" name. The names need not be unpredictable: linkat, mkdirat
/// and renameat never follow a link at the name, so a name taken only costs a retry.
std::string TemporaryName()
{
    static std::atomic<unsigned long> counter{0};
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long value = (counter.fetch_add(1) + 1) * 0x9e3779b97f4a7c15UL;
    value ^= static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(now.tv_sec) << 30);
    value ^= reinterpret_cast<std::uintptr_t>(&now) >> 4;  // differs between processes
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".kelvo-";
    for (int i = 0; i < 6; ++i) {
        name += letters[value % 62];
        value /= 62;
    }
    return name;
}

/// The ids this process makes files with; Kelvo never changes them, so they are read once.
uid_t User()
{
    static const uid_t user = geteuid();
    return user;
}

gid_t Group()
{
    static const gid_t group = getegid();
    return group;
}

/// The process's umask, read once. umask() cannot read it without setting it, which
/// would give files that another thread makes meanwhile the wrong mode; /proc says it.
/// Unknown, it is taken as 0777, so that every replaced file gets its mode by fchmod.
mode_t Umask()
{
    static const mode_t mask = [] {
        mode_t value = 0777;
        const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return value;
        char text[4096];
        const ssize_t got = read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0) return value;
        text[got] = '\0';
        if (const char* line = std::strstr(text, "\nUmask:")) value = static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8));
        return value;
    }();
    return mask;
}

/// The descriptor's name under /proc, which reaches the open file itself.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

/// Makes a private folder (mode 0700, ours alone, empty) under a fresh ".kelvo-" name in
/// folder, registered in slot for removal by a signal; its descriptor, or -1 with errno set.
int MakePrivateFolder(int folder, std::string& name, int& slot)
{
    // No signal between making the folder and registering it; and a descriptor kept for
    // opening it, so that no folder is made that could not be opened and removed again.
    const HeldSignals held;
    const int spare = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (spare < 0) return -1;
    for (int attempt = 0;; ++attempt) {
        name = TemporaryName();
        if (mkdirat(folder, name.c_str(), 0700) == 0) break;
        const int error = errno;
        if (error != EEXIST || attempt == 100) {
            ::close(spare);
            name.clear();
            errno = error;
            return -1;
        }
    }
    ::close(spare);
    // Between mkdirat and openat another user may have put something else at the name:
    // only a folder of ours, that no one else can write in and that holds nothing, is the
    // one just made. Anything else is not ours to use, and not ours to empty.
    const int opened = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    const bool looked = opened >= 0 && fstat(opened, &info) == 0;
    const bool ours = looked && S_ISDIR(info.st_mode) && info.st_uid == User();
    if (ours && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && HoldsNothing(opened)) {
        slot = RegisterTemporary(folder, name.c_str(), opened, true);
        return opened;
    }
    const int error = opened < 0 ? errno : looked ? EPERM : errno;
    if (opened >= 0) {
        // rmdir takes an empty folder only: one of ours with files in it stays whole, and
        // an empty one at this name anyone who may rename it here may remove as well.
        if (ours) RemoveIfSame(folder, name.c_str(), info.st_dev, info.st_ino, AT_REMOVEDIR);
        ::close(opened);
    }
    name.clear();
    errno = error;
    return -1;
}

}  // namespace

namespace {
thread_local SharedFolders* innermost = nullptr;
}  // namespace

SharedFolders::SharedFolders() : outer_(innermost) { innermost = this; }

SharedFolders::~SharedFolders()
{
    for (const Held& held : open_) ::close(held.fd);
    innermost = outer_;
}

void SharedFolders::Recheck()
{
    CloseUnchecked();
    for (Held& held : open_) held.checked = false;
}

void SharedFolders::CloseUnchecked()
{
    std::size_t kept = 0;
    for (Held& held : open_) {
        if (!held.checked) {
            ::close(held.fd);
            continue;
        }
        if (&open_[kept] != &held) open_[kept] = std::move(held);
        ++kept;
    }
    open_.resize(kept);
}

SharedFolders* SharedFolders::Current() { return innermost; }

int SharedFolders::Open(const std::string& folder)
{
    for (auto held = open_.begin(); held != open_.end(); ++held) {
        if (held->name != folder) continue;
        if (held->checked) return held->fd;
        // One look at the name (open follows links as stat does): still the folder held,
        // it serves on; else the name leads elsewhere now, and no replacement uses the
        // old descriptor since Recheck.
        // What the descriptor reaches is looked up at its first check only: a batch
        // over many folders, one report each, never needs it.
        struct stat now {};
        if (!held->identified && fstat(held->fd, &now) == 0) {
            held->device = now.st_dev;
            held->inode = now.st_ino;
            held->identified = true;
        }
        if (held->identified && stat(folder.c_str(), &now) == 0 && now.st_dev == held->device &&
            now.st_ino == held->inode) {
            held->checked = true;
            return held->fd;
        }
        ::close(held->fd);
        open_.erase(held);
        break;
    }
    // The folders of the last report that this one has not asked for go first: a batch
    // over many folders needs no more descriptors than one report alone.
    CloseUnchecked();
    // Kept open till the scope ends: a replacement begun meanwhile may still use it.
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) open_.push_back({folder, fd, 0, 0, false, true});
    return fd;
}

FileReplacement::~FileReplacement() { Abandon(); }

Result FileReplacement::Fail(int error, std::string reason)
{
    Abandon();
    return kelvo::Fail(Failure::Kind::FileError, path_, reason.empty() ? SystemReason(error) : std::move(reason));
}

Result FileReplacement::Begin(const std::string& path, int& writer)
{
    Abandon();
    writer = -1;
    path_ = path;
    const FolderAndName where = SplitPath(path);
    name_ = where.name;
    if (name_.empty() || name_ == "." || name_ == "..") return Fail(EISDIR);
    SharedFolders* shared = SharedFolders::Current();
    ownFolder_ = shared == nullptr;
    folder_ = shared != nullptr ? shared->Open(where.folder) : open(where.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Fail(errno);

    struct stat old {};
    replacing_ = false;
    if (fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode)) return Fail(EISDIR);
        // A device or a FIFO is never replaced.
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return Fail(0, "not a regular file");
        if (S_ISREG(old.st_mode)) {
            // A replacing rename ignores the old file's permissions, and root may write
            // anything: a file without a write permission bit is read-only for everyone.
            if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Fail(EACCES);
            const uid_t user = User();
            const bool ownWritable = old.st_uid == user && (old.st_mode & S_IWUSR) != 0;
            if (user != 0 && !ownWritable && faccessat(folder_, name_.c_str(), W_OK, 0) != 0) return Fail(errno);
            replacing_ = true;
        }
    } else if (errno != ENOENT) {
        return Fail(errno);
    }

    if (Result lock = SpreadsheetLock(folder_, name_)) {
        Abandon();
        lock->file = path;
        return lock;
    }

    const mode_t mode = replacing_ ? old.st_mode & 07777 : 0666;
    fd_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 0777);
    if (fd_ >= 0) {
        libraryPath_ = ProcPath(fd_);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        if (Result failed = MakeInPrivateFolder(mode & 0777)) return failed;
    } else {
        return Fail(errno);
    }

    if (replacing_) {
        // Root replacing another user's file gives it back to that user (fchown before
        // fchmod, which it would undo for set-id bits); others may keep the group.
        const uid_t user = User();
        const bool chowned = (user == 0 || old.st_uid == user) && (old.st_uid != user || old.st_gid != Group());
        if (chowned) {
            [[maybe_unused]] const int kept = fchown(fd_, old.st_uid, old.st_gid);
        }
        // The open gave the file the mode less the umask (in a folder with a default ACL,
        // what the ACL gives): fchmod only for what the umask took.
        const bool modeKept = (mode & 07000) == 0 && (mode & Umask()) == 0;
        if (!modeKept && fchmod(fd_, mode) != 0) return Fail(errno);
    }
    writer = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (writer < 0) return Fail(errno);
    return std::nullopt;
}

/// Makes the new file in a private folder beside the target. The folder's own slot has a
/// signal empty it: nothing but the new file is in it.
Result FileReplacement::MakeInPrivateFolder(unsigned mode)
{
    if (Result unmade = private_.Make(folder_, path_)) {
        Abandon();
        return unmade;
    }
    fd_ = openat(private_.Descriptor(), kNewFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) return Fail(errno);
    libraryPath_ = private_.Path() + "/" + kNewFileName;
    return std::nullopt;
}

PrivateFolder::~PrivateFolder() { Remove(); }

Result PrivateFolder::Make(int folder, const std::string& path)
{
    Remove();
    parent_ = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (parent_ >= 0) fd_ = MakePrivateFolder(parent_, name_, slot_);
    if (fd_ >= 0) return std::nullopt;
    const int error = errno;
    Remove();
    return Fail(Failure::Kind::FileError, path, SystemReason(error));
}

void PrivateFolder::Remove()
{
    if (fd_ >= 0) {
        RemoveFilesIn(fd_);
        struct stat info {};
        if (fstat(fd_, &info) == 0) RemoveIfSame(parent_, name_.c_str(), info.st_dev, info.st_ino, AT_REMOVEDIR);
        UnregisterTemporary(slot_);
        ::close(fd_);
    }
    if (parent_ >= 0) ::close(parent_);
    fd_ = parent_ = slot_ = -1;
    name_.clear();
}

Result FileReplacement::Commit()
{
    if (fd_ < 0) return Fail(EBADF);
    if (private_.Descriptor() >= 0) {
        // A named file can be closed first, where a network file system reports errors.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || renameat(private_.Descriptor(), kNewFileName, folder_, name_.c_str()) != 0) {
            return Fail(errno);
        }
        Abandon();  // removes the private folder, now empty
        return std::nullopt;
    }

    const std::string source = ProcPath(fd_);
    bool linked = !replacing_ && linkat(AT_FDCWD, source.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // A file that appeared at the target meanwhile is replaced like any other.
    if (!linked && (replacing_ || errno == EEXIST)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = TemporaryName();
            const int slot = RegisterTemporary(folder_, temporary.c_str(), fd_, false);
            if (linkat(AT_FDCWD, source.c_str(), folder_, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                UnregisterTemporary(slot);
                if (errno == EEXIST) continue;
                break;
            }
            linked = renameat(folder_, temporary.c_str(), folder_, name_.c_str()) == 0;
            const int error = errno;
            // What the temporary name must still reach to be ours to remove: looked up
            // only when it is left behind.
            struct stat made {};
            if (!linked && fstat(fd_, &made) == 0) RemoveIfSame(folder_, temporary.c_str(), made.st_dev, made.st_ino, 0);
            UnregisterTemporary(slot);
            errno = error;
            break;
        }
    }
    if (!linked) {
        const int error = errno;
        // Without /proc there is no name to link from.
        const bool noProc = error == ENOENT && access("/proc/self/fd", F_OK) != 0;
        return Fail(error, noProc ? "/proc is not mounted" : "");
    }
    Abandon();  // closes the descriptors; the file stays under its name
    return std::nullopt;
}

void FileReplacement::Abandon()
{
    private_.Remove();  // with the new file in it, unless a commit moved it out
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0 && ownFolder_) ::close(folder_);
    fd_ = folder_ = -1;
    libraryPath_.clear();
}

}  // namespace kelvo
