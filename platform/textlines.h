#pragma once

#include "failure.h"

#include <string>
#include <string_view>

namespace kelvo {

/// The lines of a text held in memory, split the way Windows text mode reads a file:
/// every CR byte is dropped, the first byte 26 (Ctrl-Z) ends the text, a NUL byte ends the
/// text of its line, and a last line without a line end still counts (unless it held
/// nothing but CR bytes).
class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text.substr(0, text.find('\x1a'))) {}

    /// The next line without its line end; false at the end. The view stays valid until
    /// the next call, and as long as the text does.
    bool Next(std::string_view& line);

private:
    std::string_view rest_;
    std::string scratch_;  // a line that held CR bytes before its end, without them
};

/// Reads a regular file whole into bytes, at most maxBytes of it. A FileError naming the
/// file, with the reason in the system's words, for a missing file, a folder, a FIFO or a
/// device (never waiting for a writer), a read error, a file larger than maxBytes or a
/// lack of memory.
Result ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);
/// The same for no more than the first maxBytes of a file of any size: the rest of a huge
/// file is never read.
Result ReadFileStart(const std::string& path, std::size_t maxBytes, std::string& bytes);

}  // namespace kelvo
