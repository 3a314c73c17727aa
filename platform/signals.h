#pragma once

#include <signal.h>
#include <sys/types.h>

namespace kelvo {

/// Sets up the process's signals, once, before the program writes a file: SIGXFSZ is
/// ignored, so a file-size limit fails a write ("File too large") instead of killing the
/// program; on SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT and the faults SIGSEGV, SIGBUS,
/// SIGILL, SIGFPE and SIGABRT, the temporary names and folders registered below are
/// removed and the program then ends by the same signal, as it would have without Kelvo's
/// handler. A signal ignored at start (SIGHUP under nohup) stays ignored. Only the programs
/// call it (the window at start, kelvo-convert before a run): in tests, the sanitizers and
/// the fuzzer own the fault signals.
void InstallSignalHandling();

/// A temporary name that a signal must remove: the entry `name` in the folder open as
/// `folder`, naming the file or folder this process made and holds open as `fd` (both
/// descriptors must stay open meanwhile). A signal removes the name only while it still
/// reaches that very file or folder; a folder (`isFolder`, a private one of ours) is
/// emptied through `fd` first, a library's temporary files too. Register a file before
/// its name is made, a folder once it is made and open; unregister once the name is gone
/// or renamed. Returns a slot for UnregisterTemporary, or -1 when the table is full, the
/// name longer than kMaxTemporaryName or fd negative: then a signal leaves the name
/// behind. Safe from several threads.
int RegisterTemporary(int folder, const char* name, int fd, bool isFolder);
/// Takes the name out of the table; -1 is ignored.
void UnregisterTemporary(int slot);

/// The longest name (bytes) RegisterTemporary takes.
constexpr int kMaxTemporaryName = 47;

/// Removes the entry `name` of the folder open as `folder` (unlinkat with `flags`) only
/// if it is still the file or folder with this device and inode, as fstat of our own
/// descriptor of it tells: a name another user swapped meanwhile is left alone. True
/// when it was removed. Async-signal-safe.
bool RemoveIfSame(int folder, const char* name, dev_t device, ino_t inode, int flags);

/// Removes every file in the folder open (for reading) as fd, through that descriptor:
/// for a private folder of ours, where all is ours. Needs no other descriptor and no
/// memory. Async-signal-safe.
void RemoveFilesIn(int fd);

/// True when the folder open (for reading) as fd holds nothing but "." and "..". Needs no
/// other descriptor and no memory.
bool HoldsNothing(int fd);

/// While it lives, the signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP,
/// SIGPIPE, SIGQUIT) wait in this thread: for a name that is made, opened and
/// registered, so that a signal never comes between.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_;
};

}  // namespace kelvo
