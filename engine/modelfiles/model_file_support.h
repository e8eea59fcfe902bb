// Small helpers of the model-file routines: message arguments and the packed
// name lists the equivalent-model generator works on.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernel/errors.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"


// A real as model text writes it: "%.16g", a zero of either sign as "0".
inline std::string real_text(double value) {
    char buf[40];
    FORMAT_REAL_16G(value, buf);
    return buf;
}

// n names end to end; name i (1-based) is characters ends[i-1]+1 .. ends[i]
// of text (ends[0] = 0).
struct PackedNameList {
    std::string text;
    std::vector<int32_t> ends{0};
    int32_t count() const { return static_cast<int32_t>(ends.size()) - 1; }
    std::string name(int32_t i) const { return text.substr(ends[i - 1], ends[i] - ends[i - 1]); }
    void add(const std::string& n) {
        text += n;
        ends.push_back(static_cast<int32_t>(text.size()));
    }
};
