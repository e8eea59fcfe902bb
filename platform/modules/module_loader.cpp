#include "module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace praxo_modules {

namespace {

std::mutex g_mutex;
std::map<std::string, void*> g_handles;  // every file asked for; null when it failed
std::string g_last_failure;

// The folder of the shared library (or program) this function is linked
// into, with its final slash; empty when it is not known as an absolute path.
std::string own_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr) return "";
    std::filesystem::path file = info.dli_fname;
    // The program itself may be named as it was started (a relative path).
    std::error_code error;
    if (!file.is_absolute()) file = std::filesystem::read_symlink("/proc/self/exe", error);
    // Found through a run path such as bin/../lib: the folder without the detour.
    const std::filesystem::path folder = file.parent_path().lexically_normal();
    return !error && folder.is_absolute() ? (folder / "").string() : "";
}

}  // namespace

void* open_module(const char* file_name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_handles.find(file_name);
    if (found != g_handles.end()) return found->second;
    const std::string folder = own_folder();
    const std::string path = folder + file_name;
    // Local binding: the module's own symbols never replace the program's.
    void* handle = !path.empty() && path.front() == '/' ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        // The system's reason starts with the path it tried.
        const char* reason = dlerror();
        g_last_failure = reason != nullptr ? reason : path + ": not found";
        // Code of a library linked into a program (a test program in bin/)
        // finds the library's modules where the program finds its libraries.
        const std::string beside_libraries = folder + "../lib/" + file_name;
        std::error_code error;
        if (!folder.empty() && std::filesystem::exists(beside_libraries, error))
            handle = dlopen(beside_libraries.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    g_handles.emplace(file_name, handle);
    return handle;
}

void* module_symbol(const char* file_name, const char* symbol) {
    void* handle = open_module(file_name);
    return handle != nullptr ? dlsym(handle, symbol) : nullptr;
}

void load_system_lapack() {
    // The stand-in's loader, found only where the stand-in was linked.
    using Loader = void* (*)();
    static const auto loader = reinterpret_cast<Loader>(dlsym(RTLD_DEFAULT, "praxo_load_system_lapack"));
    if (loader != nullptr) loader();
}

std::string last_failure() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_last_failure;
}

}  // namespace praxo_modules
