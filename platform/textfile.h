#pragma once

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

    /// A folder is "no file", although Linux would open it for reading.
    OpenResult Open(const std::string& path);
    /// The next line without its line end; false at the end of the file or after a read
    /// error (which then stays: see Failed). A last line without a line end still counts.
    bool ReadLine(std::string& line);
    /// True once a read failed for another reason than the end of the file.
    bool Failed() const { return failed_; }
    void Close();

private:
    std::FILE* file_ = nullptr;
    char* raw_ = nullptr;  // getline's buffer, kept for the next line
    std::size_t capacity_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

/// Writes a file the way Windows text mode does: every "\n" goes out as CR LF. Every
/// write and the close are checked; once one fails the file counts as failed.
class TextWriter {
public:
    TextWriter() = default;
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    /// Creates the file or truncates it. A folder, a missing folder or no right is NoFile.
    OpenResult Open(const std::string& path);
    void Write(std::string_view text);
    /// Writes bytes that hold no "\n" as they are, skipping the search for line feeds.
    void WriteBytes(std::string_view bytes)
    {
        if (bytes.size() > sizeof buffer_ - used_) {
            Flush();
            if (bytes.size() > sizeof buffer_) return WriteFile(bytes);
        }
        std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    /// Closes the file; false when anything written since the open did not reach it.
    bool Close();

private:
    void Flush();
    void WriteFile(std::string_view bytes);

    std::FILE* file_ = nullptr;
    char buffer_[64 * 1024];
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace kelvo
