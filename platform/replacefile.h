#pragma once

#include <string>

namespace kelvo {

/// A new file written beside a target that takes the target's place only once it is
/// complete, so that a failure at any point leaves the target as it was.
class FileReplacement {
public:
    FileReplacement() = default;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    /// A replacement that was not committed is removed.
    ~FileReplacement();

    /// Checks the target and creates the new, empty file beside it; its descriptor, or -1
    /// (see Reason) for a folder, a device or a FIFO at the path, a file there that is
    /// read-only (no write permission bit, even for root), or a folder where no file can
    /// be created. A symbolic link at the path will be replaced, never written through.
    /// The new file has the permissions of the file it replaces, or those of a new file.
    int Begin(const std::string& path);
    /// Where the new file is, while it is not committed.
    const std::string& NewPath() const { return newPath_; }
    /// Renames the new file over the target; false (see Reason) when that failed.
    bool Commit();
    /// Removes the new file; the target stays as it was.
    void Abandon();
    /// Why Begin or Commit failed, in the system's words ("Permission denied").
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    std::string newPath_;
    std::string reason_;
};

/// The system's words for an errno value.
std::string SystemReason(int error);

}  // namespace kelvo
