// Hooks for unattended runs of the desktop program (see unattended.cpp).
#pragma once

#include <cstdint>

// The command loop is about to start.
void UnattendedStart();
// The engine waits for its next command line.
void UnattendedEngineWaits();
// A command line was handed to the engine.
void UnattendedLineHanded();
// The engine reported a status value (a run is in progress).
void UnattendedStatusReport(int code, int value);
// The solver reported its progress.
void UnattendedSolverProgress(const int32_t* ints);
// Checks of the application commands (PRAXO_GUI_APP_CHECK), started when
// the engine first waits.
void UnattendedAppChecks();
// Checks of the K-best and Solution dialogs (PRAXO_GUI_DIALOGS_CHECK).
void UnattendedDialogsCheck();
// PRAXO_GUI_WINDOWS_FILE: the windows shown, written while the program runs
// (from the main frame's first showing on, the start-up's dialogs too)
// (window_report.cpp).
void StartWindowReport();
