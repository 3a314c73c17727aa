/*
 * Buffers text and drains it through one write loop into a new file that Commit puts in the
 * target's place. The first error stays in error_ and stops further writes, so callers need no
 * checks of their own until Close. Open gives up a file still in progress before it resets that
 * state.
 */
#include "textfile.h"

#include "replacefile.h"
#include "systemreason.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kelvo {

TextWriter::~TextWriter() { GiveUp(); }

Result TextWriter::Open(const std::string& path)
{
    GiveUp();
    error_ = 0;
    used_ = 0;
    path_ = path;
    return replacement_.Begin(path, fd_);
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
    // The buffer counts as empty even after a failed write, so callers can go on filling it
    // without overrunning it.
    used_ = 0;
}

void TextWriter::WriteFile(std::string_view bytes)
{
    while (fd_ >= 0 && error_ == 0 && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of no bytes sets no errno, and retrying could loop forever, so it counts as
            // a full disk.
            error_ = written < 0 ? errno : ENOSPC;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

Result TextWriter::Close()
{
    if (fd_ < 0) return Fail(Failure::Kind::FileError, path_, SystemReason(EBADF));
    Flush();
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    Result result = error_ != 0 ? Fail(Failure::Kind::FileError, path_, SystemReason(error_)) : replacement_.Commit();
    replacement_.Abandon();
    return result;
}

void TextWriter::GiveUp()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    replacement_.Abandon();
}

}  // namespace kelvo
