// The power that the engine's fold and the solver library share: the same
// double as the C library's pow, including the squares it takes as products,
// and no floating-point flag that pow does not raise.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/korva/constant_fold.h"

namespace {

uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The value and the flags a call leaves, from cleared flags.
template <typename Fn>
std::pair<uint64_t, int> outcome(Fn fn) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double v = fn();
    return {bits_of(v), std::fetestexcept(FE_ALL_EXCEPT)};
}

TEST(PowerValue, SameDoubleAsPowAndNoOtherFlags) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> bases = {
        3.0, -7.0, 0.5, 412.0, -999.0, 100000001.0,  // exact squares
        94906267.0, 1.1, 0.1, -2.7, 1.0 / 3.0,        // squares to round
        1e-160, std::ldexp(1.0, -537), 1e-300,        // tiny, exact subnormal, underflow
        1e154, 1e200, -1e300,                         // near and beyond the largest double
        0.0, -0.0, inf, -inf, nan, std::ldexp(1.0, -511)};
    for (double a : bases) {
        for (double b : {2.0, 3.0, 0.5, -2.0}) {
            // volatile: neither side may be worked out while compiling.
            volatile double va = a, vb = b;
            const auto ours = outcome([&] { return korva::power_value(va, vb); });
            const auto pows = outcome([&] { return std::pow(static_cast<double>(va), static_cast<double>(vb)); });
            EXPECT_EQ(ours.first, pows.first) << a << " ^ " << b;
            EXPECT_EQ(ours.second & ~pows.second, 0) << "flags of " << a << " ^ " << b;
        }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
