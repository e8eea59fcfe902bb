#include "module_loader.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace praxo_modules {

namespace {

std::mutex g_mutex;
std::map<std::string, void*> g_handles;  // every file asked for; null when it failed
std::string g_last_failure;

// Whether this code is linked into the program itself (praxo, a test
// program), not into a shared library.
bool in_program(const Dl_info& own) {
    Dl_info program{};
    const auto entry = reinterpret_cast<void*>(getauxval(AT_ENTRY));
    return entry != nullptr && dladdr(entry, &program) != 0 && program.dli_fbase == own.dli_fbase;
}

// The folder of the modules that live where the given kind of file does,
// with its final slash: the folder of the shared library (or program) this
// function is linked into; for the libraries' modules, when that is a
// program, the libraries' folder beside the program's (bin/../lib). Empty
// when it is not known as an absolute path.
std::string modules_folder(Beside beside) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&modules_folder), &info) == 0 || info.dli_fname == nullptr) return "";
    std::filesystem::path file = info.dli_fname;
    // The program itself may be named as it was started (a relative path).
    std::error_code error;
    if (!file.is_absolute()) file = std::filesystem::read_symlink("/proc/self/exe", error);
    // Found through a run path such as bin/../lib: the folder without the detour.
    std::filesystem::path folder = file.parent_path();
    if (beside == Beside::libraries && in_program(info)) folder = folder / ".." / "lib";
    folder = folder.lexically_normal();
    return !error && folder.is_absolute() ? (folder / "").string() : "";
}

}  // namespace

void* open_module(const char* file_name, Beside beside) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_handles.find(file_name);
    if (found != g_handles.end()) return found->second;
    const std::string path = modules_folder(beside) + file_name;
    // Local binding: the module's own symbols never replace the program's.
    void* handle = path.front() == '/' ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        // The system's reason starts with the path it tried.
        const char* reason = dlerror();
        g_last_failure = reason != nullptr ? reason : path + ": not found";
    }
    g_handles.emplace(file_name, handle);
    return handle;
}

void* module_symbol(const char* file_name, const char* symbol, Beside beside) {
    void* handle = open_module(file_name, beside);
    return handle != nullptr ? dlsym(handle, symbol) : nullptr;
}

std::string last_failure() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_last_failure;
}

}  // namespace praxo_modules
