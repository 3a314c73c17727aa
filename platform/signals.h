#pragma once

namespace kelvo {

/// Sets up the process's signals, once, first thing in main(): SIGXFSZ is ignored, so a
/// file-size limit fails a write ("File too large") instead of killing the program; on
/// SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT and the faults SIGSEGV, SIGBUS, SIGILL,
/// SIGFPE and SIGABRT, the temporary names and folders registered below are removed and
/// the program then ends by the same signal, as it would have without Kelvo's handler. A
/// signal ignored at start (SIGHUP under nohup) stays ignored. Only the programs' main
/// functions call it: in tests, the sanitizers and the fuzzer own the fault signals.
void InstallSignalHandling();

/// A temporary name that a signal must remove: the entry `name` in the folder open as
/// `folder` (which must stay open meanwhile), a file, or a private folder when `isFolder`
/// (removed after the files, with every file in it: a library's temporary files too). Register it before the name is made, unregister it once it
/// is gone or renamed. Returns a slot for UnregisterTemporary, or -1 when the table is
/// full or the name longer than kMaxTemporaryName: then a signal leaves the name behind.
/// Safe from several threads.
int RegisterTemporary(int folder, const char* name, bool isFolder);
/// Takes the name out of the table; -1 is ignored.
void UnregisterTemporary(int slot);

/// The longest name (bytes) RegisterTemporary takes.
constexpr int kMaxTemporaryName = 47;

}  // namespace kelvo
