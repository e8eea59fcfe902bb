// The modeling language's status code of the current solution status.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// 0 optimal, 1 infeasible, 2 unbounded, 4 feasible, 5 infeasible or
// unbounded, 6 local optimum, 7 locally infeasible, 8 cutoff, 9 numerical
// error, 3 anything else.
void OUTPUT_VALUE_KIND(const PRXTYPE& st, int32_t& number);
