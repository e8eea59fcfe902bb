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
// The spreadsheet link's calls that resolve workbook arguments; link is the
// state record's link word XLLINKW. Stand-ins: no workbook is active, none
// opens, no range is known or built.
// The active workbook's name into name (room for 800 characters, ended by
// TXTSENTINEL; empty when none); nonzero when the call worked.
int32_t XLXGETNAMEOFACTIVEWORKBOOK(int32_t& link, char* name);
// Opens the workbook file(1..length): bit 0 of the result set when open.
int32_t XLXOPENFILE(int32_t& link, const char* file, int32_t length);
// The geometry of a named range of the workbook: 0 known (columns = its
// column count, b its first column, a and c the link's own), 5 unknown,
// other values a failure.
int32_t XLXGETRANGEINFO(int32_t& link, const char* range, int32_t range_length, const char* workbook,
                        int32_t workbook_length, int32_t& a, int32_t& b, int32_t& c, int32_t& columns);
// Names in name (room for 800 characters, ended by TXTSENTINEL) a range of
// width columns from column b with the rows of the range a, b, c describe;
// bit 0 of the result set on success.
int32_t XLXBUILDRANGE(int32_t& link, const char* workbook, int32_t workbook_length, int32_t a, int32_t b,
                      int32_t c, int32_t width, char* name);
