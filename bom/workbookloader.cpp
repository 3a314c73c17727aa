#include "workbooklibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>

namespace kelvo {

namespace {

/// The folder of the running executable, through /proc (the path it was started by may
/// be relative to a folder since left, or a link). "" when /proc cannot say.
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return std::string();
    const std::string exe(path, static_cast<std::size_t>(size));
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace

const WorkbookLibrary* LoadWorkbookLibrary(std::string& reason)
{
    static std::mutex lock;
    static const WorkbookLibrary* library = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (library != nullptr) return library;
    // Only the module installed with this executable, by an absolute path: dlopen then
    // searches no library path that the environment could point elsewhere.
    const std::string folder = ExecutableFolder();
    if (folder.empty()) {
        reason = "cannot find the workbook module: /proc is not mounted";
        return nullptr;
    }
    std::string module = KELVO_WORKBOOK_MODULE;
    std::string base = folder;
    while (module.compare(0, 3, "../") == 0 && base.rfind('/') != std::string::npos && base.rfind('/') > 0) {
        base.erase(base.rfind('/'));
        module.erase(0, 3);
    }
    module = base + "/" + module;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* said = dlerror();
        reason = said != nullptr ? said : module + ": cannot be loaded";
        return nullptr;
    }
    using Entry = const WorkbookLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "KelvoWorkbookLibrary"));
    if (entry == nullptr) {
        reason = module + ": not Kelvo's workbook module";
        dlclose(handle);
        return nullptr;
    }
    library = entry();
    return library;
}

}  // namespace kelvo
