// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/errors.h"
#include <cstdlib>

void ERRMSH(WORKWORD* work, PRXTYPE& st, int32_t code) { std::abort(); }

void SHOW_ERROR_POSITION(PRXTYPE& st, UNIT unit, int32_t position) { std::abort(); }

int32_t LOCATE_EXPRESSION(WORKWORD* work, PRXTYPE& st, int32_t position) { std::abort(); }

void ERRMSH_HOOK() { std::abort(); }
