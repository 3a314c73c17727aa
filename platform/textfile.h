#pragma once

#include "replacefile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace kelvo {

/// How an open went: the file is there, or there is no file to use (missing, a folder,
/// no right, an invalid path).
enum class OpenResult { Opened, NoFile };

/// Reads a file line by line the way Windows text mode does, whatever the line ends:
/// every CR byte is dropped, the first byte 26 (Ctrl-Z) ends the file, and a NUL byte
/// ends the text of its line. Lines of any length come back whole.
class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    /// Only a regular file opens: a folder, a FIFO or a device is "no file", and the open
    /// never waits for a writer.
    OpenResult Open(const std::string& path);
    /// The next line without its line end; false at the end of the file or after a read
    /// error (which then stays: see Failed). A last line without a line end still counts.
    /// Running out of memory for a long line is a read error.
    bool ReadLine(std::string& line) { return ReadLine(line, std::string::npos); }
    /// The same for a line of at most maxBytes bytes, line end included; a longer line
    /// is a read error, and the file is read no further than the buffer beyond it.
    bool ReadLine(std::string& line, std::size_t maxBytes);
    /// True once a read failed for another reason than the end of the file.
    bool Failed() const { return failed_; }
    /// Why the last open or read failed, in the system's words ("Permission denied").
    const std::string& Reason() const { return reason_; }
    void Close();

private:
    bool Fill();
    bool Finish(std::string& line);
    void Fail(std::string reason);

    int fd_ = -1;
    char buffer_[64 * 1024];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    std::string reason_;
};

/// Writes a file the way Windows text mode does: every "\n" goes out as CR LF. The bytes
/// go to a new file beside the target, which replaces the target only at a Close that
/// found every write good; until then, and after any failure, the old file stays whole.
class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    /// A file that was not closed is given up: the target stays as it was.
    ~TextWriter();

    /// Starts the file, as FileReplacement::Begin does: NoFile, and nothing written, for a
    /// folder, a device, a FIFO or a read-only file at the path, or a spreadsheet's lock
    /// file beside it (see InUse). A symbolic link there is replaced, never written
    /// through; a replaced file's permissions are kept.
    OpenResult Open(const std::string& path);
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
    /// Writes the bytes as they are when none of them is marked in `marked` (and there is
    /// room in the buffer); else writes nothing and returns false. One pass over a short
    /// field instead of a search and a copy: lists are made of millions of them.
    bool WriteUnmarked(std::string_view bytes, const bool (&marked)[256])
    {
        if (bytes.size() > sizeof buffer_ - used_) return false;
        char* out = buffer_ + used_;
        for (const char c : bytes) {
            if (marked[static_cast<unsigned char>(c)]) return false;
            *out++ = c;
        }
        used_ += bytes.size();
        return true;
    }
    /// Writes one byte, which is no "\n".
    void Put(char c)
    {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }
    /// Finishes the file and puts it in the target's place; false, and the target left
    /// as it was, when anything written since the open did not reach the disk.
    bool Close();
    /// Why the open or the close failed, in the system's words ("No space left on device"),
    /// or the sentence of FileReplacement::Reason when a spreadsheet has the file open.
    const std::string& Reason() const { return reason_; }
    /// True when the open failed because a spreadsheet program has the file open
    /// (its lock file stands beside it): "File in Use..." rather than "File Error...".
    bool InUse() const { return replacement_.Failure() == ReplaceFailure::InUse; }

private:
    void Flush();
    void WriteFile(std::string_view bytes);
    void Fail(int error);
    void Fail(std::string reason);
    void GiveUp();

    int fd_ = -1;
    FileReplacement replacement_;
    char buffer_[64 * 1024];
    std::size_t used_ = 0;
    bool failed_ = false;
    std::string reason_;
};

}  // namespace kelvo
