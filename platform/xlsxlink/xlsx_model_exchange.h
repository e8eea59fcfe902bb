// The spreadsheet link's calls for model and script text held in a range:
// the workbook's defined names, a range read as lines of text and text
// written into a range one line per cell. They work on the workbook the
// link opened last (see xlsxlink.h), with the link's status codes.
#pragma once

#include <cstdint>

#include "xlsxlink.h"

// The defined names of the active workbook, each ended by the byte 0, one
// after another. With buffer null: size = the bytes needed, count = the
// names. With a buffer of size bytes: the names. 1 when done, 0 when there
// is no workbook or the buffer is too small. Built-in names (_xlnm.) and
// the link's record of the cells written are left out; a sheet's own name
// is given as Sheet!Name.
int32_t XLXGETNAMES2(int32_t& link, char* buffer, int32_t& size, int32_t& count);
// The characters of a range's text as XLXREADSCRIPT gives it (without the
// ending byte 0) into size.
int32_t XLXGETSIZEOFTEXTRANGE(int32_t& link, const char* range, int32_t& size);
// The range's non-empty cells row by row, one line each ended by CR LF,
// then the byte 0, into buffer (size bytes): count = the lines. 8 when the
// buffer is too small. A cell that holds no text fails the read as it
// fails the link's reads (a formula without a stored value 10, one out of
// date 12, a missing shared string 11; XLXBADCELL names it): it is never
// an empty line. So does XLXGETSIZEOFTEXTRANGE.
int32_t XLXREADSCRIPT(int32_t& link, const char* range, char* buffer, int32_t& size, int32_t& count);
// Writes text into the range of the workbook at path (opened as the active
// workbook when it is not), one line per cell row by row, the cells after
// the last line emptied; lines end with CR LF, LF or CR. required = the
// lines, cells = the range's cells; when the lines do not fit, nothing is
// written (status 0 with both counts). The workbook is saved through a
// temporary file renamed over it, its lock held as the link's writes hold
// it (13 when another process keeps it); the record of the cells written
// is no range to write (14).
int32_t XLXWRITESTRINGTORANGE(int32_t& link, const char* path, const char* range, const char* text,
                              int32_t& required, int32_t& cells);
