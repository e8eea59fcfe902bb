// Stand-in until the executor's value services exist: the seed of the
// sample generators that @QRAND( in a DATA section uses.
#pragma once

#include <cstdint>

// The generator seed of a real seed argument: |x| capped at INTBIG and
// truncated; 777 when that is below 1.
int32_t RANDOM_SEED_OF(double x);
