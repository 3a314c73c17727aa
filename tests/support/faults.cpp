// Preloaded into kelvo-convert by the tests to make faults happen where they are hard to
// make otherwise:
// - KELVO_FAIL_ALLOC_AFTER_CREATE=N: once the program has made N new files with O_TMPFILE
//   (each list makes one), every allocation fails until that file is linked into place
//   or given up, as when memory runs out in the middle of writing a list;
// - KELVO_NO_TMPFILE=1: opening with O_TMPFILE fails with EOPNOTSUPP, as on a file system
//   without it (FAT, older network file systems);
// - KELVO_STOP_AT_RENAME=1: the process stops itself (SIGSTOP) just before its first
//   renameat, where a temporary name stands beside the output, for a test to signal it;
// - KELVO_FAIL_READ_AFTER=N: once N bytes have been read with read(), every further read
//   fails with EIO, as a failing disk does in the middle of a report.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

bool failingAllocations = false;
int failingFile = -1;  // the new file whose writing runs out of memory

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

/// The number in the environment variable, or -1 without one.
long Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::atol(value) : -1;
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    if (failingAllocations) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    static long filesLeft = Setting("KELVO_FAIL_ALLOC_AFTER_CREATE");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    static const bool noTmpfile = Setting("KELVO_NO_TMPFILE") == 1;
    if (noTmpfile && (flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = real(folder, path, flags, mode);
    if ((flags & __O_TMPFILE) == __O_TMPFILE && fd >= 0 && filesLeft > 0 && --filesLeft == 0) {
        failingAllocations = true;
        failingFile = fd;
    }
    return fd;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    failingAllocations = false;
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int close(int fd)
{
    static const auto real = Next<int (*)(int)>("close");
    if (fd == failingFile) failingAllocations = false;
    return real(fd);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    static bool stop = Setting("KELVO_STOP_AT_RENAME") == 1;
    if (stop) {
        stop = false;
        raise(SIGSTOP);
    }
    return real(fromFolder, from, toFolder, to);
}

extern "C" ssize_t read(int fd, void* buffer, std::size_t size)
{
    static const auto real = Next<ssize_t (*)(int, void*, std::size_t)>("read");
    static long bytesLeft = Setting("KELVO_FAIL_READ_AFTER");
    if (bytesLeft < 0) return real(fd, buffer, size);
    if (bytesLeft == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t got = real(fd, buffer, std::min<std::size_t>(size, static_cast<std::size_t>(bytesLeft)));
    if (got > 0) bytesLeft -= got;
    return got;
}
