// The 139 engine parameters: one constant table (keyword, kind, default,
// bounds, description) drives SET, the configuration file, HELP's listing,
// the engine item accessor and the options sheet. Live values sit in the
// working fields of PRXTYPE; PARIVAL/PARRVAL are the by-number copy.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

enum ParameterKind : int32_t { PARAM_SPECIAL = 0, PARAM_INTEGER = 1, PARAM_REAL = 2 };

struct ParameterDef {
    const char* keyword;       // six upper-case characters
    int32_t kind;
    int32_t int_default, int_min, int_max;   // max -1 = none (INTBIG)
    double real_default, real_min, real_max; // max -1.0 = none (PINF)
    const char* description;   // empty for 135..139
};

// Entries 1..NUM_PARAMETERS (entry 0 unused).
extern const ParameterDef PARAMETER_TABLE[NUM_PARAMETERS + 1];

void GET_PARAMETERS(PRXTYPE& st);
void PUT_PARAMETERS(PRXTYPE& st);
void FIND_PARAMETER(PRXTYPE& st, const char* name, int32_t name_length, int32_t& k);
void RESET_PARAMETER(PRXTYPE& st, int32_t k);
void DEFPARAM(PRXTYPE& st);
void SET_PARAMETER(PRXTYPE& st, const char* keyword, int32_t int_value, double real_value, int32_t& status);
