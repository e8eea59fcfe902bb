// The list report: output items (see report_table.h) printed as a text
// table, one line per member of the items' common set, in fixed columns or
// with a separator between the fields, to the output unit or a text file.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Status: the file cannot be opened (ERRTXT holds its name).
constexpr int32_t LIST_REPORT_CANNOT_OPEN = 1;
// Further statuses are BUILD_REPORT_TABLE's (2..8), 3 also when the header
// lines cannot be recorded.

// Width of one header entry in header_texts.
constexpr int32_t LIST_HEADER_WIDTH = 32;

// Writes the report of n items (item_text, item_end, item_code as for
// BUILD_REPORT_TABLE; n < 0 a special value) to file (empty, i.e. starting
// with TXTSENTINEL: OUTUNIT), appended when mode is 'A' or 'a'.
// header_mode < 0: no header; 1: the items' own texts; otherwise
// header_texts(i), LIST_HEADER_WIDTH characters per item. head_lines gets the
// line number of every header line (the caller releases the block);
// n_lines counts all lines written. With report_errors true the failures
// are printed. separator: the field separator, TXTSENTINEL for fixed columns.
void WRITE_LIST_REPORT(WORKWORD* work, PRXTYPE& st, const char* file, int32_t n, BLOCK_HANDLE text,
                       BLOCK_HANDLE ends, BLOCK_HANDLE codes, char mode, int32_t header_mode,
                       const char* header_texts, int32_t progress, BLOCK_HANDLE& head_lines,
                       int32_t& n_head_lines, int32_t& n_lines, int32_t report_errors,
                       const int32_t* caller_values, int32_t caller_count, char separator, int32_t& status);
// The same report into an open stream (left open): the output operations'
// files, which stay open from one operation to the next.
void WRITE_LIST_REPORT(WORKWORD* work, PRXTYPE& st, UNIT unit, int32_t n, BLOCK_HANDLE text, BLOCK_HANDLE ends,
                       BLOCK_HANDLE codes, int32_t header_mode, const char* header_texts, int32_t progress,
                       BLOCK_HANDLE& head_lines, int32_t& n_head_lines, int32_t& n_lines, int32_t report_errors,
                       const int32_t* caller_values, int32_t caller_count, char separator, int32_t& status);
