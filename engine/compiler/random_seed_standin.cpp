// Stand-in until the executor's value services exist (see
// random_seed_standin.h). It has no failure to report, so it computes the
// seed itself; weak, so the executor's definition replaces it.
#include "engine/compiler/random_seed_standin.h"

#include <cmath>

#include "engine/kernel/prxtype.h"

__attribute__((weak)) int32_t RANDOM_SEED_OF(double x) {
    const double m = std::fmin(std::fabs(x), static_cast<double>(INTBIG));
    const int32_t seed = std::isnan(m) ? 0 : static_cast<int32_t>(m);
    return seed >= 1 ? seed : 777;
}
