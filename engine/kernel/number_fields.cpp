// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/number_fields.h"
#include <cstdlib>

int32_t REAL_TO_FIELD24(PRXTYPE& st, double value, char* text, int32_t& length) { std::abort(); }

int32_t FORMAT_REAL_FIELD(PRXTYPE& st, double value, char* text, int32_t width, int32_t flag) { std::abort(); }

void INT_TO_TEXT10(int32_t value, char* text, int32_t& length) { std::abort(); }
