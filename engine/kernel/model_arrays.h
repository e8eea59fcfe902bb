// The compiled and generated model's parallel arrays: the per-variable arrays
// (VARIABLE_ARRAYS), the per-row arrays (ROW_ARRAYS) and the per-set tables,
// one work-array block per property. This module shapes them (allocation,
// growth, initialisation of new entries, reordering) and releases the
// generated and the compiled model; the compiler, executor, generator and
// solver driver fill them. Status: 0 success, else the failing SETBLK status
// (1 from PACK_VAR_ARRAYS, 2 from GROW_VAR_ARRAYS).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Status of a variable (VARSTATH). Below VAR_FIXED the solver chooses its
// value; from VAR_FIXED on the value is known.
enum VariableStatus : int32_t {
    VAR_OPEN = 0,            // to be solved for
    VAR_BOUNDS_CHANGED = 1,  // to be solved for, within bounds a run changed
    VAR_RELEASED = 2,        // to be solved for again (@RELEASE)
    VAR_FIXED = 4,           // fixed by the structural analysis
    VAR_ASKED = 5,           // asked for when the model runs ('?' in DATA)
    VAR_SET = 6,             // set by DATA or by the model's statements
};

// Sizes the per-variable arrays to n entries (n = 0 releases them, the
// stochastic ones included). MAXVARS is not changed.
void SET_VAR_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status);
// Makes room for max(n, 256) more variables, keeping every per-variable value
// of the attribute variables, which move to the new top. When late members
// exist it repacks instead (PACK_VAR_ARRAYS). Status 0 or 2.
void GROW_VAR_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status);
// The growth (the n of GROW_VAR_ARRAYS) that makes room for need variables in
// all: what they need and an eighth more, at least half the present capacity
// more (so that many small additions stay linear), capped at INTBIG in all.
int32_t VAR_ARRAY_GROWTH(const PRXTYPE& st, int64_t need);
// When NLATEMEMB >= 1: rebuilds the per-variable arrays in set order with n
// more entries, each set's variables contiguous (regular members, then the
// late members in the order they were added). Status 0, or 1 when memory ran
// out; on failure nothing has changed.
void PACK_VAR_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status);
// The two bound words of the count new variables from first: 0.0, and +PINF
// when NONNEG is 1, else -PINF.
void INIT_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t count);
// Variable v still has the bounds INIT_VAR_BOUNDS gives (no declaration
// bounded it or made it free).
bool HAS_DEFAULT_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t v);
// Sizes the per-row arrays to n entries (ROWBEGH to n + 1). MAXROWS is not changed.
void SET_ROW_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status);
// Sets the row capacity to max(n, 256) (it may shrink) and initialises the new entries.
void GROW_ROW_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status);
// Enlarges every per-set table by 32 sets.
void GROW_ATTR_TABLES(WORKWORD* work, PRXTYPE& st, int32_t& status);
// Releases the generated model; the compiled model stays.
void RLSGENERATED(WORKWORD* work, PRXTYPE& st);
// Releases the compiled and the generated model; the instruction list stays,
// emptied, with room for 1000 words.
void RLSCOMPANDGEN(WORKWORD* work, PRXTYPE& st);
// The members of ordered and cardinality sets that are not integer
// variables, each counted once. The solve branches on them as on integer
// columns, so the integer count (SMINTVARS) includes them, as it does the
// semicontinuous columns.
int32_t SET_MEMBERS_NOT_INTEGER(WORKWORD* work, PRXTYPE& st);
