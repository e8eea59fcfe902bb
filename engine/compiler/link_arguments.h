// Argument resolving of spreadsheet (@OLE) and database (@ODBC) links: the
// compiler and the executor hand a link statement's text literals and its
// objects to these routines, which fill in defaults (the active workbook,
// range, table and column names taken from the model's names) and check
// what can be checked before any value moves.
//
// Text literals of one statement (LINK_TEXT_LITERALS): a character block
// LITTEXT holding the literals one after another, each ended by TXTSENTINEL,
// and an integer block LITEND whose entry k is the position of literal k's
// terminator (literal k is LITTEXT(LITEND(k-1)+1 .. LITEND(k)-1), LITEND(0)
// taken as 0); NTXTLIT literals; the two capacities. A literal counts as
// given when it exists and holds at least one character.
//
// Objects of one statement (LINK_OBJECT_LIST): four integer blocks of one
// count: LINKOBJ (the object's number; for one column of a derived set its
// primitive index set), LINKKIND (value code: 0-3 scalar, 4-7 attribute,
// 8-11 row name, 12 set, 13 text, 26 index), LINKOWNER (the object again;
// for a derived set's column the derived set) and LINKCOLTYPE (0 or 3 a
// value, 4 the members of a primitive set, 5 a derived set or its column).
#pragma once

#include <cstdint>
#include <string>

#include "engine/kernel/prxtype.h"

// The object kind codes of a link statement.
constexpr int32_t LINK_KIND_SET = 12;
constexpr int32_t LINK_KIND_INDEX = 26;
// Column types.
constexpr int32_t LINK_COLUMN_VALUE = 0;
constexpr int32_t LINK_COLUMN_PRIMITIVE_SET = 4;
constexpr int32_t LINK_COLUMN_DERIVED_SET = 5;

// The four lists of a link statement's objects.
struct LINK_OBJECT_LIST {
    BLOCK_HANDLE obj = 0, kind = 0, owner = 0, coltype = 0;
};

// Appends text(1..count) and TXTSENTINEL to the character block littext
// (used characters, capacity), growing it to max(256, 2 x need). status 1 on
// negative arguments (nothing changes), 2 when the block cannot grow.
void APPEND_TEXT_LITERAL(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& littext, int32_t& used,
                         int32_t& capacity, const char* text, int32_t count, int32_t& status);

// Starts the spreadsheet link and copies the active workbook's name into
// name (room for 800 characters, ended by TXTSENTINEL): true (-1) when a
// non-empty name was had, false (0) otherwise.
int32_t ACTIVE_WORKBOOK_NAME(PRXTYPE& st, char* name);

// Copies the n objects of list to expanded (new blocks; the caller releases
// them), a derived set of column type 5 becoming one entry per index set
// (object the index set, kind 12, owner the set, type 5). count = the
// entries written; status 1 when a block cannot grow.
void EXPAND_OBJECT_LIST(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& count, const LINK_OBJECT_LIST& list,
                        LINK_OBJECT_LIST& expanded, int32_t& status);

// The message for a failure status of SSARGS.
int32_t SSARGS_MESSAGE(int32_t status);

// Resolves a spreadsheet statement over the expanded object list (n
// entries): literal 1 becomes the workbook (the active one when empty), the
// others one range name per output position (the object's name when not
// given), or, for one range shared by several objects, the strips of that
// range. On success the literal blocks are replaced (LITEND of n + 2
// entries, one more terminator after the last literal) and groups holds the
// number of objects as written. input: true (-1) for an input statement.
// status: 0; 1 memory, 2 argument count, 4 no active workbook, 5 an index
// needs a default name, 6 link failure, 7 workbook not opened (its name in
// ERRTXT), 8 range not found (ERRTXT2), 9 range columns differ (ERRTXT2,
// ERRIA2 the count).
void SSARGS(WORKWORD* work, PRXTYPE& st, int32_t input, int32_t n, BLOCK_HANDLE& litend, BLOCK_HANDLE& littext,
            int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity, const LINK_OBJECT_LIST& list,
            int32_t& groups, int32_t& status);

// Resolves the workbook member list of a set declaration (mode 1; columns,
// kinds and extra are not read): literal 1 the workbook (the active one
// when no literal was given), then with two literals the one range as
// given, else one range per index position (one with the workbook alone),
// each the set's name when not given. status: 0; 1 memory, 2 argument
// count, 6 no active workbook.
void SSARGS2(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t columns, BLOCK_HANDLE& litend,
             BLOCK_HANDLE& littext, int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity,
             int32_t set, BLOCK_HANDLE kinds, int32_t extra, int32_t& status);

// Resolves a database input statement (DATA, INIT or CALC) over its n
// objects, all defined over set tgtset (0: none): data source (the model
// title when left out), table (the name of tgtset; empty when tgtset is 0),
// one column per object.
// Pass 2 keeps only the set objects (their default column names: tgtset's
// own name for a primitive set, else its index sets in turn), pass 0 the
// others (named after the objects). On success the literal blocks hold the
// data source, the table and the kept objects' columns (and one more
// terminator), the object lists hold the kept objects (n and capacity their
// number) and dsn, table and columns the positions of the first three
// literals in LITTEXT. status: 0; 1 bad argument list, 2 memory.
void ODBCARGS(WORKWORD* work, PRXTYPE& st, int32_t tgtset, int32_t pass, int32_t& n, int32_t& capacity,
              BLOCK_HANDLE& litend, BLOCK_HANDLE& littext, int32_t& ntxtlit, int32_t& litend_capacity,
              int32_t& littext_capacity, BLOCK_HANDLE& linkobj, BLOCK_HANDLE& linkkind, int32_t& dsn, int32_t& table,
              int32_t& columns, int32_t& status);

// Resolves a database output statement over its n objects: data source
// (the model title when left out), table (the name of the set of the first
// set or attribute object), one column per value (the object's name; a set
// one per index position). On success the literal blocks are replaced
// (NCOL + 2 literals and one more terminator), nlitout = NCOL + 2 and dsn,
// table and columns hold the positions of literals 1, 2 and 3 in LITTEXT.
// status: 0; 1 bad argument list, 2 memory, 3 default-named columns of
// different lengths, 4 an index without a column name.
void ODBCARG3(WORKWORD* work, PRXTYPE& st, int32_t n, BLOCK_HANDLE& litend, BLOCK_HANDLE& littext,
              int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity, const LINK_OBJECT_LIST& list,
              int32_t& dsn, int32_t& table, int32_t& columns, int32_t& nlitout, int32_t& status);

// Resolves the database member list of a set declaration: data source (the
// model title when left out), table (the set's name), one column per index
// position (a primitive set's own name, else its index sets in turn). On
// success the literal blocks hold NCOL + 2 literals and one more terminator,
// and dsn, table and columns the positions of the first three literals.
// status: 0; 1 bad argument list, 2 memory.
void ODBCARGS2(WORKWORD* work, PRXTYPE& st, int32_t set, BLOCK_HANDLE& litend, BLOCK_HANDLE& littext,
               int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity, int32_t& dsn, int32_t& table,
               int32_t& columns, int32_t& status);

// The text of literal k (1-based) of the literal blocks, and the column list
// of literals first..last, each ended by the terminator, closed by one more.
std::string LINK_LITERAL(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE litend, BLOCK_HANDLE littext, int32_t k);
std::string LINK_COLUMN_LIST(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE litend, BLOCK_HANDLE littext,
                             int32_t first, int32_t last);
