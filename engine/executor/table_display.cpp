// @TABLE displays (see table_display.h).
#include "engine/executor/table_display.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// Lays a set or one of its attributes out as a text table and writes it line by line to a unit.
// TABLE_DISPLAY turns the caller's display order into per-dimension vectors, then measures names
// and values to fix the column width and the number of columns per block. One vector of 1-based
// counters, kept in display order with the last dimension running fastest, then drives both
// headings and cells. Every block starts from a saved copy of these counters and walks the rows
// again from the first.
constexpr int32_t kMargin = 3;
constexpr int32_t kGap = 2;

std::string member_name(WORKWORD* work, const PRXTYPE& st, int32_t set, int32_t m) {
    char name[NAMELEN + 1];
    int32_t n = 0;
    // m is 1-based, so member m has the name entry SETELEMH + m - 1. The length that comes back is
    // clamped to the buffer before the string is built from it.
    GET_NAME_ENTRY(block_addr(work, st, st.ELEMNAMEH), get_int(work, st, st.SETELEMH, set) + m - 1, name, n);
    return std::string(name, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
}

// Longest member name of a set.
int32_t TABLE_NAME_WIDTH(WORKWORD* work, const PRXTYPE& st, int32_t set) {
    int32_t w = 0;
    const int32_t card = get_int(work, st, st.SETCARDH, set);
    for (int32_t m = 1; m <= card; ++m) w = std::max<int32_t>(w, static_cast<int32_t>(member_name(work, st, set, m).size()));
    return w;
}

// Gives the number without leading blanks, so that its length can be measured and the caller can
// align it. When the formatter reports failure for this width the text is "*".
std::string value_text(PRXTYPE& st, double v, int32_t width) {
    std::vector<char> field(static_cast<size_t>(width) + 1, ' ');
    if (!is_true(FORMAT_REAL_FIELD(st, v, field.data(), width, 0))) return "*";
    std::string text(field.data(), static_cast<size_t>(width));
    return text.substr(text.find_first_not_of(' ') == std::string::npos ? 0 : text.find_first_not_of(' '));
}

// Longest value of the attribute over every member of the set.
int32_t TABLE_VALUE_WIDTH(WORKWORD* work, PRXTYPE& st, int32_t set, int32_t attribute) {
    const int32_t card = get_int(work, st, st.SETCARDH, set);
    const int32_t na = get_int(work, st, st.SETATTRH, set + 1) - get_int(work, st, st.SETATTRH, set);
    // Values are stored member by member, na to a member. With SETVARH 101, na 3 and attribute 2,
    // first is 102 and member 4 is read at 102 + 3 * 3 = 111.
    const int32_t first = get_int(work, st, st.SETVARH, set) + attribute - 1;
    int32_t w = 0;
    for (int32_t j = 1; j <= card; ++j)
        w = std::max<int32_t>(w, static_cast<int32_t>(
                                     value_text(st, get_real(work, st, st.VARVALH, first + (j - 1) * na), 32).size()));
    return w;
}

// Adds one to the counters, last position fastest; true when every
// position turned back to 1.
bool TABLE_NEXT_INDEX(std::vector<int32_t>& counter, int32_t from, int32_t to, const std::vector<int32_t>& extent) {
    for (int32_t i = to; i >= from; --i) {
        // A position still within its extent ends the carry; otherwise it returns to 1 and the
        // position to its left is stepped. With extents {2, 3}, {1, 3} becomes {2, 1}.
        if (++counter[static_cast<size_t>(i)] <= extent[static_cast<size_t>(i)]) return false;
        counter[static_cast<size_t>(i)] = 1;
    }
    return true;
}

// Adds k in the counters' mixed radix; a carry past the first position stops.
void TABLE_ADVANCE_INDEX(std::vector<int32_t>& counter, int32_t d, const std::vector<int32_t>& extent, int64_t k) {
    for (int32_t i = d - 1; i >= 0 && k > 0; --i) {
        // Extents must be above zero here. With extents {2, 3}, counters {1, 2} and k = 4, the
        // last position has sum 5, giving 5 % 3 + 1 = 3 and carry 1; the first has sum 1, giving
        // 2. The result is {2, 3}.
        const int64_t e = extent[static_cast<size_t>(i)];
        const int64_t sum = counter[static_cast<size_t>(i)] - 1 + k;
        counter[static_cast<size_t>(i)] = static_cast<int32_t>(sum % e) + 1;
        k = sum / e;
    }
}

void write_text(PRXTYPE& st, UNIT unit, const std::string& line) {
    std::string text = line;
    text.push_back(TXTSENTINEL);
    WRITE_LINE(st, unit, text.data(), static_cast<int32_t>(line.size()) + 1);
}

std::string right(const std::string& text, int32_t width) {
    // Text as wide as the field or wider comes back whole; it is not cut.
    if (static_cast<int32_t>(text.size()) >= width) return text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

void TABLE_DISPLAY(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t attribute, const int32_t* order, int32_t across,
                   UNIT unit, int32_t& lines, int32_t& status) {
    lines = 0;
    status = 0;
    const int32_t first_ix = get_int(work, st, st.SETIXBEGH, s);
    const int32_t positions = get_int(work, st, st.SETIXBEGH, s + 1) - first_ix;
    // A set without index positions is shown as one dimension whose index set is the set itself;
    // order is not read in that case.
    const int32_t d = std::max(positions, 1);
    if (d > TABLE_MAX_DIMENSIONS) {
        st.ERRIA1 = TABLE_MAX_DIMENSIONS;
        status = TABLE_TOO_MANY_DIMENSIONS;
        return;
    }
    const int32_t h = std::clamp(across, 0, d);
    const int32_t nrowdims = d - h;
    std::vector<int32_t> index_set(static_cast<size_t>(d)), extent(static_cast<size_t>(d));
    std::vector<int32_t> counter(static_cast<size_t>(d), 1), display_of(static_cast<size_t>(d));
    for (int32_t i = 0; i < d; ++i) {
        const int32_t position = positions == 0 ? 1 : std::clamp(order[i], 1, d);
        index_set[static_cast<size_t>(i)] =
            positions == 0 ? s : get_int(work, st, st.IXSETLSTH, first_ix + position - 1);
        extent[static_cast<size_t>(i)] = get_int(work, st, st.SETCARDH, index_set[static_cast<size_t>(i)]);
        // The inverse of order: from a position in the set to its place in the display. Order {3,
        // 1, 2} gives display_of {1, 2, 0}.
        display_of[static_cast<size_t>(position - 1)] = i;
    }
    int32_t w = 0, f = 0;
    for (int32_t i = nrowdims; i < d; ++i) w = std::max(w, TABLE_NAME_WIDTH(work, st, index_set[static_cast<size_t>(i)]));
    if (attribute > 0) w = std::max(w, TABLE_VALUE_WIDTH(work, st, s, attribute));
    w += kGap;
    for (int32_t i = 0; i < nrowdims; ++i) f = std::max(f, TABLE_NAME_WIDTH(work, st, index_set[static_cast<size_t>(i)]));
    // Row names share the width f, with a gap between them but not after the last. The max keeps
    // label at 0 when there are no row dimensions.
    const int32_t label = nrowdims * f + kGap * (std::max(nrowdims, 1) - 1);
    // A page width of 80 with label 12 and w 9 gives (80 - 3 - 12) / 9 = 7 columns to a block.
    const int32_t per_block = (REPORT_PAGE_WIDTH(st) - kMargin - label) / w;
    if (per_block < 1) {
        status = TABLE_TOO_WIDE;
        return;
    }
    int64_t columns = 1, rows = 1;
    for (int32_t i = 0; i < d; ++i) (i < nrowdims ? rows : columns) *= extent[static_cast<size_t>(i)];
    // An empty dimension leaves nothing to write and is no error. Returning here also keeps zero
    // extents away from the division in TABLE_ADVANCE_INDEX.
    if (columns == 0 || rows == 0) return;
    const bool every_member = attribute == 0 && get_int(work, st, st.SETI4H, s) < 0;

    // The cell of the current counters.
    auto cell = [&]() {
        if (every_member) return right("X", w);
        std::vector<double> tuple(static_cast<size_t>(d));
        // The lookup wants the tuple in the set's own index order, while the counters are in
        // display order.
        for (int32_t p = 0; p < d; ++p)
            tuple[static_cast<size_t>(p)] = counter[static_cast<size_t>(display_of[static_cast<size_t>(p)])];
        std::vector<int32_t> objidx(static_cast<size_t>(d), -1);
        int32_t at = 0;
        SET_MEMBER_POSITION(work, st, attribute, s, 0, tuple.data(), objidx.data(), d, at);
        // A tuple without a position gives a blank cell of full width, so that the columns after
        // it stay aligned.
        if (at < 1) return std::string(static_cast<size_t>(w), ' ');
        if (attribute == 0) return right("X", w);
        return right(value_text(st, get_real(work, st, st.VARVALH, at), 64), w);
    };

    int64_t done = 0;
    bool first_block = true;
    // Counters of the current block's first column in the first row.
    std::vector<int32_t> saved = counter;
    while (done < columns) {
        const int64_t m = std::min<int64_t>(per_block, columns - done);
        if (!first_block) WRITE_BLANK_LINES(st, unit, 1);
        first_block = false;
        // Headings: one line per column dimension.
        for (int32_t k = nrowdims; k < d; ++k) {
            counter = saved;
            std::string line(static_cast<size_t>(kMargin + label), ' ');
            for (int64_t c = 0; c < m; ++c) {
                line += right(member_name(work, st, index_set[static_cast<size_t>(k)], counter[static_cast<size_t>(k)]), w);
                TABLE_NEXT_INDEX(counter, nrowdims, d - 1, extent);
            }
            write_text(st, unit, line);
            ++lines;
        }
        // Data lines.
        counter = saved;
        for (int64_t r = 0; r < rows; ++r) {
            std::string line(static_cast<size_t>(kMargin), ' ');
            for (int32_t k = 0; k < nrowdims; ++k) {
                std::string name = member_name(work, st, index_set[static_cast<size_t>(k)], counter[static_cast<size_t>(k)]);
                name.resize(static_cast<size_t>(f), ' ');
                line += name;
                if (k + 1 < nrowdims) line += std::string(kGap, ' ');
            }
            for (int64_t c = 0; c < m; ++c) {
                line += cell();
                TABLE_NEXT_INDEX(counter, 0, d - 1, extent);
            }
            // The cells moved the counters m columns on; the other columns - m complete one row
            // and land on the block's first column in the next row. With 10 columns and m = 4 that
            // is 4 + 6.
            TABLE_ADVANCE_INDEX(counter, d, extent, columns - m);
            write_text(st, unit, line);
            ++lines;
        }
        // The row walk has moved the counters, so the next block's start is reckoned from the
        // saved ones.
        counter = saved;
        TABLE_ADVANCE_INDEX(counter, d, extent, m);
        saved = counter;
        done += m;
    }
}
