// The export of model values into one table of an ODBC data source, after a
// solve and from CALC sections, and its summary report. Each item (a set, an
// attribute, a scalar variable, a row name or a caller's value) fills one
// column per value, or one per index position of a set, one table row per
// member; a single status value (@STATUS, @ITERS, @TIME, @OBJBND, @VERSION)
// fills one column of one row. The caller has opened the database link.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Failure statuses of ODBCEXP.
constexpr int32_t ODBCEXP_UNKNOWN_NAME = 1;     // message 126
constexpr int32_t ODBCEXP_NO_MEMORY = 3;        // message 0
constexpr int32_t ODBCEXP_SERVER = 4;           // message 38
constexpr int32_t ODBCEXP_NO_DUALS = 5;         // message 140
constexpr int32_t ODBCEXP_SUBSTITUTED = 6;      // message 141
constexpr int32_t ODBCEXP_DIMENSIONS = 7;       // message 142
constexpr int32_t ODBCEXP_LENGTHS = 8;          // message 143
constexpr int32_t ODBCEXP_NO_RANGES = 9;        // message 184
constexpr int32_t ODBCEXP_TABLE_TOO_SMALL = 10; // message 105

// One export. npairs items (-1 .. -5: one status value); source and table
// with their lengths; names: the item names, each ended by the terminator;
// columns: the column names, each ended by the terminator, the list by an
// empty name; kinds: int block of the items' output kinds (0: all kind 0);
// print bit 0: messages through ERRMSH; ivals: the caller's values of items
// of kind 26 (nullptr: none, such items write 0). status 0 or a failure status above.
void ODBCEXP(WORKWORD* work, PRXTYPE& st, int32_t npairs, const char* source, int32_t source_length,
             const char* table, int32_t table_length, const char* names, const char* columns, BLOCK_HANDLE kinds,
             int32_t print, const int32_t* ivals, int32_t& status);

// The value of member m (1 for a scalar) of a variable object of output
// kind 0 to 7 (an attribute with its set): its value, reduced cost or range
// value, snapped to zero. 0, or ODBCEXP_NO_DUALS / ODBCEXP_NO_RANGES when
// the value is not available. Shared by the database and spreadsheet
// exports.
int32_t OUTPUT_VARIABLE_VALUE(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t object, int32_t set, int32_t m,
                              double& out);

// The "Export Summary Report" of a database export to OUTUNIT (nothing when
// TERSEO is not 0).
void EXPORT_SUMMARY_ODBC(PRXTYPE& st, const char* source, int32_t source_length, const char* table,
                         int32_t table_length, int32_t ncolumns, const char* columns, int32_t model_rows,
                         int32_t database_rows);

// Copies text up to its terminator (not copied) into buffer; returns the
// number of characters.
int32_t COPY_TO_TERMINATOR(const char* text, char* buffer);

// The value of @STATUS() for the last solve.
void GET_STATUS_CODE(const PRXTYPE& st, int32_t& code);
