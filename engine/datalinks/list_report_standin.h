// Stand-in until the list-report writer of the reports exists: the writer of
// model objects (sets, attributes, scalars, rows, texts) as a text table.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Writes a list report of n items (names end to end in block text, their
// end positions in ends, OUTPUT_OBJECT_KIND codes in codes) to file (empty:
// OUTUNIT), appending when mode is 'A' or 'a'. Status 0 done, 1 the file
// cannot be opened, other positive values the table builder's failures.
// The block returned in head_lines is the caller's to release.
void WRITE_LIST_REPORT(WORKWORD* work, PRXTYPE& st, const char* file, int32_t n, BLOCK_HANDLE text,
                       BLOCK_HANDLE ends, BLOCK_HANDLE codes, char mode, int32_t header_mode,
                       const char* header_texts, int32_t progress, BLOCK_HANDLE& head_lines,
                       int32_t& n_head_lines, int32_t& n_lines, int32_t report_errors,
                       const int32_t* caller_values, char separator, int32_t& status);

// The status the stand-in gives: the list report is not available (the
// caller reports message 152).
constexpr int32_t LIST_REPORT_NOT_AVAILABLE = 100;
