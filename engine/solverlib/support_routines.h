// Small routines beside the solver-library wrappers: the engine's uniform
// random number generator, the stratified sample generator behind @QRAND, and
// the writer that copies the solver's log text to an open log file.
#pragma once

#include <cstdint>

#include "engine/kernel/types.h"

// Advances the generator state (1 .. 2147483646; 0 stays 0) and returns the
// new state divided by 2147483647, a real in (0, 1) (0.0 for state 0).
double RANDOM_UNIFORM(int32_t& state);

// Fills points (n points of d coordinates, point after point: coordinate j
// of point p is element p*d + j) with a stratified sample in (0, 1), drawing
// from the generator state. strata is scratch for d integers, candidates for
// n reals. Returns 0.
int32_t QRAND_SAMPLE(int32_t n, int32_t d, double* points, int32_t& state, int32_t* strata,
                     double* candidates);

// Writes the zero-terminated text, as it stands, to the file stream held in
// `stream`; nothing when no stream is open.
void WRITE_LOG_TEXT(const UNIT& stream, const char* text);
