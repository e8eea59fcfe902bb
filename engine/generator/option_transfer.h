// The engine's solver options passed to the solver library's numbered
// parameters, and the iteration and time limits (DELETEKORVA is in
// wrappers.h).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Sends every mapped option to the environment KSENV and the model KSMODEL
// in one fixed order (the limits through PASS_LIMITS with flags 0). Every
// call is made whatever earlier ones returned; the first failure of the
// options and the first of the limits are reported as message 191 under
// "KSsetParameter". A solver module named by XSOLVR is taken from the
// program directory, or from the absolute path the user gave; a module that
// is not there gives message 7 and is not passed.
void PASS_SOLVER_OPTIONS(PRXTYPE& st);

// Sends the iteration limit ITRLIM and what is left of the time limit
// TIMLIM. With bit 0 of flags set (the model debugger's runs) most limits are
// lifted. Reports the first failure under the routine name in ERRTXT.
void PASS_LIMITS(PRXTYPE& st, int32_t flags);

// Reports a library code above 0 as message 191 (ERRIA1 = code, ERRTXT as
// the caller set it) unless `reported` is already set; sets it.
void REPORT_SOLVER_ERROR(PRXTYPE& st, int32_t code, int32_t& reported);
