// Row elements (see object_elements.h).
#include "engine/reports/object_elements.h"

#include <algorithm>

#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/solve_codes.h"
#include "engine/reports/range_report.h"

namespace {

constexpr int32_t kMaxDimensions = 32;
constexpr double kNotAvailable = 1e30;

// Resizes the block to n entries (n >= 1); false when it cannot be had.
bool resize(WORKWORD* work, PRXTYPE& st, int32_t kind, BLOCK_HANDLE& h, int32_t n) {
    // SETBLK takes count by reference, so the granted size is checked along with the status.
    int32_t count = n, status = 0;
    SETBLK(kind, count, work, st, h, status);
    return status == 0 && count >= n;
}

}  // namespace

void COLLECT_ATTR_ELEMENTS(WORKWORD* work, PRXTYPE& st, int32_t name, BLOCK_HANDLE& rows, BLOCK_HANDLE& values,
                           BLOCK_HANDLE& duals, BLOCK_HANDLE& range_down, BLOCK_HANDLE& range_up, int32_t& count,
                           int32_t& capacity, int32_t& status) {
    count = 0;
    status = 0;
    if (name < 1 || name > st.NROWNAMES) {
        status = ELEMENTS_BAD_NAME;
        return;
    }
    bool substituted = false;
    for (int32_t i = 1; i <= st.NUMCON && status == 0; ++i) {
        if (get_int(work, st, st.ROWNAMEH, i) != name) continue;
        if (count == 0) {
            // Half the distance between consecutive row starts is the dimension count: starts 11
            // and 15 give 2. Only the first matching row is measured, on the footing that rows of
            // one name share their dimensions.
            const int32_t d = (get_int(work, st, st.ROWBEGH, i + 1) - get_int(work, st, st.ROWBEGH, i)) / 2;
            if (d > kMaxDimensions) {
                status = ELEMENTS_TOO_MANY_DIMENSIONS;
                break;
            }
        }
        ++count;
        if (count > capacity || rows == 0) {
            // From capacity 0 the blocks grow to 64 entries, then at row 65 to 192. The five
            // blocks grow together because one capacity describes them all.
            const int32_t grown = std::max(2 * capacity + 64, count);
            if (!resize(work, st, BLKINT, rows, grown) || !resize(work, st, BLKREAL8, values, grown) ||
                !resize(work, st, BLKREAL8, duals, grown) || !resize(work, st, BLKREAL8, range_down, grown) ||
                !resize(work, st, BLKREAL8, range_up, grown)) {
                status = ELEMENTS_NO_MEMORY;
                break;
            }
            capacity = grown;
        }
        double value = 0.0, dual = 0.0;
        GET_ROW_SOLUTION(work, st, i, value, dual, 1);
        // Without dual computation the fetched dual is dropped, and the range branches below leave
        // both ranges at 0.
        if (st.DUALCO < 1) dual = 0.0;
        // Range values: 0 for a row substituted out of the model, "not
        // available" for the objective, else the right-hand side ranges of
        // the range report (0 without ranging data).
        double down = 0.0, up = 0.0;
        // This test comes before the objective test, so a substituted row reports zero ranges even
        // when it is the objective.
        if (st.ROWI3H > 0 && get_int(work, st, st.ROWI3H, i) <= st.COLMAPOFF) {
            substituted = true;
        } else if (st.DUALCO >= 1 && i == st.OBJROW) {
            down = up = kNotAvailable;
        } else if (st.DUALCO >= 1) {
            double current = 0.0, increase = 0.0, decrease = 0.0;
            if (GET_ROW_RANGE(work, st, i, LTRUE, current, increase, decrease) != RANGE_NOT_AVAILABLE) {
                up = increase;
                down = decrease;
            }
        }
        put_int(work, st, rows, count, i);
        put_real(work, st, values, count, value);
        put_real(work, st, duals, count, dual);
        put_real(work, st, range_down, count, down);
        put_real(work, st, range_up, count, up);
    }
    // The substituted status replaces only success, so a real failure is never hidden; all
    // matching rows have been stored by then.
    if (status == 0 && substituted) status = ELEMENTS_SUBSTITUTED;
    // A bad name leaves the caller's blocks and capacity as they were, while the other outcomes go
    // on to the trimming.
    if (status == ELEMENTS_BAD_NAME) return;
    capacity = count;
    // Handles and capacity return to 0 together, so a later call with them starts by allocating
    // again.
    if (count == 0) {
        for (BLOCK_HANDLE* h : {&rows, &values, &duals, &range_down, &range_up}) RLSBLK(st, *h);
        return;
    }
    resize(work, st, BLKINT, rows, count);
    for (BLOCK_HANDLE* h : {&values, &duals, &range_down, &range_up}) resize(work, st, BLKREAL8, *h, count);
}
