// Output diversion: a stack of up to DIVMAX files that take the place of the
// current output unit OUTUNIT (DIV/RVRT, @DIVERT), and the log file, which
// becomes both the terminal unit SCRUNIT and OUTUNIT.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Export: diverts OUTUNIT to a file. name_length <= 0 asks for the name
// (ASK_FILE_NAME, mode "wt"); otherwise the first name_length characters of
// name are opened with mode (a NUL-terminated "wt", "a+" or "w+").
// status 0 diverted, 1 stack full, 2 no file opened (ERRTXT holds the name).
void DODIVE(PRXTYPE& st, int32_t name_length, const char* name, const char* mode, int32_t& status);
// Export: ends the current diversion (the log file is never closed here).
void DORVRT(PRXTYPE& st);
// Export: opens a log file (NUL-terminated name) as SCRUNIT and OUTUNIT.
// status 0 open, 1 failure or a log already current.
void DVRTOUT(PRXTYPE& st, const char* name, int32_t& status);
// Export: closes the log (the current output unit) and returns to the terminal.
void RVRTOUT(PRXTYPE& st);
