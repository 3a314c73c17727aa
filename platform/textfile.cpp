#include "textfile.h"

#include "replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace kelvo {

TextReader::~TextReader() { Close(); }

OpenResult TextReader::Open(const std::string& path)
{
    Close();
    ended_ = false;
    failed_ = false;
    reason_.clear();
    pos_ = end_ = 0;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason_ = SystemReason(errno);
        return OpenResult::NoFile;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason_ = S_ISDIR(info.st_mode) ? SystemReason(EISDIR) : "not a regular file";
        ::close(fd);
        return OpenResult::NoFile;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    return OpenResult::Opened;
}

bool TextReader::ReadLine(std::string& line, std::size_t maxBytes)
{
    line.clear();
    if (fd_ < 0 || ended_) return false;
    for (;;) {
        if (pos_ == end_ && !Fill()) break;
        const char* start = buffer_ + pos_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - start) + 1 : end_ - pos_;
        if (take > maxBytes - line.size()) {
            Fail("line too long");
            return false;
        }
        try {
            line.append(start, take);
        } catch (const std::bad_alloc&) {
            Fail(SystemReason(ENOMEM));
            return false;
        }
        pos_ += take;
        if (lf != nullptr) break;
    }
    if (failed_) return false;
    if (line.empty()) {
        ended_ = true;
        return false;
    }
    return Finish(line);
}

/// Reads the next piece of the file into the buffer; false at its end or on a failure.
bool TextReader::Fill()
{
    ssize_t got = 0;
    do {
        got = ::read(fd_, buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) Fail(SystemReason(errno));
    pos_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return end_ > 0;
}

bool TextReader::Finish(std::string& line)
{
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

void TextReader::Fail(std::string reason)
{
    failed_ = true;
    ended_ = true;
    reason_ = std::move(reason);
}

void TextReader::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

TextWriter::~TextWriter() { GiveUp(); }

OpenResult TextWriter::Open(const std::string& path)
{
    GiveUp();
    failed_ = false;
    used_ = 0;
    reason_.clear();
    fd_ = replacement_.Begin(path);
    if (fd_ < 0) {
        Fail(replacement_.Reason());
        return OpenResult::NoFile;
    }
    return OpenResult::Opened;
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
    while (fd_ >= 0 && !failed_ && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Fail(written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool TextWriter::Close()
{
    if (fd_ < 0) {
        if (reason_.empty()) reason_ = SystemReason(EBADF);
        return false;
    }
    Flush();
    if (::close(fd_) != 0) Fail(errno);
    fd_ = -1;
    if (!failed_ && !replacement_.Commit()) Fail(replacement_.Reason());
    replacement_.Abandon();
    return !failed_;
}

void TextWriter::Fail(int error) { Fail(SystemReason(error)); }

void TextWriter::Fail(std::string reason)
{
    if (!failed_) reason_ = std::move(reason);
    failed_ = true;
}

void TextWriter::GiveUp()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    replacement_.Abandon();
}

}  // namespace kelvo
