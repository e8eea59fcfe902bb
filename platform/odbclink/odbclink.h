// libodbclink: the engine's only path to ODBC data sources, over the unixODBC
// driver manager. A link object is reached through a 32-bit handle number
// (the engine's link word); every call takes its arguments by reference, and
// texts are ended by the terminator byte 0.
//
// Our choices:
// - A data source is a DSN of odbc.ini (SQLConnect with the user id and the
//   password as its own arguments; no connection string is built).
// - Table and column names are matched to the database's own names (exact
//   first, then without regard to case) and quoted with the driver's
//   identifier quote; values travel as bound parameters.
// - Rows are read in primary-key order (the driver's order without one).
//   Writing puts value m into the m-th existing row in that order, so a table
//   without a primary key is refused for output and a short table takes
//   fewer values; with fill set (FILOUT 1) the written columns of the other
//   rows become NULL. Each write call is one transaction.
// - A NULL or non-numeric cell read as a number fails; it is never read as 0.
// - Failure texts come from the driver manager and the driver; the password
//   never appears in them and is not kept after the connect.
// - Every statement carries the driver's query timeout (60 seconds): a table
//   that another program keeps locked ends the call with the driver's error
//   (the SQLite driver's busy timeout, the Timeout of its DSN, ends it
//   earlier). With an interrupt check set, a read or a write runs on a
//   thread of its own while the caller's thread asks the check; an answer
//   cancels the statement and the call fails with "The database call was
//   interrupted."
#pragma once

#include <cstdint>

// A new link object's handle into link (0 when none could be made).
void ODBCINIT(int32_t& link);
// Connects the link to data source `source` with the user id and password
// (both may be empty). status 0, or 1 with the server's text in message.
void ODBCDSRC(int32_t& link, const char* source, const char* user, const char* password, int32_t& status,
              char* message, int32_t message_length);
// Reads the listed columns (column names one after another, each ended by
// the terminator, the list by an empty name) of table row by row into values
// (at most capacity reals): read = reals stored, needed = reals available.
// spare receives the row count; the two texts are not used.
void ODBCGETD(int32_t& link, double* values, int32_t& capacity, const char* table, const char* columns,
              int32_t& read, int32_t& needed, int32_t& spare, const char* unused1, const char* unused2,
              int32_t& status, char* message, int32_t message_length);
// As ODBCGETD for names: each cell's text, blank-padded to width characters
// (cut beyond), into names; a NULL cell gives a blank name.
void ODBCGETS(int32_t& link, char* names, int32_t& capacity, int32_t& width, const char* table,
              const char* columns, int32_t& read, int32_t& needed, int32_t& spare, const char* unused1,
              const char* unused2, int32_t& status, char* message, int32_t message_length);
// Writes count reals, row by row, into the listed columns of table.
// written = values placed. work is not used.
void ODBCPUTD(int32_t& link, const double* values, int32_t& count, const char* table, const char* columns,
              int32_t& work, int32_t& written, const char* unused1, const char* unused2, int32_t& fill,
              int32_t& status, char* message, int32_t message_length);
// As ODBCPUTD for count names of width characters (trailing blanks dropped).
void ODBCPUTS(int32_t& link, const char* names, int32_t& count, int32_t& width, const char* table,
              const char* columns, int32_t& work, int32_t& written, const char* unused1, const char* unused2,
              int32_t& fill, int32_t& status, char* message, int32_t message_length);
// Writes the items of an output list, row by row, into the ncol listed
// columns: item k is a text (kinds[k] 1, items[k] its first character, ended
// by the terminator) or a number (kinds[k] 0, items[k] its double). rows =
// the table's rows, values = the items placed. Returns 1, or 0 on failure
// with the server's text in message (room for 800 characters).
int32_t ODBCPUT(int32_t& link, const char* table, int32_t& ncol, const char* columns, int32_t& nitems,
                const int32_t* kinds, const void* const* items, int32_t& fill, int32_t& rows, int32_t& values,
                char* message);
// The check that the link's reads and writes ask while they wait (a nonzero
// answer cancels them); called on the caller's thread only.
void ODBCSETINTERRUPT(int32_t& link, int (*check)(void*), void* data);
// Ends the link object; link becomes 0.
void ODBCEND(int32_t& link);

// The link's functions, for a program that opens this library at its first
// use instead of linking it (the engine does, so that a run without a
// database does not load the driver manager at start).
struct OdbcLinkFunctions {
    decltype(&ODBCINIT) init;
    decltype(&ODBCDSRC) dsrc;
    decltype(&ODBCGETD) getd;
    decltype(&ODBCGETS) gets;
    decltype(&ODBCPUTD) putd;
    decltype(&ODBCPUTS) puts;
    decltype(&ODBCPUT) put;
    decltype(&ODBCEND) end;
    decltype(&ODBCSETINTERRUPT) set_interrupt;
};
#define ODBCLINK_FUNCTIONS_ENTRY "odbclink_functions"
extern "C" const OdbcLinkFunctions* odbclink_functions();
