#include "textlines.h"

#include "replacefile.h"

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

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& reason)
{
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    const auto fail = [&](std::string why) {
        reason = std::move(why);
        bytes.clear();
        ::close(fd);
        return false;
    };
    struct stat info {};
    if (fstat(fd, &info) != 0) return fail(SystemReason(errno));
    if (S_ISDIR(info.st_mode)) return fail(SystemReason(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return fail(tooLarge);
    try {
        // One byte more than the size tells the end without a second read; files of
        // /proc say size 0 and grow the buffer as they go.
        bytes.resize(std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, 4096));
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                if (used > maxBytes) return fail(tooLarge);
                bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
            }
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return fail(SystemReason(errno));
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
        if (used > maxBytes) return fail(tooLarge);
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        return fail(SystemReason(ENOMEM));
    }
    ::close(fd);
    return true;
}

}  // namespace kelvo
