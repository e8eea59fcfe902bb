/*
 * Reads model data for the chart builders and hands it over as ordinary strings and vectors. An
 * attribute number leads to its set through attribute_set, the set to its member count through
 * set_size, and attribute_values uses both to size its buffer. Model positions count from 1. The
 * two readers that can fail, attribute_values and member_names, report it by returning false.
 */
#include "engine/reports/chart_parts.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/executor/exec_frame.h"
#include "engine/executor/model_queries.h"
#include "engine/executor/operand_tags.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/text_utils.h"

namespace chart {

bool Args::is_attribute(int32_t k) const { return tag(k) == TAG_ATTRIBUTE; }

// A handle of 0 or less gives an empty text, and a longer text is cut to 799 characters.
std::string Args::text(int32_t k) const {
    const int32_t h = index(k);
    if (h <= 0) return std::string();
    char buffer[kTextWidth + 1];
    int32_t length = 0;
    COPY_BLOCK_TEXT(work, st, h, 1, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, kTextWidth - 1)));
}

int32_t attribute_set(WORKWORD* work, PRXTYPE& st, int32_t a) { return get_int(work, st, st.ATTRSETH, a); }

int32_t set_size(WORKWORD* work, PRXTYPE& st, int32_t s) { return get_int(work, st, st.SETCARDH, s); }

// SETIXBEGH gives the place of the first index set in IXSETLSTH, so with a start of 7, j = 2 reads
// entry 8.
int32_t index_set(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t j) {
    return get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + j - 1);
}

std::string attribute_name(WORKWORD* work, PRXTYPE& st, int32_t a) {
    char name[64];
    int32_t length = 0;
    GTATTR(work, st, a, name, 64, length);
    return std::string(name, static_cast<size_t>(std::clamp<int32_t>(length, 0, 64)));
}

bool attribute_values(WORKWORD* work, PRXTYPE& st, int32_t a, std::vector<double>& out) {
    const int32_t n = set_size(work, st, attribute_set(work, st, a));
    // At least one element is kept so that data() points to real storage for an empty set.
    out.assign(static_cast<size_t>(std::max(n, 1)), 0.0);
    int32_t count = 0, status = 0;
    GETATTRVALUES(work, st, a, 0, count, out.data(), status);
    if (status != 0) return false;
    // The size becomes the count delivered, which callers may compare with the set size.
    out.resize(static_cast<size_t>(std::max(count, 0)));
    return true;
}

bool member_names(WORKWORD* work, PRXTYPE& st, int32_t s, std::string& out) {
    BLOCK_HANDLE h = 0;
    int32_t length = 0, status = 0;
    SET_MEMBER_NAMES(work, st, s, h, length, status);
    if (status != 0) return false;
    // Without the final zero byte.
    if (length > 1) out.assign(reinterpret_cast<const char*>(block_addr(work, st, h)), static_cast<size_t>(length - 1));
    else out.clear();
    // The names are copied out before this release, since the address taken above points into the
    // block.
    RLSBLK(st, h);
    return true;
}

bool is_none(const std::string& text) {
    return IS_NONE_WORD(text.c_str(), static_cast<int32_t>(text.size())) != 0;
}

}  // namespace chart
