// The 139 engine parameters: one constant table (keyword, kind, default,
// bounds, description, working fields) drives SET, the configuration file,
// HELP's listing, the engine item accessor and the options sheet. Live values
// sit in the working fields of PRXTYPE; PARIVAL/PARRVAL are the by-number
// copy that GET_PARAMETERS refreshes and PUT_PARAMETERS applies.
//
// The table is generated from engine/kernel/data/parameters.tsv by
// tools/gen_parameters.py into engine/kernel/parameter_table.inc.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

enum ParameterKind : int32_t { PARAM_SPECIAL = 0, PARAM_INTEGER = 1, PARAM_REAL = 2 };

// Parameter numbers the engine refers to by number.
constexpr int32_t PARAM_HURDLE = 16;
constexpr int32_t PARAM_LINLEN = 22;
constexpr int32_t PARAM_STAWIN = 24;
constexpr int32_t PARAM_STABAR = 29;
constexpr int32_t PARAM_HRDLMS = 131;
constexpr int32_t PARAM_XSOLVR = 135;
// Largest solver code of XSOLVR.
constexpr int32_t XSOLVR_MAX_CODE = 6;

struct ParameterDef {
    const char* keyword;       // six upper-case characters
    int32_t kind;              // ParameterKind
    int32_t int_default, int_min, int_max;    // max -1 = none (INTBIG)
    double real_default, real_min, real_max;  // max -1.0 = none (PINF)
    const char* description;   // empty for 135..139
    // Working fields in PRXTYPE (null when the kind has none): the integer
    // field (HURDLEON/HRDLMSON for the two hurdles, the code for XSOLVR) and
    // the real field.
    int32_t PRXTYPE::*int_field;
    double PRXTYPE::*real_field;
};

// Entries 1..NUM_PARAMETERS (entry 0 unused).
extern const ParameterDef PARAMETER_TABLE[NUM_PARAMETERS + 1];
// The keywords back to back (keyword k at characters 6k-5..6k), zero-ended.
extern const char PARAMETER_NAMES[NUM_PARAMETERS * 6 + 1];

// Working fields into the value columns (XSOLVR 0 clears XSOLVR_MODULE).
void GET_PARAMETERS(PRXTYPE& st);
// Value columns into the working fields, unchecked (PARIVAL(135) = 0 clears
// XSOLVR_MODULE).
void PUT_PARAMETERS(PRXTYPE& st);
// k = number of the parameter whose keyword equals the first six characters
// of name (exact case), 0 when none. name_length is not used.
void FIND_PARAMETER(PRXTYPE& st, const char* name, int32_t name_length, int32_t& k);
// Restores parameter k's default in both columns (1 <= k <= count), then
// applies all columns to the working fields whatever k was.
void RESET_PARAMETER(PRXTYPE& st, int32_t k);
// Every parameter back to its default; XSOLVR_MODULE cleared.
void DEFPARAM(PRXTYPE& st);
// Checks and stores one parameter by keyword (first six characters of
// keyword; a word beginning "DEFAUL" restores all defaults). Status 0 done,
// 1 unknown keyword (message 130), 2 value refused (message 129).
void SET_PARAMETER(PRXTYPE& st, const char* keyword, int32_t int_value, double real_value,
                   int32_t& status);

// Empties XSOLVR_MODULE: zero byte first, blanks after it.
void CLEAR_SOLVER_MODULE(PRXTYPE& st);
// Length of XSOLVR_MODULE up to its zero byte (at most 800).
int32_t SOLVER_MODULE_LENGTH(const PRXTYPE& st);
// Upper limits used by the checks: INTBIG / PINF when the table has none.
int32_t PARAMETER_INT_UPPER(int32_t k);
double PARAMETER_REAL_UPPER(const PRXTYPE& st, int32_t k);
