#include "replacefile.h"

#include "codepage.h"
#include "signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
// and checked (our own, written by no one else) before use, so that no one else can add,
// rename or replace anything in it; the library gets /proc/self/fd/DIR/NAME.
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

/// Up to 64 characters of a holder's name, as UTF-8, without control characters.
std::string CleanHolder(std::string text)
{
    if (!IsUtf8(text)) text = CodePageDecoder("CP1252").ToUtf8(text);  // Excel writes its ANSI code page
    std::string clean;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size() && characters < 64;) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        const bool control = c < 0x20 || c == 0x7f || (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0);
        if (!control) {
            clean.append(text, i, length);
            ++characters;
        }
        i += length;
    }
    const std::size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return clean.substr(first, clean.find_last_not_of(' ') + 1 - first);
}

/// LibreOffice's lock file is one line "LockedBy,host,user,date,profile;", with a
/// backslash before a comma, semicolon or backslash in a field. Who holds the file (the
/// first field it has, else the login name) and where.
void LibreOfficeHolder(const std::string& bytes, SpreadsheetLockFile& lock)
{
    std::string fields[3];
    std::size_t field = 0;
    for (std::size_t i = 0; i < bytes.size() && field < 3; ++i) {
        const char c = bytes[i];
        if (c == '\\' && i + 1 < bytes.size()) {
            fields[field] += bytes[++i];
        } else if (c == ',') {
            ++field;
        } else if (c == ';' || c == '\n') {
            break;
        } else {
            fields[field] += c;
        }
    }
    const std::string lockedBy = CleanHolder(fields[0]);
    lock.user = lockedBy.empty() ? CleanHolder(fields[2]) : lockedBy;
    lock.host = CleanHolder(fields[1]);
}

/// Excel's owner file starts with the length of the user's name, then the name.
void ExcelHolder(const std::string& bytes, SpreadsheetLockFile& lock)
{
    if (bytes.empty()) return;
    const std::size_t length = static_cast<unsigned char>(bytes[0]);
    if (length == 0 || length + 1 > bytes.size()) return;
    lock.user = CleanHolder(bytes.substr(1, length));
}

}  // namespace

std::string SystemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

std::optional<SpreadsheetLockFile> FindSpreadsheetLock(int folder, const std::string& name)
{
    struct Lock {
        const char* program;
        std::string name;
        void (*holder)(const std::string&, SpreadsheetLockFile&);
    };
    const Lock locks[] = {{"LibreOffice", ".~lock." + name + "#", LibreOfficeHolder}, {"Excel", "~$" + name, ExcelHolder}};
    for (const Lock& lock : locks) {
        // Opening is the test: one call where there is no lock file, the common case. A
        // regular file, one this user may not read, or a link (never followed) is a lock;
        // a name too long to exist or a folder is none, and a lack of descriptors shows
        // as itself when the new file is made.
        const int fd = openat(folder, lock.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != EACCES && errno != ELOOP) continue;
        SpreadsheetLockFile found{lock.program, lock.name, "", ""};
        if (fd >= 0) {
            struct stat info {};
            const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
            char bytes[512];
            const ssize_t got = regular ? read(fd, bytes, sizeof bytes) : 0;
            ::close(fd);
            if (!regular) continue;
            if (got > 0) lock.holder(std::string(bytes, static_cast<std::size_t>(got)), found);
        }
        return found;
    }
    return std::nullopt;
}

std::optional<SpreadsheetLockFile> FindSpreadsheetLock(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<SpreadsheetLockFile> lock = FindSpreadsheetLock(fd, path.substr(slash + 1));
    ::close(fd);
    return lock;
}

std::string SpreadsheetLock(int folder, const std::string& name)
{
    const std::optional<SpreadsheetLockFile> lock = FindSpreadsheetLock(folder, name);
    if (!lock) return "";
    return name + " is open in a spreadsheet program" + (lock->user.empty() ? "" : " (" + lock->user + ")") +
           ": close it and convert again, or delete " + lock->name + " if no program has it open";
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Fail(int error)
{
    reason_ = SystemReason(error);
    failure_ = ReplaceFailure::Other;
    Abandon();
    return false;
}

int FileReplacement::Begin(const std::string& path)
{
    Abandon();
    reason_.clear();
    failure_ = ReplaceFailure::None;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") return FailBegin(EISDIR);
    folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return FailBegin(errno);

    struct stat old {};
    replacing_ = false;
    if (fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode)) return FailBegin(EISDIR);
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
            Fail(0);
            reason_ = "not a regular file";  // a device or a FIFO is never replaced
            return -1;
        }
        if (S_ISREG(old.st_mode)) {
            // A replacing rename ignores the old file's permissions, and root may write
            // anything: a file without a write permission bit is read-only for everyone.
            if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FailBegin(EACCES);
            const uid_t user = User();
            const bool ownWritable = old.st_uid == user && (old.st_mode & S_IWUSR) != 0;
            if (user != 0 && !ownWritable && faccessat(folder_, name_.c_str(), W_OK, 0) != 0) return FailBegin(errno);
            replacing_ = true;
        }
    } else if (errno != ENOENT) {
        return FailBegin(errno);
    }

    const std::string lock = SpreadsheetLock(folder_, name_);
    if (!lock.empty()) {
        Fail(0);
        reason_ = lock;
        failure_ = ReplaceFailure::InUse;
        return -1;
    }

    const mode_t mode = replacing_ ? old.st_mode & 07777 : 0666;
    fd_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 0777);
    if (fd_ >= 0) {
        libraryPath_ = ProcPath(fd_);
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        if (!MakeInPrivateFolder(mode & 0777)) return -1;
    } else {
        return FailBegin(errno);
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
        if (!modeKept && fchmod(fd_, mode) != 0) return FailBegin(errno);
    }
    const int writer = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (writer < 0) return FailBegin(errno);
    return writer;
}

/// Makes the new file in a private folder beside the target; false (see Reason) when that
/// failed.
bool FileReplacement::MakeInPrivateFolder(unsigned mode)
{
    for (int attempt = 0;; ++attempt) {
        privateName_ = TemporaryName();
        privateSlots_[0] = RegisterTemporary(folder_, privateName_.c_str(), true);
        if (mkdirat(folder_, privateName_.c_str(), 0700) == 0) break;
        const int error = errno;
        UnregisterTemporary(privateSlots_[0]);
        privateSlots_[0] = -1;
        privateName_.clear();
        if (error != EEXIST || attempt == 100) return Fail(error);
    }
    // Between mkdirat and openat another user may have put something else at the name;
    // only our own folder that no one else can write in will do. Not ours: not removed.
    const int opened = openat(folder_, privateName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (opened < 0 || fstat(opened, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != User() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        const int error = opened < 0 ? errno : EPERM;
        if (opened >= 0) ::close(opened);
        UnregisterTemporary(privateSlots_[0]);
        privateSlots_[0] = -1;
        privateName_.clear();
        return Fail(error);
    }
    privateFolder_ = opened;
    privateSlots_[1] = RegisterTemporary(privateFolder_, kNewFileName, false);
    fd_ = openat(privateFolder_, kNewFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) return Fail(errno);
    libraryPath_ = ProcPath(privateFolder_) + "/" + kNewFileName;
    return true;
}

bool FileReplacement::Commit()
{
    if (fd_ < 0) {
        if (reason_.empty()) reason_ = SystemReason(EBADF);
        return false;
    }
    if (privateFolder_ >= 0) {
        // A named file can be closed first, where a network file system reports errors.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || renameat(privateFolder_, kNewFileName, folder_, name_.c_str()) != 0) {
            return Fail(errno);
        }
        UnregisterTemporary(privateSlots_[1]);
        privateSlots_[1] = -1;
        Abandon();  // removes the private folder, now empty
        return true;
    }

    const std::string source = ProcPath(fd_);
    bool linked = !replacing_ && linkat(AT_FDCWD, source.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // A file that appeared at the target meanwhile is replaced like any other.
    if (!linked && (replacing_ || errno == EEXIST)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = TemporaryName();
            const int slot = RegisterTemporary(folder_, temporary.c_str(), false);
            if (linkat(AT_FDCWD, source.c_str(), folder_, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                UnregisterTemporary(slot);
                if (errno == EEXIST) continue;
                break;
            }
            linked = renameat(folder_, temporary.c_str(), folder_, name_.c_str()) == 0;
            const int error = errno;
            if (!linked) unlinkat(folder_, temporary.c_str(), 0);
            UnregisterTemporary(slot);
            errno = error;
            break;
        }
    }
    if (!linked) {
        const int error = errno;
        Fail(error);
        // Without /proc there is no name to link from.
        if (error == ENOENT && access("/proc/self/fd", F_OK) != 0) reason_ = "/proc is not mounted";
        return false;
    }
    Abandon();  // closes the descriptors; the file stays under its name
    return true;
}

void FileReplacement::Abandon()
{
    if (privateFolder_ >= 0) {
        unlinkat(privateFolder_, kNewFileName, 0);  // gone already after a commit
        unlinkat(folder_, privateName_.c_str(), AT_REMOVEDIR);
        ::close(privateFolder_);
    }
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
    for (int& slot : privateSlots_) {
        UnregisterTemporary(slot);
        slot = -1;
    }
    fd_ = folder_ = privateFolder_ = -1;
    privateName_.clear();
    libraryPath_.clear();
}

}  // namespace kelvo
