// Thread count of parallel engine work.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The number of OpenMP threads for parallel engine work, from the working
// field NTHRDS: 0 = the OpenMP default, -1 = OMP_NUM_THREADS (1 when unset or
// not a number) clamped to 1..32, other values below 2 give 1, larger values
// are used unchanged; in every case at most the processors the engine may
// run on.
int32_t GET_THREAD_COUNT(const PRXTYPE& st);
