// Preloaded into kelvo-convert by the tests: memory runs out while a list is written.
// Once the program has opened as many streams with fdopen as KELVO_FAIL_ALLOC_AFTER_FDOPEN
// says (the BOM is the first, its first list the second), every allocation fails until
// that file is renamed into place or removed.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

long streamsLeft = -1;
bool failing = false;

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    if (failing) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" std::FILE* fdopen(int fd, const char* mode)
{
    static const auto real = Next<std::FILE* (*)(int, const char*)>("fdopen");
    if (streamsLeft < 0) {
        const char* count = std::getenv("KELVO_FAIL_ALLOC_AFTER_FDOPEN");
        streamsLeft = count != nullptr ? std::atol(count) : 0;
    }
    std::FILE* stream = real(fd, mode);
    if (streamsLeft > 0 && --streamsLeft == 0) failing = true;
    return stream;
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    failing = false;
    return real(from, to);
}

extern "C" int unlink(const char* path)
{
    static const auto real = Next<int (*)(const char*)>("unlink");
    failing = false;
    return real(path);
}
