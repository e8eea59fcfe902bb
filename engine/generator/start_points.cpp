/*
 * Sends the generated model's start point, row blocks and branching priorities to the solver
 * library through three entry points that can be called separately. Each fills zeroed temporary
 * blocks in the library's 0-based order, makes one load call and releases the blocks on return.
 * Blocks are held by handle and their addresses are looked up late, since work memory can move. A
 * refused call leaves its code in ERRIA1 and a routine name in the error text; only the start
 * point prints the message itself.
 */
#include "engine/generator/start_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/types.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Records a refused library call and sets status to 2, but prints nothing, so the calling routine
// decides whether a message follows here or is left to its own caller.
void call_failed(PRXTYPE& st, int32_t code, const char* name, int32_t& status) {
    st.ERRIA1 = code;
    SET_ERRTXT(st, name);
    status = 2;
}

// Temporary work-array blocks released on every path out of a routine.
class TempBlocks {
public:
    TempBlocks(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    ~TempBlocks() {
        for (BLOCK_HANDLE& h : handles_) RLSBLK(st_, h);
    }
    // A block of count elements (at least 1), all zero; 0 when there is no memory.
    BLOCK_HANDLE make(int32_t kind, int32_t count) {
        BLOCK_HANDLE h = 0;
        int32_t n = std::max(count, 1), status = 0;
        SETBLK(kind, n, work_, st_, h, status);
        // A block that could not be had is released at once and never enters handles_, so callers
        // only have to test for 0.
        if (status != 0) {
            RLSBLK(st_, h);
            return 0;
        }
        // Kinds other than BLKREAL8 are cleared as 4-byte elements; a further 8-byte kind would
        // need its own size here.
        std::memset(block_addr(work_, st_, h), 0, static_cast<size_t>(n) * (kind == BLKREAL8 ? 8 : 4));
        handles_[used_++] = h;
        return h;
    }
    template <class T>
    T* at(BLOCK_HANDLE h) const {
        // The address is worked out at every call. A pointer kept from here goes stale once the
        // blocks move, so fetch it again after anything that may do that.
        return reinterpret_cast<T*>(block_addr(work_, st_, h));
    }

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    // Two slots match the two blocks a routine here requests at most. make() does not compare
    // used_ with this size, so enlarge the array before adding a third request.
    BLOCK_HANDLE handles_[2] = {0, 0};
    int32_t used_ = 0;
};

// The model variable of generated column j, or 0 when the column has none.
int32_t column_variable(WORKWORD* work, const PRXTYPE& st, int32_t j) {
    if (j > st.NEXPVARS) return 0;
    const int32_t v = get_int(work, st, st.COLMAPH, j + st.COLMAPOFF);
    return v >= 1 && v <= st.NVARS ? v : 0;
}

void trace_start_value(WORKWORD* work, PRXTYPE& st, int32_t v, double value) {
    char name[OUTLINE_LEN] = {};
    int32_t length = OUTLINE_LEN - 1;  // room in, name length out
    VARIABLE_NAME(work, st, v, name, length);
    // The returned length is limited before it sizes the string; a LINLEN below 1 still allows one
    // character.
    length = std::clamp(length, 0, std::max(st.LINLEN, 1));
    std::string line = " PASSING POINT: " + std::string(name, static_cast<size_t>(length)) + "   ";
    line += list_real(value);
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

}  // namespace

int32_t START_VALUE_AS_INT(double value) {
    // NaN would pass through the clamp, and converting it to an integer is undefined, so it is
    // caught first. Otherwise 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483640, which fits an
    // int32_t.
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::trunc(std::clamp(value, -START_POINT_INT_LIMIT, START_POINT_INT_LIMIT)));
}

void PASS_START_POINT(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    status = 0;
    int32_t form = st.IPSTRT;
    // Form 9 chooses by content: 7 lists all variables when none is integer, 8 lists just the
    // integer ones.
    if (form == 9) form = st.SMINTVARS < 1 ? 7 : 8;
    if (form < 1 || form > 8) return;
    if (st.SMNLROWS < 1 && st.SMINTVARS < 1) return;

    TempBlocks temp(work, st);
    const BLOCK_HANDLE values_h = temp.make(BLKREAL8, st.SMCOLS);
    // The second block is requested only once the first exists, so testing index_h alone covers
    // both failures.
    const BLOCK_HANDLE index_h = values_h != 0 ? temp.make(BLKINT, st.SMCOLS) : 0;
    if (index_h == 0) {
        status = 1;
        return;
    }
    double* values = temp.at<double>(values_h);
    int32_t* index = temp.at<int32_t>(index_h);
    // Forms 1 and 2 send values by column position; forms 3 to 8 send k pairs of column index and
    // value.
    const bool dense = form == 1 || form == 2;
    const bool integers_only = form == 5 || form == 6 || form == 8;
    int32_t k = 0;
    for (int32_t j = 1; j <= st.SMCOLS - st.DUMMYROW; ++j) {
        const int32_t v = column_variable(work, st, j);
        // A column without a variable has no value of its own: a dense start
        // point keeps 0.0 in its place, a list leaves it out.
        if (v == 0 && !dense) continue;
        // v is at least 1 here: no integers_only form is dense, so columns without a variable were
        // skipped above.
        if (integers_only && get_int(work, st, st.VARTYPH, v) == 0) continue;
        const double value = v == 0 ? 0.0 : get_real(work, st, st.VARVALH, v);
        ++k;
        // A dense form skips no column, so k equals j and the position alone identifies the
        // column; in a list, index does.
        values[k - 1] = value;
        index[k - 1] = j - 1;
        if (st.TRACELV >= 1 && v != 0) trace_start_value(work, st, v, value);
        values = temp.at<double>(values_h);  // the trace may move blocks
        index = temp.at<int32_t>(index_h);
    }
    // The loop stopped DUMMYROW columns short. Here k is at most SMCOLS - DUMMYROW, so writing
    // element k stays inside both blocks.
    if (st.DUMMYROW >= 1 && form <= 4) {
        values[k] = 0.0;
        index[k] = st.SMCOLS - 1;
        ++k;
    }
    const bool integer_values = form == 4 || form == 6;
    if (integer_values) {
        // converted in place: each integer goes to its own word of the value block
        auto* as_int = reinterpret_cast<int32_t*>(values);
        // The loop must ascend: integer i takes bytes 4i to 4i+3 while value i starts at byte 8i,
        // so each write lands on values already read. Integer 3, for example, goes to bytes 12 to
        // 15, inside value 1.
        for (int32_t i = 0; i < k; ++i) as_int[i] = START_VALUE_AS_INT(values[i]);
    }

    int32_t rc = 0;
    const char* name = "KSloadPrimalStartPoint";
    switch (form) {
        case 1: rc = W_KSloadVarStartPoint(&st.KSMODEL, values), name = "KSloadVarStartPoint"; break;
        case 2: rc = W_KSloadMIPVarStartPoint(&st.KSMODEL, values), name = "KSloadMIPVarStartPoint"; break;
        case 3:
        case 5:
            rc = W_KSloadVarStartPointPartial(&st.KSMODEL, k, index, values);
            name = "KSloadVarStartPointPartial";
            break;
        case 4:
        case 6:
            rc = W_KSloadMIPVarStartPointPartial(&st.KSMODEL, k, index, reinterpret_cast<int32_t*>(values));
            name = "KSloadMIPVarStartPointPartial";
            break;
        default: rc = W_KSloadPrimalStartPoint(&st.KSMODEL, k, index, values); break;
    }
    if (rc != 0) {
        // The status 2 of call_failed is dropped here, which keeps the caller's status at 0.
        int32_t ignored = 0;
        call_failed(st, rc, name, ignored);
        ERRMSH(work, st, ERR_KORVA_API_ERROR);
    }
}

void PASS_BLOCK_STRUCTURE(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    const char* name = "KSloadBlockStructure";
    int columns = 0, rows = 0, unused[9] = {};
    int32_t rc = W_KSgetDimensions(&st.KSMODEL, &columns, &rows, &unused[0], &unused[1], &unused[2], &unused[3],
                                   &unused[4], &unused[5], &unused[6], &unused[7]);
    if (rc != 0) return call_failed(st, rc, name, status);

    TempBlocks temp(work, st);
    const BLOCK_HANDLE row_h = temp.make(BLKINT, rows + 1);
    const BLOCK_HANDLE column_h = row_h != 0 ? temp.make(BLKINT, columns) : 0;
    if (column_h == 0) {
        status = 1;
        return;
    }
    int32_t highest = 0;
    if (st.ROWBLOCKFLAG >= 1) {
        int32_t t = 0;
        for (int32_t p = st.COLMAPOFF + 1; p <= st.NUMCON; ++p) {
            const int32_t q = get_int(work, st, st.ROWI2H, p);
            if (q == st.OBJROW) continue;
            const int32_t b = get_int(work, st, st.ROWBLOCKH, q);
            // t numbers the rows from 0 in ROWI2H order with the objective left out, as the
            // library indexes them. The test keeps writes within the rows + 1 elements, and the
            // address is fetched per row because tracing may move the block.
            if (t <= rows) temp.at<int32_t>(row_h)[t] = b;
            highest = std::max(highest, b);
            if (st.TRACELV >= 2) {
                char row_name[OUTLINE_LEN] = {};
                int32_t length = OUTLINE_LEN - 1;  // room in, name length out
                ROW_NAME(work, st, q, row_name, length);
                ListLine line;
                line.text(" ASSIGN ROW: ").text(std::string(row_name, static_cast<size_t>(std::max(length, 0))));
                line.text(" TO BLOCK: ").integer(b).text(" API ROW INDEX: ").integer(t);
                WRITE_LINE(st, st.OUTUNIT, line.str().data(), line.size());
            }
            ++t;
        }
    }
    // Blocks count from 0, so rows in blocks 0, 2 and 1 give NBLOCKS 3. Without row assignments
    // both arrays stay zero and NBLOCKS is 1.
    st.NBLOCKS = highest + 1;
    rc = W_KSloadBlockStructure(&st.KSMODEL, st.NBLOCKS, temp.at<int32_t>(row_h), temp.at<int32_t>(column_h), 0);
    if (rc != 0) return call_failed(st, rc, name, status);
    status = 0;
}

void PASS_PRIORITIES(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    if (st.NPRIOR <= 0) return;
    const char* name = "KSloadVarPriorities";
    int columns = 0, unused[10] = {};
    int32_t rc = W_KSgetDimensions(&st.KSMODEL, &columns, &unused[0], &unused[1], &unused[2], &unused[3],
                                   &unused[4], &unused[5], &unused[6], &unused[7], &unused[8]);
    if (rc != 0) return call_failed(st, rc, name, status);
    TempBlocks temp(work, st);
    const BLOCK_HANDLE h = temp.make(BLKINT, columns);
    if (h == 0) {
        status = 1;
        return;
    }
    for (int32_t i = 1; i <= st.NPRIOR; ++i) {
        const int32_t v = get_int(work, st, st.PRIORVARH, i);
        if (v < 1 || v > st.NVARS) continue;
        const int32_t c = get_int(work, st, st.ROWMAPH, v);  // the variable's column + COLMAPOFF
        // Variables without a generated column are passed over. With COLMAPOFF 10, an entry of 13
        // means solver column 3 and fills element 2; the comparison with columns keeps the write
        // inside the block.
        if (c > st.COLMAPOFF && c <= st.COLMAPOFF + st.NEXPVARS && c - st.COLMAPOFF <= columns)
            temp.at<int32_t>(h)[c - st.COLMAPOFF - 1] = get_int(work, st, st.PRIORVALH, i);
    }
    rc = W_KSloadVarPriorities(&st.KSMODEL, temp.at<int32_t>(h));
    if (rc != 0) return call_failed(st, rc, name, status);
    status = 0;
}
