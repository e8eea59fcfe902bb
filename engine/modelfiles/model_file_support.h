// Small helpers of the model-file routines: message arguments and the packed
// name lists the equivalent-model generator works on.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/text_utils.h"

// ERRTXT := text, blank-padded to its 800 characters.
inline void SET_ERRTXT(PRXTYPE& st, const char* text) {
    std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
    std::memcpy(st.ERRTXT, text, std::min(std::strlen(text), sizeof st.ERRTXT));
}
inline void SET_ERRTXT2(PRXTYPE& st, const std::string& text) {
    std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
    std::memcpy(st.ERRTXT2, text.data(), std::min(text.size(), sizeof st.ERRTXT2));
}
// ERRIA1 := the library's code, ERRTXT := the library function's name.
inline void SET_ERROR_TEXT(PRXTYPE& st, int32_t code, const char* function) {
    st.ERRIA1 = code;
    SET_ERRTXT(st, function);
}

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
