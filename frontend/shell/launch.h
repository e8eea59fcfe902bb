// What praxo-gui hands the engine-binding library once it has checked and
// loaded the libraries beside it.
#pragma once

#include <string>
#include <vector>

#include "frontend/shell/host_logic.h"

struct LaunchInfo {
    int argc = 0;
    char** argv = nullptr;
    std::string moduleDirectory;  // ends with '/'
    std::string programPath;
    StartupTrace* trace = nullptr;
    // Dialogs answered on standard error instead of shown (unattended runs).
    bool noDialogs = false;
};

// Exported by libpraxogui (C linkage, looked up by name).
using PraxoGuiStartFn = bool (*)(const LaunchInfo* info);
using PraxoGuiEndFn = void (*)();
constexpr const char* PRAXO_GUI_START = "praxo_gui_start";
constexpr const char* PRAXO_GUI_END = "praxo_gui_end";

// The libraries that must lie in the program's library folder, in load order.
inline const std::vector<std::string>& RuntimeLibraryTable() {
    static const std::vector<std::string> names = {"libkorva.so", "libpraxf.so", "libpraxogui.so"};
    return names;
}
