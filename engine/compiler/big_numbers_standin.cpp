// Stand-in until the compile driver exists: nothing is compiled, so nothing
// was truncated. Weak: the compile driver's definition replaces it.
#include "engine/compiler/big_numbers_standin.h"

__attribute__((weak)) int32_t TRUNCATED_NUMBER_COUNT(const PRXTYPE&) { return 0; }
