// Matching equality rows to the variables they can be solved for: a maximum
// bipartite matching by depth-first augmenting paths with a one-step
// look-ahead, over the first nrows positions of the analyzer's row order.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// All arrays 1-based (element i is array[i - 1]). list: the rows' variables
// (ROWVARH); start(J), len(J): row position J's part of it. Out: assigned(v)
// = row position of variable v (0 none), nassigned, undecided (-1 when the
// linear-only test could not decide a pair), interrupted (-1 when an odd
// interrupt code stopped the search; untouched otherwise). parent, cheap,
// rest (nrows entries) and visited (ncols) are work arrays.
void TRNREC(WORKWORD* work, PRXTYPE& st, int32_t ncols, int32_t nrows, const int32_t* list,
            int32_t listlen, const int32_t* start, const int32_t* len, int32_t* assigned,
            int32_t& nassigned, int32_t* parent, int32_t* cheap, int32_t* visited, int32_t* rest,
            int32_t& undecided, int32_t& interrupted);

// True (-1) when variable v is marked 1 in NOSUBINDH, POSDINDH or
// ALLDIFFINDH (each looked at only while its count is positive).
int32_t IS_KEPT_VARIABLE(WORKWORD* work, PRXTYPE& st, int32_t v);
