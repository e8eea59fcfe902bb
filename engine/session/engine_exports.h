// The engine's routines as the desktop program and programs that load an
// engine library call them: plain C names, the work array and the state
// record first, every argument by reference except a text's length, which
// follows the text by value. Texts handed in end with a zero byte; where a
// routine reads no length of its own, the hidden length is not used. INIT
// also registers the engine's hooks, so it comes first.
// Addresses and the link word are pointer-sized. Each routine is a thin
// wrapper over the engine routine of the same name; engine/exports.txt
// lists every name either engine library exports.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

extern "C" {
// State record and work array.
void INIT(PRXTYPE* st);
void WNDPARAM(PRXTYPE* st);
void INTMEM(WORKWORD* work, PRXTYPE* st);
void SETBLK(const int32_t* kind, int32_t* count, WORKWORD* work, PRXTYPE* st, BLOCK_HANDLE* handle, int32_t* status);
void RLSBLK(PRXTYPE* st, BLOCK_HANDLE* handle);
void GETBLKADDR(WORKWORD* work, PRXTYPE* st, const BLOCK_HANDLE* handle, intptr_t* address);
void PRAXHEAPSZ(PRXTYPE* st, const int64_t* bytes);
void RLSGENERATED(WORKWORD* work, PRXTYPE* st);
void RLSCOMPANDGEN(WORKWORD* work, PRXTYPE* st);
void ERRMSH(WORKWORD* work, PRXTYPE* st, const int32_t* code);
void FREELIBRARY(PRXTYPE* st);
double CLOCKGETRUNTIME(PRXTYPE* st);

// Runs and the command loop; link is the word whose value COMMND keeps.
int32_t PRAXO(PRXTYPE* st, intptr_t* link);
void COMMND(WORKWORD* work, PRXTYPE* st, const intptr_t* link);
// The model text: text holds *n characters and then a zero byte.
void LOADMODEL(WORKWORD* work, PRXTYPE* st, const char* text, int32_t text_len, const int32_t* n);
// Lists model lines *first..*last; the password (up to its zero byte or its
// length, at most 56 characters) enciphers a hidden-format listing.
void LOOK2(WORKWORD* work, PRXTYPE* st, const int32_t* first, const int32_t* last, const int32_t* hidden_format,
           const char* password, int32_t password_len, const int32_t* frame, const int32_t* truncate,
           const int32_t* number, const int32_t* indent);
int32_t COMPILE(WORKWORD* work, PRXTYPE* st, const int32_t* option);
int32_t NEEDTOGENERATE(WORKWORD* work, PRXTYPE* st);
// The title into buffer(1..title length), no zero byte; returns the length + 1.
int32_t GETTITLE(WORKWORD* work, PRXTYPE* st, char* buffer, int32_t buffer_len);
void GETMODELSIZE(WORKWORD* work, PRXTYPE* st, int32_t* size);
// Each line followed by a line feed, then a zero byte; nothing past buffer_len.
void GETMODEL(WORKWORD* work, PRXTYPE* st, char* buffer, int32_t buffer_len);
void LOADMPFILE(WORKWORD* work, PRXTYPE* st, const char* name, int32_t name_len, const int32_t* kind,
                const int32_t* mps_format, int32_t* status);

// Configuration and parameters; the directories are texts of at most
// *dir_length characters.
void GETCONFIG(PRXTYPE* st, const char* dir1, int32_t dir1_len, const char* dir2, int32_t dir2_len,
               const int32_t* dir_length, int32_t* found, int32_t* status);
void PUTCONFIG(PRXTYPE* st, const char* dir1, int32_t dir1_len, const char* dir2, int32_t dir2_len,
               const int32_t* dir_length, int32_t* status);
void GETCFGLOC(PRXTYPE* st, char* text, int32_t length);
// Every array holds 139 elements.
void RETTOLS(PRXTYPE* st, int32_t* count, int32_t* kinds, double* current_reals, double* default_reals,
             double* minimum_reals, double* maximum_reals, int32_t* current_ints, int32_t* default_ints,
             int32_t* minimum_ints, int32_t* maximum_ints);
void RECTOLS(PRXTYPE* st, const int32_t* count, const double* reals, const int32_t* ints);
void DEFPARAM(PRXTYPE* st);

// Engine items and names by number.
void LINKTOPRAX(WORKWORD* work, PRXTYPE* st, const int32_t* direction, const int32_t* item, double* real_value,
                int32_t* int_value);
// text holds 800 characters.
void LINKTOPRAXTEXT(WORKWORD* work, PRXTYPE* st, const int32_t* direction, const int32_t* item, char* text,
                    int32_t length);
void GTSCLR(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t length, int32_t* name_length);
void GTROWN(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t length, int32_t* name_length);

// Output diversion (the command input's TAKE exports are the desktop build's).
// *name_length characters of name (below 1: asks for the name); mode "wt",
// "a+" or "w+" ended by a zero byte.
void DODIVE(PRXTYPE* st, const int32_t* name_length, const char* name, int32_t name_len, const char* mode,
            int32_t mode_len, int32_t* status);
void DORVRT(PRXTYPE* st);
void DVRTOUT(PRXTYPE* st, const char* name, int32_t name_len, int32_t* status);
void RVRTOUT(PRXTYPE* st);

// Solving and reports.
int32_t CREATEKORVA(PRXTYPE* st);
void DODEBUG(WORKWORD* work, PRXTYPE* st, const int32_t* flags, const int32_t* count, const int32_t* list);
void OUTSOL(WORKWORD* work, PRXTYPE* st, const int32_t* all, const char* text, int32_t text_char_len,
            const int32_t* text_len, const char* pattern, int32_t pattern_char_len, const int32_t* pattern_len,
            const int32_t* messages, const int32_t* fixed_only);
void TSTOPT(WORKWORD* work, PRXTYPE* st, int32_t* result);
void DORANGE(WORKWORD* work, PRXTYPE* st);
int32_t STM2DMY(PRXTYPE* st, const double* time, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                int32_t* minute, double* second, int32_t* weekday);

// Data links. DBUSER: the user name and the password, 128 bytes each.
void DBUSER(PRXTYPE* st, const int32_t* mode, char* user, int32_t user_len, char* password, int32_t password_len);
// The workbook's ranges receive *numran objects: name i of names is
// characters name_ends[i-2]+1 .. name_ends[i-1] (from 1), range k of ranges
// likewise by range_ends; kind 26 writes values[n-1], n the object's name read
// as a number. *numran -1 .. -5: one status value into range 1.
void EXPORTX(WORKWORD* work, PRXTYPE* st, const char* workbook, int32_t workbook_len, const int32_t* numran,
             const char* names, int32_t names_len, const int32_t* nranges, const char* ranges, int32_t ranges_len,
             const int32_t* name_ends, const int32_t* range_ends, const int32_t* kinds, const int32_t* print,
             const int32_t* values, int32_t* status);
}
