#include "signals.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace kelvo {

namespace {

// The table the handler reads. A slot goes Free -> Claimed (being filled in, invisible
// to the handler) -> Published -> Free; the handler acts on Published slots only, so it
// never sees a half-written name. Lock-free atomics are async-signal-safe.
enum SlotState : int { Free, Claimed, Published };

struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    bool isFolder = false;
    char name[kMaxTemporaryName + 1] = {};
};

constexpr int kSlots = 16;  // a few outputs at a time, two entries each at most
Slot table[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// Those that end the process and that a handler can catch: asked to stop, a lost terminal
// or reader, and a fault of the program itself (a crash must not leave names behind
// either).
const int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

/// Removes every file in the folder open as fd: a registered folder is a private one,
/// and all in it is ours (a library's temporary files, whose names we never learn). The
/// system call itself, as opendir would allocate.
void EmptyFolder(int fd)
{
#ifndef __EMSCRIPTEN__  // the web page writes no files
    alignas(8) static char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (got <= 0) return;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) unlinkat(fd, name, 0);
            at += length;
        }
    }
#else
    (void)fd;
#endif
}

/// Removes what is in progress and ends the process by the same signal. Only
/// async-signal-safe calls: unlinkat, openat, getdents64, close, signal, raise.
extern "C" void RemoveTemporariesAndDie(int signalNumber)
{
    const int savedErrno = errno;
    // Files first, so that the folders holding them are empty when their turn comes.
    for (const bool folders : {false, true}) {
        for (Slot& slot : table) {
            if (slot.state.load(std::memory_order_acquire) != Published || slot.isFolder != folders) continue;
            if (folders) {
                const int fd = openat(slot.folder, slot.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) {
                    EmptyFolder(fd);
                    close(fd);
                }
            }
            unlinkat(slot.folder, slot.name, folders ? AT_REMOVEDIR : 0);
        }
    }
    std::signal(signalNumber, SIG_DFL);
    // The signal is blocked while its handler runs: it strikes as soon as we return (a
    // fault strikes again anyway, at the instruction that caused it).
    std::raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

void InstallSignalHandling()
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signalNumber : handledSignals) {
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigfillset(&action.sa_mask);  // no other of our signals runs the table meanwhile
        action.sa_flags = SA_RESTART;
        sigaction(signalNumber, &action, nullptr);
    }
}

int RegisterTemporary(int folder, const char* name, bool isFolder)
{
    const std::size_t length = std::strlen(name);
    if (length > static_cast<std::size_t>(kMaxTemporaryName)) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!table[i].state.compare_exchange_strong(expected, Claimed, std::memory_order_acquire)) continue;
        table[i].folder = folder;
        table[i].isFolder = isFolder;
        std::memcpy(table[i].name, name, length + 1);
        table[i].state.store(Published, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnregisterTemporary(int slot)
{
    if (slot >= 0 && slot < kSlots) table[slot].state.store(Free, std::memory_order_release);
}

}  // namespace kelvo
