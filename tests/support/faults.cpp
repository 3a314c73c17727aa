// Preloaded into kelvo-convert by the tests to make faults happen where they are hard to
// make otherwise:
// - KELVO_FAIL_ALLOC_AFTER_FDOPEN=N: once the program has opened N streams with fdopen
//   (each list opens one), every allocation fails until that file is renamed into place
//   or removed, as when memory runs out in the middle of writing a list;
// - KELVO_FAIL_READ_AFTER=N: once N bytes have been read with read(), every further read
//   fails with EIO, as a failing disk does in the middle of a report.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

bool failingAllocations = false;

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

extern "C" std::FILE* fdopen(int fd, const char* mode)
{
    static const auto real = Next<std::FILE* (*)(int, const char*)>("fdopen");
    static long streamsLeft = Setting("KELVO_FAIL_ALLOC_AFTER_FDOPEN");
    std::FILE* stream = real(fd, mode);
    if (streamsLeft > 0 && --streamsLeft == 0) failingAllocations = true;
    return stream;
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    failingAllocations = false;
    return real(from, to);
}

extern "C" int unlink(const char* path)
{
    static const auto real = Next<int (*)(const char*)>("unlink");
    failingAllocations = false;
    return real(path);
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
