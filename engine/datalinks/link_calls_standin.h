// Stand-ins until the data links exist: the entry points that the compiler
// calls while it reads link calls of SETS, DATA and INIT sections. Each
// reports the failure that the link itself gives when it cannot work, so a
// model that needs a link fails with that link's message instead of reading
// nothing.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Initialises the spreadsheet link: nonzero when it is usable (the stand-in
// gives 0, the link's general failure).
int32_t XLXINIT();
// Opens a database link for data source text(1..length): status 0 opened,
// 1 memory, 2 the server refused (its text in ERRTXT2).
void ODBC_OPEN(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status);
// Reads the values of a DATA item from the text file named file(1..length):
// status 0, 1 cannot open, 2 read error, 3 invalid input, 4 count mismatch,
// 5 too many values, 6 memory. The stand-in gives 2 with the file name in
// ERRTXT.
void FILE_DATA_INPUT(WORKWORD* work, PRXTYPE& st, const char* file, int32_t length, int32_t& status);
// Compile-time @POINTER input of values: status 0, 1 bad pointer argument,
// 2 memory, 3 objects of different sets. The stand-in gives 1.
void POINTER_INPUT_DATA(WORKWORD* work, PRXTYPE& st, int32_t pointer, int32_t& status);
