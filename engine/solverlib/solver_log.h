// The solver log: the solver library's own progress lines, routed to a log
// file or to the command window while a log is open.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Results of OPEN_SOLVER_LOG.
constexpr int32_t SOLVER_LOG_OPENED = 0;
constexpr int32_t SOLVER_LOG_NOT_OPENED = 1;    // ERRTXT = the name
constexpr int32_t SOLVER_LOG_LIBRARY_FAILED = 2;  // ERRIA1 = code, ERRTXT = "KSsetModelLogfunc"

// The SOLVERLOG command: with a file name opens the log (kept open until the
// end of the next solve command); with none closes the open log.
void SOLVERLOG_COMMAND(WORKWORD* work, PRXTYPE& st, int32_t append);
// Reads the file-name argument (rest of the line as typed, blanks kept);
// length 0 when none. name holds 800 characters and is NUL-ended.
void ASK_FILE_NAME(PRXTYPE& st, char* name, int32_t& length);
// Opens a log on the NUL-ended name: CON in any case is the command window.
// A log already open is flushed and closed first, even a kept one.
int32_t OPEN_SOLVER_LOG(PRXTYPE& st, const char* name, int32_t append, int32_t keep_open, int32_t level);
// Closes the log unless none is open or it is kept open.
void CLOSE_SOLVER_LOG(PRXTYPE& st);
// Installs (log open) or removes the log function on the model and the
// environment; 1 when the library refuses.
int32_t REGISTER_LOG_FUNCTION(PRXTYPE& st);
// The log function the solver library calls with each of its lines.
void MODEL_LOG_CALLBACK(intptr_t model, char* text, void* user_data);
// The SOLVERPAR command: with a file name creates (empties) the file and
// has every solve write the solver model's parameters to it; with none
// switches that off. A name that cannot be created gives message 7 and
// keeps the previous setting.
void SOLVERPAR_COMMAND(WORKWORD* work, PRXTYPE& st);

// ---- Log lines of the concurrent race's solver threads ----
// A slot thread of the race must not reach the front end: while a mark
// lives on it, its log lines wait for the caller's thread, which prints them
// through MODEL_LOG_CALLBACK while the race runs and once more when the
// slots are done.
struct RaceSlotThreadMark {
    RaceSlotThreadMark();
    ~RaceSlotThreadMark();
};
// True on a thread that is running a slot of a race.
bool RACE_SLOT_THREAD();
// Prints the queued log lines of state st, in the order queued.
void RACE_FLUSH_LOG_LINES(PRXTYPE* st);
