/*
 * Rounds reals to whole values held in doubles and clamps results to plus or minus INTBIG; the
 * ceiling and floor correct the nearest integer by one.
 */
#include "engine/generator/integer_rounding.h"

#include <cmath>

#include "engine/kernel/types.h"

namespace {
constexpr double kBig = static_cast<double>(INTBIG);
}

double ROUND_TO_INT(const double& x) {
    if (x > kBig) return kBig;
    if (x <= -kBig) return -kBig;
    return std::trunc(x >= 0.0 ? x + 0.5 : x - 0.5);
}

double CEIL_TO_INT(const double& x) {
    if (x >= kBig) return kBig;
    if (x < -kBig) return -kBig;
    const double n = ROUND_TO_INT(x);
    // 2.3 rounds to 2, which is below x, so 3 is returned; 2.7 rounds to 3 and stays.
    return n < x ? n + 1.0 : n;
}

double FLOOR_TO_INT(const double& x) {
    if (x > kBig) return kBig;
    if (x < -kBig) return -kBig;
    const double n = ROUND_TO_INT(x);
    // -2.3 rounds to -2, which is above x, so -3 is returned.
    return n > x ? n - 1.0 : n;
}
