#pragma once

#include "failure.h"
#include "replacefile.h"

#include <cstring>
#include <string>
#include <string_view>

namespace kelvo {

/// Writes a file the way Windows text mode does: every "\n" goes out as CR LF. The bytes
/// go to a new file beside the target, which replaces the target only at a Close that
/// found every write good; until then, and after any failure, the old file stays whole.
class TextWriter {
public:
    // User-provided, so that a writer made as `TextWriter()` (value-initialised) does not
    // zero its 64 KiB buffer first: that cost a batch a third of its instructions.
    TextWriter() {}  // NOLINT(modernize-use-equals-default)
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    /// A file that was not closed is given up: the target stays as it was.
    ~TextWriter();

    /// Starts the file, as FileReplacement::Begin does: a FileError naming the path, and
    /// nothing written, for a folder, a device, a FIFO or a read-only file at the path,
    /// FileInUse for a spreadsheet's lock file beside it. A symbolic link there is
    /// replaced, never written through; a replaced file's permissions are kept.
    Result Open(const std::string& path);
    void Write(std::string_view text);
    /// Writes bytes that hold no "\n" as they are, skipping the search for line feeds.
    void WriteBytes(std::string_view bytes)
    {
        if (bytes.empty()) return;  // an empty view may have no data at all, which memcpy must not see
        if (bytes.size() > sizeof buffer_ - used_) {
            Flush();
            if (bytes.size() > sizeof buffer_) return WriteFile(bytes);
        }
        std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    /// At least `size` free bytes of the buffer (at most 64 KiB), for Advance to take.
    char* Room(std::size_t size)
    {
        if (size > sizeof buffer_ - used_) Flush();
        return buffer_ + used_;
    }
    /// Takes `size` bytes written at Room(), which are no "\n", as written.
    void Advance(std::size_t size) { used_ += size; }
    /// Writes one byte, which is no "\n".
    void Put(char c)
    {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }
    /// Finishes the file and puts it in the target's place; a FileError naming the path
    /// (the system's words: "No space left on device"), and the target left as it was,
    /// when anything written since the open did not reach the disk.
    Result Close();

private:
    void Flush();
    void WriteFile(std::string_view bytes);
    void GiveUp();

    int fd_ = -1;
    FileReplacement replacement_;
    std::string path_;
    char buffer_[64 * 1024];
    std::size_t used_ = 0;
    int error_ = 0;  // the first write's failure, errno's value
};

}  // namespace kelvo
