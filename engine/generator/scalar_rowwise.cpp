// Row-wise loading of a linear program: the dimensions and column data go to
// the solver library first, then each generated row is scalarized on its own
// and passed with its constants at once. The scalar model holds one row at a
// time; the placeholder objective comes first and the dummy row last.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

// Both the trigger and the new size for trimming the instruction array: an array of exactly
// 1000000 entries is left alone, one of 1000001 is cut back.
constexpr int32_t TRIM_LIMIT = 1000000;
constexpr int32_t LIBRARY_REFUSED_ROW = 2054;

// Status 8: the row's printable name in ERRTXT, its number in ERRIA1.
void refused_row(WORKWORD* work, PRXTYPE& st) {
    std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
    // A TXTWIDTH of 0 or less means the full 800, and a larger one is capped there: 60 gives 60,
    // 1200 gives 800. The blank fill above leaves no tail of an older text behind a short name.
    int32_t len = std::min<int32_t>(st.TXTWIDTH > 0 ? st.TXTWIDTH : 800, 800);
    ROW_NAME(work, st, st.ERRIA1, st.ERRTXT, len);
}

int32_t geti(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    int32_t v;
    GET_INT_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}

class RowWiseLoad {
public:
    RowWiseLoad(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}

    // Returns 0 or the first failing step's SCAL_ code. Early returns do no cleanup, since the
    // caller releases the model on each path.
    int32_t run() {
        RELEASE_SCALAR_MODEL(work_, st_);
        FREE_CONVEX_ROW_LIST(st_);
        int32_t vs = 0;
        BUILDVTYPEARRAY(work_, st_, vs);
        if (vs != 0) return vs == 1 ? SCAL_NO_MEMORY : SCAL_HEAP;
        // Constraints only, without the objective row: NUMCON 10, COLMAPOFF 2 and a nonzero OBJROW
        // give 7.
        const int32_t n = st_.NUMCON - st_.COLMAPOFF - (st_.OBJROW != 0 ? 1 : 0);
        // With no constraint or no variable, one dummy row and one dummy column are added to the
        // declared size: n = 0 with 5 variables is declared as 1 row by 6 columns.
        st_.DUMMYROW = (n < 1 || st_.NEXPVARS < 1) ? 1 : 0;
        const int32_t d = st_.DUMMYROW;
        // In heap mode the handles themselves are passed; otherwise each is first turned into an
        // address in the work array.
        int32_t code = heap_mode(st_)
                           ? W_KSloadLPInstRowWise_PTR(&st_.KSMODEL, n + d, 1, st_.NEXPVARS + d, st_.VTYPEH,
                                                       st_.SCVLBH, st_.SCVUBH)
                           : W_KSloadLPInstRowWise(&st_.KSMODEL, n + d, 1, st_.NEXPVARS + d,
                                                   static_cast<char*>(scalar_array(work_, st_, st_.VTYPEH)),
                                                   static_cast<double*>(scalar_array(work_, st_, st_.SCVLBH)),
                                                   static_cast<double*>(scalar_array(work_, st_, st_.SCVUBH)));
        if (code != 0) return fail(code, "KSloadLPInstRowWise");
        if (int32_t s = objective()) return s;
        // Counts the objective row too, because the loop below also passes it through row().
        const int32_t steps = st_.NUMCON - st_.COLMAPOFF;
        host().KSBPOST(&st_, &steps, " Generating linear program ...");
        for (int32_t p = st_.COLMAPOFF + 1; p <= st_.NUMCON; ++p)
            if (int32_t s = row(p)) return s;
        if (st_.DUMMYROW >= 1) {
            // Counting columns from 0, number NEXPVARS is the added dummy column, so this equality
            // row touches no real variable.
            int32_t words[2] = {KSOP_PUSHVAR, st_.NEXPVARS};
            code = W_KSaddLRWconstraint(&st_.KSMODEL, 'E', 2, words, &scratch_);
            if (code != 0) return fail(code, "KSaddLRWconstraint");
        }
        code = W_KSbuildLRWModel(&st_.KSMODEL);
        if (code != 0) return fail(code, "KSbuildLRWModel");
        return 0;
    }

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    double scratch_ = 0.0;

    int32_t fail(int32_t code, const char* name) {
        SET_ERROR_TEXT(st_, code, name);
        return SCAL_LIBRARY;
    }

    int32_t objective() {
        if (st_.OBJROW != 0) {
            const int32_t p = geti(work_, st_, st_.ROWI3H, st_.OBJROW), q = st_.COLMAPOFF + 1;
            // Moves the objective row to the first position, where row() looks for it. ROWI2H maps
            // position to row and ROWI3H row to position, so both change together. With OBJROW 4
            // at position 4 and row 2 at position 1, position 1 gets row 4 and position 4 gets row
            // 2. The displaced row must be read before its slot is overwritten.
            if (q < p) {
                const int32_t other = geti(work_, st_, st_.ROWI2H, q);
                PUT_INT_ELEMENT(block_addr(work_, st_, st_.ROWI2H), q, st_.OBJROW);
                PUT_INT_ELEMENT(block_addr(work_, st_, st_.ROWI2H), p, other);
                PUT_INT_ELEMENT(block_addr(work_, st_, st_.ROWI3H), st_.OBJROW, q);
                PUT_INT_ELEMENT(block_addr(work_, st_, st_.ROWI3H), other, p);
            }
            st_.SCCONBASE = 0;
            return 0;
        }
        double zero = 0.0;
        int32_t code = W_KSaddLRWNumbers(&st_.KSMODEL, 1, &zero);
        if (code != 0) return fail(code, "KSaddLRWNumbers");
        // Pushes constant number 0, the zero passed just above, so the numbers have to go in
        // before the objective.
        int32_t words[2] = {KSOP_PUSHNUM, 0};
        code = W_KSaddLRWobjective(&st_.KSMODEL, 1, 2, words, &scratch_);
        if (code != 0) return fail(code, "KSaddLRWobjective");
        // The placeholder's zero already takes number 0, so the rows' constants are numbered from
        // 1.
        st_.SCCONBASE = 1;
        return 0;
    }

    int32_t row(int32_t p) {
        int32_t pos = p - st_.COLMAPOFF;
        host().KSBUPDT(&pos);
        REFRESH_STATUS_WINDOW(st_, 0);
        switch (CHECK_INTERRUPT(st_)) {
        case 1: case 4: return SCAL_USER_STOP;
        case 2: return SCAL_TIME_LIMIT;
        case 3: return SCAL_ITER_LIMIT;
        default: break;
        }
        // Moves the base past the previous row's constants, so it must come before NSCCON is
        // cleared: base 1 after a row with 3 constants becomes 4.
        st_.SCCONBASE += st_.NSCCON;
        st_.NSCINS = 0;
        st_.NSCCON = 0;
        const int32_t r = geti(work_, st_, st_.ROWI2H, p);
        // Kept for refused_row(), which reads the row to name from ERRIA1.
        st_.ERRIA1 = r;
        const int32_t c = geti(work_, st_, st_.ROWTYPH, r);
        int32_t stage = -1, convex = 0, random = 0, status = 0;
        LOAD_ROW_FRAME_SERIAL(work_, st_, r, stage, convex, random, status, false);
        if (status >= 1) return status;
        const bool heap = heap_mode(st_);
        int32_t code = 0;
        if (st_.NSCCON >= 1) {
            code = heap ? W_KSaddLRWNumbers_PTR(&st_.KSMODEL, st_.NSCCON, st_.SCCONH)
                        : W_KSaddLRWNumbers(&st_.KSMODEL, st_.NSCCON,
                                            static_cast<double*>(scalar_array(work_, st_, st_.SCCONH)));
            if (code != 0) return fail(code, "KSaddLRWNumbers");
        }
        // Fetched only after the row has been loaded, so no address from before the load is relied
        // on.
        int32_t* words = static_cast<int32_t*>(scalar_array(work_, st_, st_.SCINSH));
        // Relies on the swap in objective(): only the first position can hold the objective row,
        // and the positions after it are constraints.
        if (p == st_.COLMAPOFF + 1 && st_.OBJROW >= 1) {
            const int32_t sense = c == -2 ? 1 : -1;
            code = heap ? W_KSaddLRWobjective_PTR(&st_.KSMODEL, sense, st_.NSCINS, st_.SCINSH, &scratch_)
                        : W_KSaddLRWobjective(&st_.KSMODEL, sense, st_.NSCINS, words, &scratch_);
            if (code == LIBRARY_REFUSED_ROW) return refused(), SCAL_NOT_LINEAR;
            if (code != 0) return fail(code, "KSaddLRWobjective");
        } else {
            // Row type -1 becomes 'G' and 1 becomes 'L'; any other value is sent as an equality.
            const char type = c == -1 ? 'G' : c == 1 ? 'L' : 'E';
            code = heap ? W_KSaddLRWconstraint_PTR(&st_.KSMODEL, type, st_.NSCINS, st_.SCINSH, &scratch_)
                        : W_KSaddLRWconstraint(&st_.KSMODEL, type, st_.NSCINS, words, &scratch_);
            if (code == LIBRARY_REFUSED_ROW) return refused(), SCAL_NOT_LINEAR;
            if (code == 11 || code == 2019) {
                st_.ERRIA1 = r;
                return SCAL_TIME_ARGUMENT;
            }
            if (code != 0) return fail(code, "KSaddLRWconstraint");
        }
        // Keeps one huge row from holding its memory for the rest of the load: an array of 3500000
        // entries goes back to 1000000 before the next row.
        if (st_.MAXSCINS > TRIM_LIMIT) {
            if (st_.TRACELV >= 1) {
                const std::string line = ListLine()
                                             .text(" TRIM BACK MAX INS FROM: ")
                                             .integer(st_.MAXSCINS)
                                             .text(" TO: ")
                                             .integer(TRIM_LIMIT)
                                             .str();
                WRITE_LINE(st_, st_.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
                host().PRINTB();
            }
            int32_t cap = TRIM_LIMIT, s = 0;
            resize_scalar_array(work_, st_, BLKINT, cap, st_.SCINSH, s);
            // MAXSCINS changes only if the resize succeeded, so it keeps matching the array. A
            // failed trim does not fail the row.
            if (s == 0) st_.MAXSCINS = cap;
        }
        return 0;
    }
    void refused() { refused_row(work_, st_); }
};

}  // namespace

// The progress display and the scalar model are cleared whether or not the load succeeded; status
// carries the result of run().
void GENERATE_LP_ROWWISE(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    RowWiseLoad load(work, st);
    status = load.run();
    host().KSBREMV();
    RELEASE_SCALAR_MODEL(work, st);
}
