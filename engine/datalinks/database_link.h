// The engine's single database link: open on one named data source at a
// time, reused while the same source is asked for, ended when another one is
// or when the outermost solve finishes. The compiler (DATA and SETS @ODBC),
// the CALC statements and the output operations after a solve reach ODBC
// data sources only through it; the traffic itself goes through the link
// library (platform/odbclink), the export of model values through ODBCEXP.
//
// The user id and password are the DBUID and DBPWD entries (or the front
// end's, through DBUSER); they are handed to the library when a source is
// opened and never shown.
#pragma once

#include <cstdint>
#include <string>

#include "engine/compiler/link_readers.h"
#include "engine/kernel/prxtype.h"

// The calls of the link library. Tests may put recording stand-ins here.
struct ODBC_LINK_CALLS {
    void (*init)(int32_t& link);
    void (*dsrc)(int32_t& link, const char* source, const char* user, const char* password, int32_t& status,
                 char* message, int32_t message_length);
    void (*getd)(int32_t& link, double* values, int32_t& capacity, const char* table, const char* columns,
                 int32_t& read, int32_t& needed, int32_t& spare, const char* unused1, const char* unused2,
                 int32_t& status, char* message, int32_t message_length);
    void (*gets)(int32_t& link, char* names, int32_t& capacity, int32_t& width, const char* table,
                 const char* columns, int32_t& read, int32_t& needed, int32_t& spare, const char* unused1,
                 const char* unused2, int32_t& status, char* message, int32_t message_length);
    void (*putd)(int32_t& link, const double* values, int32_t& count, const char* table, const char* columns,
                 int32_t& work, int32_t& written, const char* unused1, const char* unused2, int32_t& fill,
                 int32_t& status, char* message, int32_t message_length);
    void (*puts)(int32_t& link, const char* names, int32_t& count, int32_t& width, const char* table,
                 const char* columns, int32_t& work, int32_t& written, const char* unused1, const char* unused2,
                 int32_t& fill, int32_t& status, char* message, int32_t message_length);
    int32_t (*put)(int32_t& link, const char* table, int32_t& ncol, const char* columns, int32_t& nitems,
                   const int32_t* kinds, const void* const* items, int32_t& fill, int32_t& rows, int32_t& values,
                   char* message);
    void (*end)(int32_t& link);
    // Gives the link the check that its reads and writes ask while they wait
    // (a nonzero answer cancels them); may be null.
    void (*set_interrupt)(int32_t& link, int (*check)(void*), void* data) = nullptr;
};
// The calls in use (the library's own unless a test replaced them).
ODBC_LINK_CALLS& ODBC_LIBRARY();
// The library's own calls.
const ODBC_LINK_CALLS& ODBC_LIBRARY_DEFAULT();

// Statuses of ODBC_OPEN: ODBC_OPEN_NO_OBJECT, ODBC_OPEN_REFUSED (compiler/link_readers.h).

// Makes the link open on data source text(1..length).
void ODBC_OPEN(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status);
// Ends the link (nothing when none is open) and forgets the data source.
void ODBC_CLOSE(PRXTYPE& st);
// same = 1 when the link is open on exactly text(1..length) (case matters).
void SAME_DATA_SOURCE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& same);
// At engine end: the link ends and the user id and password are wiped.
void ODBC_ENGINE_END(PRXTYPE& st);

// The ODBC user id and password for the front end. mode 1 stores both
// (each up to its first terminator, at most 127 characters); any other mode
// copies them, each followed by the terminator, into the caller's 128-byte
// buffers.
void DBUSER(PRXTYPE& st, int32_t mode, char* user, char* password);

// CALC @ODBC input: the n stack objects (numbers and tags) receive the
// listed columns of the table; the texts (character block handles) are the
// data source, the table and the columns. The values are fixed as CALC
// values are.
// status: 0; 1 memory or no link object, 2 bad arguments, 3 server error
// (ERRTXT2), 4 count mismatch (ERRIA2 read, ERRIA3 expected), 5 objects over
// different sets, 6 member not in its parent, 7 set dependencies, 8 nothing
// expected, 9 duplicate member.
void ODBC_INPUT(WORKWORD* work, PRXTYPE& st, const int32_t* objects, const int32_t* tags, int32_t n,
                const BLOCK_HANDLE* texts, int32_t ntexts, int32_t& status);
// CALC @ODBC output: the texts (handles; 0 an omitted argument) and the
// (object, kind) pairs of the statement. ivals: the caller's values of
// items of kind 26 (nullptr: none). status: 0, or the codes of the statement's failures
// (11 bad argument list, 3 memory, 8 lengths differ, 2 index without a
// column, 7 others, 4 server error; ODBCEXP's statuses unchanged).
void ODBC_OUTPUT(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE* texts, const int32_t* items, int32_t ntexts,
                 int32_t nobjects, const int32_t* ivals, int32_t& status);

// Reads the listed columns (names each ended by the terminator, the list by
// an empty name) of table row by row through the open link: names of
// NAMELEN characters into the name block `names`, or reals into the real
// block `values`, first with room for `room` entries, then grown to what the
// table holds. count = entries read. status 0, 1 memory, 3 server error (its
// text in ERRTXT2).
// "SET = @ODBC(...)" in a CALC section: the members of set s (one column
// per index position) from the data source, table and columns of the n link
// texts. Returns 0 or the message number of the failure.
int32_t ODBC_SET_INPUT(WORKWORD* work, PRXTYPE& st, int32_t s, const BLOCK_HANDLE* texts, int32_t n);
void ODBC_READ_NAMES(WORKWORD* work, PRXTYPE& st, const std::string& table, const std::string& columns,
                     int32_t room, BLOCK_HANDLE& names, int32_t& count, int32_t& status);
void ODBC_READ_VALUES(WORKWORD* work, PRXTYPE& st, const std::string& table, const std::string& columns,
                      int32_t room, BLOCK_HANDLE& values, int32_t& count, int32_t& status);
