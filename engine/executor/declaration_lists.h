// The declaration lists that symbolic runs fill (semicontinuous variables,
// SOS and cardinality sets, ALLDIFF sets, branching priorities) and the label
// rules of their sets. Each routine returns an executor run status: 0, or the
// status the run ends with (messages through the executor's status table).
//
// Several symbolic runs may declare at once: every routine here that changes
// the lists or the variable arrays runs inside one named critical section,
// so that the tables end the same whatever the thread count.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Executor run statuses of the declarations.
constexpr int32_t DECL_LABEL_NOT_TEXT = 3;
constexpr int32_t DECL_TEXT_OPERAND = 4;
constexpr int32_t DECL_DEFERRED_ERROR = 5;
constexpr int32_t DECL_IMPROPER_USE = 8;
constexpr int32_t DECL_BOUND_TOO_LARGE = 11;
constexpr int32_t DECL_CONFLICTING_BOUNDS = 12;
constexpr int32_t DECL_NUMERIC_RUN = 18;
constexpr int32_t DECL_BLOCKROW_MEMORY = 19;
constexpr int32_t DECL_NO_MEMORY = 22;
constexpr int32_t DECL_LABEL_TOO_LONG = 35;
constexpr int32_t DECL_LABEL_OTHER_TYPE = 36;
constexpr int32_t DECL_LABEL_IN_USE = 85;
constexpr int32_t DECL_BLOCKROW_MISUSE = 119;

// SOS/CARD set types.
constexpr int32_t SOS_TYPE_CARD = 4;

// The label of an SOS or CARD set: blanks dropped, a blank after a character
// other than a comma becoming one comma, letters upper-cased. label receives
// at most NAMELEN characters; DECL_LABEL_TOO_LONG when there are more.
int32_t SOS_LABEL(const char* text, int32_t length, char* label, int32_t& n);

// Bounds through APPLY_VAR_BOUNDS, its failures as run statuses 11 and 12.
int32_t DECLARE_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t v, double lower, double upper);
// VARTYPH(v) = 1 (integer).
void DECLARE_INTEGER(WORKWORD* work, PRXTYPE& st, int32_t v);

// The SOS/CARD set of the label (n characters), made when new with the given
// type and cardinality -1; an existing one must have that type (36); a label
// naming another model object gives 85 (the caller names the label).
int32_t FIND_OR_ADD_SOS_SET(WORKWORD* work, PRXTYPE& st, const char* label, int32_t n,
                            int32_t type, int32_t& set);
int32_t ADD_SOS_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t set);
// Sets the cardinality once: a negative or fractional value, or a second
// cardinality for the set, is DECL_IMPROPER_USE.
int32_t SET_SOS_CARDINALITY(WORKWORD* work, PRXTYPE& st, int32_t set, double value);

// The ALLDIFF set of the label (blank-padded text, looked up up to its first
// blank), made when new with an open range.
int32_t FIND_OR_ADD_ALLDIFF_SET(WORKWORD* work, PRXTYPE& st, const char* label, int32_t n,
                                int32_t& set);
// Appends v (made integer; fixed at its value when that is known).
int32_t ADD_ALLDIFF_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t set);
void SET_ALLDIFF_RANGE(WORKWORD* work, PRXTYPE& st, int32_t set, double lowest, double highest);

// Appends (v, min(INTBIG, priority)); a negative priority is stored as 0 and
// sets NEGPRIOR.
int32_t ADD_PRIORITY(WORKWORD* work, PRXTYPE& st, int32_t v, double priority);
// Appends (v, lower, upper) to the semicontinuous list.
int32_t ADD_SEMICONTINUOUS(WORKWORD* work, PRXTYPE& st, int32_t v, double lower, double upper);

// Releases the lists (with the generated model).
void RELEASE_DECLARATION_LISTS(PRXTYPE& st);
