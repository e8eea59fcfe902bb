// The need tests of the generation trigger (solver/generate_if_needed.h): at
// the start of every solve the compiled and the generated model are rebuilt
// only when they are stale. Two twin tests decide it, one on the copy of the
// model text kept by the last successful compile and one on the copy kept by
// the last generation.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/syntax_mode.h"

// True (-1) when the compiled model must be rebuilt.
int32_t NEEDTOCOMPILE(WORKWORD* work, PRXTYPE& st);
// True (-1) when the generated model must be rebuilt.
int32_t NEEDTOGENERATE(WORKWORD* work, PRXTYPE& st);
