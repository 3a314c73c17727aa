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
    }
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    // With its CR bytes gone, a last piece without a line feed may hold nothing: no line.
    if (line.empty()) {
        ended_ = true;
        return false;
    }
    if (line.back() == '\n') line.pop_back();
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
    used_ = 0;
    return file_ != nullptr ? OpenResult::Opened : OpenResult::NoFile;
}

void TextWriter::Write(std::string_view text)
{
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        WriteBytes(text.substr(0, lf));
        WriteBytes("\r\n");
        text.remove_prefix(lf + 1);
    }
    WriteBytes(text);
}

void TextWriter::Flush()
{
    WriteFile(std::string_view(buffer_, used_));
    used_ = 0;
}

void TextWriter::WriteFile(std::string_view bytes)
{
    if (file_ == nullptr || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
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
