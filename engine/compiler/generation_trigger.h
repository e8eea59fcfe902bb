// The generation trigger: at the start of every solve the compiled and the
// generated model are rebuilt only when they are stale. Two twin tests decide
// it, one on the copy of the model text kept by the last successful compile
// and one on the copy kept by the last generation.
#pragma once

#include <cstdint>

#include "engine/kernel/syntax_mode.h"
#include "engine/kernel/prxtype.h"

// True (-1) when the compiled model must be rebuilt.
int32_t NEEDTOCOMPILE(WORKWORD* work, PRXTYPE& st);
// True (-1) when the generated model must be rebuilt.
int32_t NEEDTOGENERATE(WORKWORD* work, PRXTYPE& st);

// Compiles (unless `compiled` is odd) and generates when needed; skipped is
// set true when nothing had to be generated. Options A and B go to the
// generator, compile_option to COMPILE. True (-1): no model (message 5 given),
// nothing to do, or the compile and the generation succeeded; false (0): a
// compile or a generation failed after its message.
int32_t GENERATE_IF_NEEDED(WORKWORD* work, PRXTYPE& st, int32_t option_a, int32_t option_b,
                           int32_t compiled, int32_t& skipped, int32_t compile_option);
