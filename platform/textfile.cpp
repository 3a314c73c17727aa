#include "textfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace kelvo {

namespace {

bool IsFolder(std::FILE* file)
{
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TextReader::~TextReader()
{
    Close();
    std::free(raw_);
}

OpenResult TextReader::Open(const std::string& path)
{
    Close();
    ended_ = false;
    failed_ = false;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return OpenResult::NoFile;
    if (IsFolder(file_)) {
        Close();
        return OpenResult::NoFile;
    }
    return OpenResult::Opened;
}

bool TextReader::ReadLine(std::string& line)
{
    line.clear();
    if (file_ == nullptr || ended_) return false;

    // getline reports the true length, NUL bytes included, and reads any length.
    const ssize_t length = getline(&raw_, &capacity_, file_);
    if (length < 0) {
        if (std::ferror(file_)) failed_ = true;
        ended_ = true;
        return false;
    }
    line.assign(raw_, static_cast<std::size_t>(length));

    const std::size_t ctrlZ = line.find('\x1a');
    if (ctrlZ != std::string::npos) {
        line.erase(ctrlZ);
        ended_ = true;
        if (line.empty()) return false;  // Ctrl-Z at the start of a line: no line at all
    }
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.erase(nul);
    return true;
}

void TextReader::Close()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

TextWriter::~TextWriter()
{
    if (file_ != nullptr) std::fclose(file_);
}

OpenResult TextWriter::Open(const std::string& path)
{
    file_ = std::fopen(path.c_str(), "wb");
    failed_ = false;
    buffer_.clear();
    return file_ != nullptr ? OpenResult::Opened : OpenResult::NoFile;
}

void TextWriter::Write(const std::string& text)
{
    for (char c : text) {
        if (c == '\n') buffer_ += '\r';
        buffer_ += c;
    }
    if (buffer_.size() >= 64 * 1024) Flush();
}

void TextWriter::Flush()
{
    if (file_ == nullptr || buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
    buffer_.clear();
}

bool TextWriter::Close()
{
    if (file_ == nullptr) return false;
    Flush();
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

}  // namespace kelvo
