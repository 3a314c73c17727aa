// Stands in for the workbook module of another version of Kelvo: the same file name, an
// entry point named for another version.
extern "C" __attribute__((visibility("default"))) const void* KelvoWorkbookLibrary_0_1() { return nullptr; }
