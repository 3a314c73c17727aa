#include "workbooklibrary.h"

#include "paths.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace kelvo {

const WorkbookLibrary* LoadWorkbookLibrary(std::string& reason)
{
    static std::mutex lock;
    static const WorkbookLibrary* library = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (library != nullptr) return library;
    // Only the module installed with this executable, by an absolute path: dlopen then
    // searches no library path that the environment could point elsewhere.
    const std::string executable = ExecutablePath();
    if (executable.empty()) {
        reason = "cannot find the workbook module: /proc is not mounted";
        return nullptr;
    }
    const std::string module =
        (std::filesystem::path(executable).parent_path() / KELVO_WORKBOOK_MODULE).lexically_normal().string();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* said = dlerror();
        reason = said != nullptr ? said : module + ": cannot be loaded";
        return nullptr;
    }
    using Entry = const WorkbookLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, KELVO_WORKBOOK_ENTRY));
    if (entry == nullptr) {
        // Most likely an upgrade while the window was open: the module is the new version's.
        reason = module + ": not the workbook module of this version of Kelvo (start Kelvo again)";
        dlclose(handle);
        return nullptr;
    }
    library = entry();
    return library;
}

}  // namespace kelvo
