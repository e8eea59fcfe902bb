// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/parameters.h"
#include <cstdlib>

const ParameterDef PARAMETER_TABLE[NUM_PARAMETERS + 1] = {};

void GET_PARAMETERS(PRXTYPE& st) { std::abort(); }

void PUT_PARAMETERS(PRXTYPE& st) { std::abort(); }

void FIND_PARAMETER(PRXTYPE& st, const char* name, int32_t name_length, int32_t& k) { std::abort(); }

void RESET_PARAMETER(PRXTYPE& st, int32_t k) { std::abort(); }

void DEFPARAM(PRXTYPE& st) { std::abort(); }

void SET_PARAMETER(PRXTYPE& st, const char* keyword, int32_t int_value, double real_value, int32_t& status) { std::abort(); }
