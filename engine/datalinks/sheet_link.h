// The engine's side of the spreadsheet link (@OLE): reading a range's
// names or numbers, writing an output list range by range, exporting whole
// objects (EXPORTX) and the export summary. The link library itself is
// platform/xlsxlink; the link word is XLLINKW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/compiler/link_readers.h"
#include "engine/kernel/prxtype.h"

// Reads the non-blank texts of a range as member names (cut at NAMELEN,
// trailing blanks dropped): the link's status (0, 5 not found, 7 not
// contiguous, other failures).
int32_t SHEET_READ_NAMES(PRXTYPE& st, const std::string& range, std::vector<std::string>& names);
// Reads the numbers of a range: the link's status (9: a text cell).
int32_t SHEET_READ_VALUES(PRXTYPE& st, const std::string& range, std::vector<double>& values);

// The note for message 29 of the range read last (a successful read) that
// gave found values where another number was required.
SheetCountNote SHEET_COUNT_NOTE(PRXTYPE& st, const std::string& range, int32_t found);

// The texts the messages give for a write the link refused: a range that
// names its record of the cells written (13, in ERRTXT2), a workbook whose
// lock another process kept for the whole wait (48, in ERRTXT).
std::string SHEET_RECORD_TEXT(const std::string& range);
std::string SHEET_LOCKED_TEXT(const std::string& workbook);

// Starts the link and opens the workbook: 0, or the message (30 no link, 48
// not opened, with the name in ERRTXT).
int32_t SHEET_OPEN(PRXTYPE& st, const std::string& workbook);

// The export summary of a spreadsheet transfer to OUTUNIT (nothing when
// TERSEO is not 0): the workbook, the ranges listed, the ranges found, the
// size mismatches and the values transferred.
void EXPORT_SUMMARY_OLE(PRXTYPE& st, const std::string& workbook, const std::vector<std::string>& ranges,
                        int32_t found, int32_t mismatches, int32_t values);

// Writes n staged items (kinds 0 number, 1 text; items their addresses)
// into the ranges of the open workbook: with one range all of them, with m
// ranges range r takes items r, r + m, ... . dynamic: a one-cell range is
// the top-left cell of a range grown to the items (rows of rowlen items
// with one range). Prints the summary. Returns 0 or the message to print
// (13, 27, 53, 133, 223, 224, 30 or 48), with ERRTXT2 and ERRIA1/2 set; a
// range naming the link's record of the cells written is refused (13).
int32_t SHEET_PUT_ITEMS(PRXTYPE& st, const std::string& workbook, const std::vector<std::string>& ranges,
                        int32_t rowlen, const std::vector<int32_t>& kinds, const std::vector<const void*>& items,
                        bool dynamic);

// Statuses of EXPORTX.
constexpr int32_t EXPORTX_NOT_OPENED = 1;     // message 48
constexpr int32_t EXPORTX_UNKNOWN_NAME = 2;   // 102
constexpr int32_t EXPORTX_NO_MEMORY = 3;      // 0
constexpr int32_t EXPORTX_NO_LINK = 6;        // 133
constexpr int32_t EXPORTX_NO_DUALS = 8;       // 140
constexpr int32_t EXPORTX_SUBSTITUTED = 9;    // 141
constexpr int32_t EXPORTX_DIMENSIONS = 10;    // 142
constexpr int32_t EXPORTX_RANGE_COUNT = 11;   // 167
constexpr int32_t EXPORTX_NO_RANGES = 15;     // 184
constexpr int32_t EXPORTX_FAILED = 16;        // 30
constexpr int32_t EXPORTX_TOO_SMALL = 17;     // 224
constexpr int32_t EXPORTX_NOT_FOUND = 18;     // 13
constexpr int32_t EXPORTX_DISCONTINUOUS = 19; // 27
constexpr int32_t EXPORTX_MEMORY = 20;        // 175
// The message of an EXPORTX status.
int32_t EXPORTX_MESSAGE(int32_t status);

// Exports whole objects into the workbook's ranges: numran objects (names
// matched without regard to case, output kinds 0..12 or 26), or with
// numran -1 .. -5 one status value (@STATUS, @ITERS, @TIME, @OBJBND,
// @VERSION) into the first range. Each value object takes one range; a set
// one range (its members' names side by side) or one per index position.
// print bit 0: the failure's message through ERRMSH. status 0 or above.
void EXPORTX(WORKWORD* work, PRXTYPE& st, const std::string& workbook, int32_t numran,
             const std::vector<std::string>& objects, const std::vector<int32_t>& kinds,
             const std::vector<std::string>& ranges, int32_t print, int32_t& status);

// CALC-section @OLE input: the targets (object numbers with kinds 0 a
// scalar variable, 4 an attribute, 12 a set) receive the ranges' numbers and
// members; texts: the workbook (empty: the active one), then the ranges
// (left out: named after the targets). Every range is read before anything
// is stored. Returns 0 or the message to print (ERRTXT, ERRTXT2 and
// ERRIA1..3 set for it).
int32_t SHEET_INPUT(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& objects,
                    const std::vector<int32_t>& kinds, const std::vector<std::string>& texts);
// CALC-section @OLE output of whole objects (object numbers with output kind
// codes): ranges resolved as for input, then the export. 0 or the message.
int32_t SHEET_OUTPUT(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& objects,
                     const std::vector<int32_t>& codes, const std::vector<std::string>& texts);
// CALC-section @OLE output of an expression list staged in the output item
// blocks (rows of rowlen items): one range takes them all, several ranges
// (as many as rowlen) one expression each. 0 or the message.
int32_t SHEET_OUTPUT_ITEMS(WORKWORD* work, PRXTYPE& st, int32_t rowlen, const std::vector<std::string>& texts);
