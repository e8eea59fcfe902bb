// The distribution kinds the engine knows (codes 1..27): the short name the
// reports print, the modeling-language function that declares such a
// distribution (without its "@"); the number of numeric parameters of each
// kind is DIST_PARAM_COUNTS (kernel). Code 0, an outcome table held in attributes, has no entry.
#pragma once

#include <cstdint>

struct DistributionName {
    const char* short_name;  // eight characters, blank-padded
    const char* function;    // sixteen characters, blank-padded
};

// Entry k for distribution code k = 1..27; entry 0 is unused.
extern const DistributionName DISTRIBUTION_NAME_TABLE[28];

// The entry of a code, or nullptr outside 1..27.
const DistributionName* DISTRIBUTION_NAME(int32_t code);
