#include "signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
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
    int fd = -1;  // our own descriptor of what the name should reach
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

/// Calls visit(name) for each name in the folder open (for reading) as fd, "." and ".."
/// left out, from its start; false when the folder could not be read to its end, or as
/// soon as visit returns false. The system call itself, as opendir would allocate and
/// take a descriptor.
template <typename Visit>
bool ForEachName(int fd, Visit visit)
{
#ifndef __EMSCRIPTEN__  // the web page writes no files
    alignas(8) char entries[4096];
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (got <= 0) return got == 0;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !visit(name)) return false;
            at += length;
        }
    }
#else
    (void)fd;
    (void)visit;
    return false;
#endif
}

/// Removes what is in progress and ends the process by the same signal. Only
/// async-signal-safe calls: fstat, fstatat, unlinkat, lseek, getdents64, signal, raise.
extern "C" void RemoveTemporariesAndDie(int signalNumber)
{
    const int savedErrno = errno;
    // Files first, so that the folders holding them are empty when their turn comes.
    for (const bool folders : {false, true}) {
        for (Slot& slot : table) {
            if (slot.state.load(std::memory_order_acquire) != Published || slot.isFolder != folders) continue;
            // What the name must reach is what the descriptor holds, looked up only now: a
            // registration costs no system call (the descriptor outlives its slot).
            struct stat made {};
            if (fstat(slot.fd, &made) != 0) continue;
            if (folders) RemoveFilesIn(slot.fd);
            RemoveIfSame(slot.folder, slot.name, made.st_dev, made.st_ino, folders ? AT_REMOVEDIR : 0);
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
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigfillset(&action.sa_mask);  // no other of our signals runs the table meanwhile
    action.sa_flags = SA_RESTART;
    // One call a signal sets the handler and returns the one before; a signal ignored at
    // start gets its SIG_IGN back. Blocked meanwhile, such a signal waits for the restored
    // disposition instead of meeting the handler.
    sigset_t all {};
    sigset_t before {};
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (const int signalNumber : handledSignals) {
        struct sigaction previous {};
        if (sigaction(signalNumber, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            sigaction(signalNumber, &previous, nullptr);
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int RegisterTemporary(int folder, const char* name, int fd, bool isFolder)
{
    const std::size_t length = std::strlen(name);
    if (length > static_cast<std::size_t>(kMaxTemporaryName) || fd < 0) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!table[i].state.compare_exchange_strong(expected, Claimed, std::memory_order_acquire)) continue;
        table[i].folder = folder;
        table[i].fd = fd;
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

bool RemoveIfSame(int folder, const char* name, dev_t device, ino_t inode, int flags)
{
    // Between the look and the removal the name could still be swapped; what then goes
    // is the swapper's doing, and rmdir takes an empty folder only.
    struct stat info {};
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_dev != device || info.st_ino != inode) {
        return false;
    }
    return unlinkat(folder, name, flags) == 0;
}

void RemoveFilesIn(int fd)
{
    // Listing while removing may skip names on some file systems: passes until one
    // removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        ForEachName(fd, [&](const char* name) {
            if (unlinkat(fd, name, 0) == 0) removed = true;
            return true;
        });
    }
}

bool HoldsNothing(int fd)
{
    return ForEachName(fd, [](const char*) { return false; });
}

HeldSignals::HeldSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&stops, signalNumber);
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace kelvo
