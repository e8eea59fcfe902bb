// The configuration file (PRAXO.CNF): the parameters that differ from their
// defaults, kept between runs, and the exports through which the front end
// reads and replaces the whole parameter table.
//
// File format: the header line "! PRAXO Custom Configuration Data:", then one
// line per changed parameter in table order:
//   integer:  KEYWORD=  <digits>               (ITRSLW=  9)
//   real:     KEYWORD=<G16.8>                  (CUTOFF=  0.10000000E-06)
//   HURDLE, HRDLMS: the real line, written when a value is set
//   XSOLVR:   the integer line, a blank and the module name
// Where it is looked for: $PRAXO_19_CNF_FILE (the file), $PRAXO_19_HOME (a
// directory holding PRAXO.CNF), then the second and the first directory given
// by the caller (a directory not given means the current directory).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

constexpr int32_t CFGLOC_LEN = 800;
// Longest line the reader keeps; longer lines are read in pieces of this size.
constexpr int32_t CONFIG_LINE_MAX = 253;
extern const char CONFIG_HEADER[];  // "! PRAXO Custom Configuration Data:"

// Finds and reads the configuration file. dir1 is the program's start-up
// directory, dir2 the working directory (texts ended by TXTSENTINEL or by
// their length; trailing blanks ignored). found: a file was read; error >= 1:
// a file could not be read or held a bad line (its good lines stay applied).
// Sets CFGLOC to the file used (empty when none was read without error).
void GETCONFIG(PRXTYPE& st, const char* dir1, int32_t dir1_length, const char* dir2,
               int32_t dir2_length, int32_t dir_length, int32_t& found, int32_t& error);
// Writes the configuration file: at CFGLOC when known, else at the first
// candidate location that can be written (which becomes CFGLOC). error 0 when
// written, -1 when no location could be written.
void PUTCONFIG(PRXTYPE& st, const char* dir1, int32_t dir1_length, const char* dir2,
               int32_t dir2_length, int32_t dir_length, int32_t& error);
// Reads one candidate file (path ended by TXTSENTINEL).
void READ_CONFIG_FILE(PRXTYPE& st, const char* path, int32_t& found, int32_t& error);
// Writes one candidate file; status -1 (true) when written completely. The
// file is written beside the target under a temporary name and renamed over
// it, so a failed write leaves the previous file intact.
void WRITE_CONFIG_FILE(PRXTYPE& st, int32_t create, const char* path, int32_t& status);
// path (800 characters) = directory + '/' (unless it ends with one) + name,
// ended by TXTSENTINEL and blank-filled. An empty directory gives the name alone.
void JOIN_CONFIG_PATH(const char* directory, int32_t directory_length, const char* name,
                      char* path);
// Blanks every character after the first TXTSENTINEL.
void BLANK_AFTER_SENTINEL(char* text, int32_t length);
// CFGLOC without trailing blanks, ended by TXTSENTINEL, into text (capacity length).
void GETCFGLOC(PRXTYPE& st, char* text, int32_t length);
// The whole table for the front end's options snapshot: element i-1 of each
// array describes parameter i; count = 139. The arrays hold at least 139.
void RETTOLS(PRXTYPE& st, int32_t& count, int32_t* kinds, double* current_reals,
             double* default_reals, double* minimum_reals, double* maximum_reals,
             int32_t* current_ints, int32_t* default_ints, int32_t* minimum_ints,
             int32_t* maximum_ints);
// Stores the front end's values of parameters 1..count (unchecked) and
// applies them to the working fields.
void RECTOLS(PRXTYPE& st, int32_t count, const double* reals, const int32_t* ints);
