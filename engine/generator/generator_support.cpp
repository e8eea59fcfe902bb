/*
 * Wraps kernel calls that size blocks, write trace lines to OUTUNIT and fetch printable names, the
 * names through name_of, which lends a buffer and turns the reported length into a string.
 */
#include "engine/generator/generator_support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/kernel/console.h"
#include "engine/kernel/object_names.h"

namespace gen {

bool size_block(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t count, BLOCK_HANDLE& h) {
    // A zero or negative count still asks for one element.
    int32_t n = std::max(count, 1);
    int32_t status = 0;
    SETBLK(kind, n, work, st, h, status);
    return status == 0;
}

void trace(PRXTYPE& st, std::string_view line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

void trace_blank(PRXTYPE& st, int32_t n) { WRITE_BLANK_LINES(st, st.OUTUNIT, n); }

namespace {
template <typename Fn>
std::string name_of(int32_t room, Fn fill) {
    // Room 0 still gets a one-character buffer, and the length handed back is held to 0..room:
    // with room 8 and a returned 12, 8 characters are kept.
    std::vector<char> buf(static_cast<size_t>(std::max(room, 1)), ' ');
    int32_t len = room;
    fill(buf.data(), len);
    len = std::clamp(len, 0, room);
    return std::string(buf.data(), static_cast<size_t>(len));
}
}  // namespace

std::string variable_name(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t room) {
    return name_of(room, [&](char* b, int32_t& len) { VARIABLE_NAME(work, st, v, b, len); });
}

std::string row_name(WORKWORD* work, PRXTYPE& st, int32_t r, int32_t room) {
    return name_of(room, [&](char* b, int32_t& len) { ROW_NAME(work, st, r, b, len); });
}

}  // namespace gen
