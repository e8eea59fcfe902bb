// The run-status record of the executor.
#include "engine/executor/run_status.h"

#include <cstring>

namespace {

// A NUL counts as blank, so a zero-filled text is treated like one filled with spaces.
bool is_blank(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] != ' ' && text[i] != '\0') return false;
    return true;
}

}  // namespace

void CLEAR_RUN_STATUS(RUN_STATUS_RECORD& rs) {
    for (int32_t& i : rs.ints) i = 0;
    for (double& r : rs.reals) r = 0.0;
    std::memset(rs.text2, ' ', sizeof rs.text2);
    std::memset(rs.text1, ' ', sizeof rs.text1);
}

// Overwrites unconditionally, zeros and blanks included. The last two reals of the record keep
// their previous contents.
void SAVE_RUN_STATUS(WORKWORD*, PRXTYPE& st, RUN_STATUS_RECORD& rs) {
    rs.ints[0] = st.ERRIA1;
    rs.ints[1] = st.ERRIA2;
    rs.ints[2] = st.ERRIA3;
    rs.ints[3] = st.ERRIA4;
    rs.reals[0] = st.ERRRA1;
    rs.reals[1] = st.ERRRA2;
    rs.reals[2] = st.ERRRA3;
    // The record's field size sets the length, so the state's text must be at least that long.
    std::memcpy(rs.text2, st.ERRTXT2, sizeof rs.text2);
    std::memcpy(rs.text1, st.ERRTXT, sizeof rs.text1);
}

// Fields merge independently: a 0 in the record leaves a state value of 7 standing, so a genuine 0
// cannot be passed on this way.
void MERGE_RUN_STATUS(WORKWORD*, PRXTYPE& st, const RUN_STATUS_RECORD& rs) {
    int32_t* ints[4] = {&st.ERRIA1, &st.ERRIA2, &st.ERRIA3, &st.ERRIA4};
    for (int i = 0; i < 4; ++i)
        if (rs.ints[i] != 0) *ints[i] = rs.ints[i];
    double* reals[3] = {&st.ERRRA1, &st.ERRRA2, &st.ERRRA3};
    for (int i = 0; i < 3; ++i)
        if (rs.reals[i] != 0.0) *reals[i] = rs.reals[i];
    if (!is_blank(rs.text2, sizeof rs.text2)) std::memcpy(st.ERRTXT2, rs.text2, sizeof rs.text2);
    if (!is_blank(rs.text1, sizeof rs.text1)) std::memcpy(st.ERRTXT, rs.text1, sizeof rs.text1);
}
