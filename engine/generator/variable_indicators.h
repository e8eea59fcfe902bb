// Per-variable indicators of the variables that must stay variables of the
// model: members of @POSD matrices and of ALLDIFF lists.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// POSDINDH(v) = 1 for every variable of every @POSD attribute (all members of
// its parent set), 0 otherwise; untouched without @POSD matrices. status 1
// when the block cannot be sized.
void BUILD_POSD_INDICATOR(WORKWORD* work, PRXTYPE& st, int32_t& status);
// ALLDIFFINDH(v) = 1 for every variable of the ALLDIFF variable list;
// untouched without ALLDIFF declarations. status 1 when it cannot be sized.
void BUILD_ALLDIFF_INDICATOR(WORKWORD* work, PRXTYPE& st, int32_t& status);
