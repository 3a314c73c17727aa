#pragma once

#include <optional>
#include <string>

namespace kelvo {

/// How Begin or Commit failed.
enum class ReplaceFailure {
    None,
    InUse,  ///< a spreadsheet program's lock file stands beside the target ("File in Use...")
    Other,  ///< any other reason ("File Error...")
};

/// A new file written beside a target that takes the target's place only once it is
/// complete, so that a failure at any point leaves the target as it was. While it is
/// written, no other user can rename, replace or reach the new file by a name.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    /// A replacement that was not committed is removed.
    ~FileReplacement();

    /// Checks the target and creates the new, empty file beside it; a descriptor of it for
    /// the caller to write and close (before Commit, so that a failing close is seen), or
    /// -1 (see Reason and Failure) for a folder, a device or a FIFO at the path, a file
    /// there that is read-only (no write permission bit, even for root) or that this user
    /// may not write, a folder where no file can be created, or a spreadsheet's lock file
    /// beside the target (LibreOffice's ".~lock.NAME#", Excel's "~$NAME"). A symbolic
    /// link at the path will be replaced, never written through. The new file gets the
    /// permissions of the file it replaces (and, made by root, its owner), or 0666 less
    /// the umask.
    int Begin(const std::string& path);
    /// A name that reaches the new file and nothing else, for a library that opens its
    /// output by name ("/proc/self/fd/N..."); empty when no replacement is in progress.
    const std::string& LibraryPath() const { return libraryPath_; }
    /// The replacement's own descriptor of the new file, open until Commit or Abandon, to
    /// read the finished file back (pread: the offset is shared with Begin's descriptor).
    /// Never close it.
    int Descriptor() const { return fd_; }
    /// Puts the new file in the target's place; false (see Reason), and the target as it
    /// was, when that failed. Needs /proc (fails closed without it).
    bool Commit();
    /// Removes the new file; the target stays as it was.
    void Abandon();
    /// Why Begin or Commit failed, in the system's words ("Permission denied"), or for
    /// InUse a sentence naming the file, who holds it where the lock file says so, and
    /// what to do.
    const std::string& Reason() const { return reason_; }
    ReplaceFailure Failure() const { return failure_; }

private:
    bool Fail(int error);
    int FailBegin(int error) { return Fail(error), -1; }
    bool MakeInPrivateFolder(unsigned mode);

    int folder_ = -1;       // the target's folder
    int fd_ = -1;           // the new file
    int privateFolder_ = -1;  // only where the file system has no O_TMPFILE
    std::string name_;      // the target's name in its folder
    std::string privateName_;
    std::string libraryPath_;
    int privateSlots_[2] = {-1, -1};
    bool replacing_ = false;  // a file stands at the target
    std::string reason_;
    ReplaceFailure failure_ = ReplaceFailure::None;
};

/// The system's words for an errno value.
std::string SystemReason(int error);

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

/// The sentence for a target with a spreadsheet's lock file beside it (see Reason), or ""
/// when there is none. `folder` is a descriptor of the target's folder, `name` the
/// target's name in it. The holder's name is read from the lock file's first bytes.
std::string SpreadsheetLock(int folder, const std::string& name);

}  // namespace kelvo
