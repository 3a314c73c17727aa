#pragma once

#include "failure.h"

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvo {

/// A private folder (mode 0700, ours alone) beside a target, for the temporary files of a
/// library that makes its own by name: they are on the target's disk, and nothing is left
/// of them after a failure or a signal (see RegisterTemporary).
class PrivateFolder {
public:
    PrivateFolder() = default;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    /// Makes it in the folder open as `folder`; a FileError naming path when that fails.
    Result Make(int folder, const std::string& path);
    /// A name that reaches it and nothing else ("/proc/self/fd/N").
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    /// Its descriptor while it is made (-1 otherwise); never close it.
    int Descriptor() const { return fd_; }
    /// Removes every file in it, through its descriptor, then the folder itself where
    /// its name still reaches it: renamed by another user meanwhile, it stays, empty.
    void Remove();

private:
    int parent_ = -1;  // our own descriptor of the folder it is in
    int fd_ = -1;
    int slot_ = -1;
    std::string name_;
};

/// While one lives, the replacements this thread begins in one folder (named alike) share
/// one descriptor of it, opened at the first: a batch's outputs in one folder cost one
/// folder opened, not one each. Each replacement still works through the descriptor
/// alone, so a folder renamed meanwhile is the one first opened; after Recheck, the next
/// Open of each folder looks its name up again. Scopes nest; the innermost is used.
class SharedFolders {
public:
    SharedFolders();
    SharedFolders(const SharedFolders&) = delete;
    SharedFolders& operator=(const SharedFolders&) = delete;
    ~SharedFolders();

    /// The innermost scope of this thread, or none.
    static SharedFolders* Current();
    /// A descriptor (O_PATH) of the folder named so, kept till the scope ends (or, after
    /// Recheck, till its name reaches another folder); -1 with errno when it cannot be
    /// opened. Never close it.
    int Open(const std::string& folder);
    /// Between the reports of a batch, while no replacement begun in the scope is under
    /// way: closes the folders that no Open asked for since the last call, and the next
    /// Open of another folder closes the rest (a batch over many folders holds no more
    /// descriptors than one report needs); the next Open of a folder held checks that its
    /// name still reaches it, and opens it anew where it does not (a folder renamed away
    /// and replaced meanwhile gets no output of a report read from the new one).
    void Recheck();

private:
    /// Closes the folders that no Open asked for since the last Recheck.
    void CloseUnchecked();

    struct Held {
        std::string name;  // the folder as named
        int fd;
        dev_t device;  // what the descriptor reaches, once identified
        ino_t inode;
        bool identified;
        bool checked;  // asked for, its name looked up, since the last Recheck
    };
    SharedFolders* outer_;
    std::vector<Held> open_;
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

    /// Checks the target and creates the new, empty file beside it; in writer a descriptor
    /// of it for the caller to write and close (before Commit, so that a failing close is
    /// seen). A FileError naming the path for a folder, a device or a FIFO at the path, a file
    /// there that is read-only (no write permission bit, even for root) or that this user
    /// may not write, a folder where no file can be created, or a spreadsheet's lock file
    /// beside the target (LibreOffice's ".~lock.NAME#", Excel's "~$NAME"): FileInUse. A
    /// symbolic link at the path will be replaced, never written through. The new file
    /// gets the permissions of the file it replaces (and, made by root, its owner), or
    /// 0666 less the umask. Nothing else in the folder is touched: a ".kelvo-XXXXXX" name
    /// that a run killed beyond any handler (SIGKILL) left stays for the user to delete.
    Result Begin(const std::string& path, int& writer);
    /// A name that reaches the new file and nothing else, for a library that opens its
    /// output by name ("/proc/self/fd/N..."); empty when no replacement is in progress.
    const std::string& LibraryPath() const { return libraryPath_; }
    /// The replacement's own descriptor of the new file, open until Commit or Abandon, to
    /// read the finished file back (pread: the offset is shared with Begin's descriptor).
    /// Never close it.
    int Descriptor() const { return fd_; }
    /// Puts the new file in the target's place; a FileError naming the path, and the
    /// target as it was, when that failed. Needs /proc (fails closed without it).
    Result Commit();
    /// Removes the new file; the target stays as it was.
    void Abandon();
    /// The folder of the target, open while a replacement is in progress (-1 otherwise).
    int Folder() const { return folder_; }

private:
    /// Gives up the replacement: a FileError naming the path, the reason `reason` or,
    /// where that is empty, the system's words for error.
    Result Fail(int error, std::string reason = std::string());
    Result MakeInPrivateFolder(unsigned mode);

    std::string path_;      // the target as named
    int folder_ = -1;       // the target's folder
    bool ownFolder_ = false;  // folder_ is ours to close, not a scope's
    int fd_ = -1;           // the new file
    PrivateFolder private_;  // only where the file system has no O_TMPFILE
    std::string name_;      // the target's name in its folder
    std::string libraryPath_;
    bool replacing_ = false;  // a file stands at the target
};

}  // namespace kelvo
