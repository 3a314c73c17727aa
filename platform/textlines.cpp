#include "textlines.h"

#include "systemreason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace kelvo {

bool TextLines::Next(std::string_view& line)
{
    if (rest_.empty()) return false;
    const std::size_t lf = rest_.find('\n');
    const bool hadLf = lf != std::string_view::npos;
    std::string_view piece = rest_.substr(0, lf);
    rest_.remove_prefix(hadLf ? lf + 1 : rest_.size());

    // Most lines end in CR LF: one CR at the end needs no copy.
    const std::size_t cr = piece.find('\r');
    if (cr != std::string_view::npos && cr + 1 == piece.size()) {
        piece.remove_suffix(1);
    } else if (cr != std::string_view::npos) {
        scratch_.assign(piece);
        scratch_.erase(std::remove(scratch_.begin(), scratch_.end(), '\r'), scratch_.end());
        piece = scratch_;
    }
    if (piece.empty() && !hadLf) {
        rest_ = std::string_view();
        return false;
    }
    line = piece.substr(0, piece.find('\0'));
    return true;
}

namespace {

/// Reads a regular file into bytes: whole (a larger file fails) or only its start.
Result ReadFile(const std::string& path, std::size_t maxBytes, std::string& bytes, bool whole)
{
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(Failure::Kind::FileError, path, SystemReason(errno));
    const auto fail = [&](std::string why) {
        bytes.clear();
        ::close(fd);
        return Fail(Failure::Kind::FileError, path, std::move(why));
    };
    struct stat info {};
    if (fstat(fd, &info) != 0) return fail(SystemReason(errno));
    if (S_ISDIR(info.st_mode)) return fail(SystemReason(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (whole && size > maxBytes) return fail(tooLarge);
    try {
        // Room for one byte more than the size: a read that stops short exactly at the
        // size is the end, with no second read to hear it; a file that grew fills the
        // room and is read on. Files of /proc say size 0 and grow the buffer as they go.
        const std::size_t wanted = whole ? maxBytes + 1 : maxBytes;
        bytes.resize(std::min<std::uintmax_t>(size > 0 ? size + 1 : 4096, wanted));
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                if (used >= wanted) break;
                bytes.resize(std::min(bytes.size() * 2, wanted));
            }
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return fail(SystemReason(errno));
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
            if (used == size && used < bytes.size()) break;
        }
        if (whole && used > maxBytes) return fail(tooLarge);
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        return fail(SystemReason(ENOMEM));
    }
    ::close(fd);
    return std::nullopt;
}

}  // namespace

Result ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    return ReadFile(path, maxBytes, bytes, true);
}

Result ReadFileStart(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
    return ReadFile(path, maxBytes, bytes, false);
}

}  // namespace kelvo
