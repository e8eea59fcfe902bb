// The reduction's temporaries (equality starts and counts, the assignment,
// the pair graph and the orderings) are process-heap vectors private to one
// run; only the generated model's own blocks live in the work array.
#include "engine/generator/fixed_reduction.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/generator/block_ordering.h"
#include "engine/generator/generator_support.h"
#include "engine/generator/transversal.h"
#include "engine/generator/variable_indicators.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"

// Codes outside 1 to 4 give 0 as well, so a caller can write "if status, return it" straight after
// a poll and go on otherwise.
int32_t INTERRUPT_TO_ANALYZER_STATUS(int32_t code) {
    switch (code) {
    case 1:
    case 4:
        return 12;
    case 2:
        return 34;
    case 3:
        return 35;
    default:
        return 0;
    }
}

namespace {

using Vec = std::vector<int32_t>;

// One object serves one run. The steps hand their results on through model blocks: ROWI2H leads
// from position to row and ROWI3H back, COLMAPH from pair to variable and ROWMAPH from variable to
// pair. Later steps overwrite what earlier ones left there, so the order in run() must be kept.
// The evaluator is held by reference and has to outlive the object.
class Reduction {
public:
    Reduction(WORKWORD* work, PRXTYPE& st, int32_t pass, const RowEvaluation& evaluate)
        : work_(work), st_(st), pass_(pass), evaluate_(evaluate) {}

    int32_t run(int32_t& undecided);

private:
    int32_t I(BLOCK_HANDLE h, int32_t i) const { return gen::geti(work_, st_, h, i); }
    void set(BLOCK_HANDLE h, int32_t i, int32_t v) { gen::puti(work_, st_, h, i, v); }
    // Polls the interrupt; the analyzer status it means.
    int32_t poll() { return INTERRUPT_TO_ANALYZER_STATUS(CHECK_INTERRUPT(st_)); }
    // Both figures leave out the pairs fixed so far, so COLMAPOFF has to be raised before the
    // call.
    void status_window() {
        host().STATUPD(st_.APILINK, 1, st_.NVARS - st_.COLMAPOFF);
        host().STATUPD(st_.APILINK, 2, st_.NUMCON - st_.COLMAPOFF);
    }
    int32_t permute_rows();
    int32_t match(int32_t e, int32_t& m, int32_t& undecided);
    void build_graph(int32_t m, Vec& first, Vec& last, Vec& edges);
    int32_t walk_order(int32_t m, const Vec& order);
    int32_t solve();
    void trace_values();

    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t pass_;
    const RowEvaluation& evaluate_;
};

// Equalities first (singletons, then the others), then the other rows;
// returns the number of equalities.
int32_t Reduction::permute_rows() {
    if (st_.TRACELV >= 1) gen::trace(st_, "PERMUTING ROWS, SNG 1ST, EQ 2ND, THEN INEQS...");
    int32_t singles = 0, eqs = 0;
    // A counting sort in two sweeps: the first finds the group sizes, the second hands out
    // positions, keeping the row order within a group. Row lengths 2, 1, 0, 1 give singles 2 and
    // eqs 3, so rows 1 to 4 land at positions 3, 1, 4, 2. A length below 1 puts a row among the
    // others, which the matching does not look at.
    for (int32_t r = 1; r <= st_.NUMCON; ++r) {
        const int32_t n = I(st_.ROWNVARH, r);
        if (n == 1) ++singles;
        if (n >= 1) ++eqs;
    }
    int32_t next_single = 0, next_eq = singles, next_other = eqs;
    for (int32_t r = 1; r <= st_.NUMCON; ++r) {
        const int32_t n = I(st_.ROWNVARH, r);
        const int32_t p = n == 1 ? ++next_single : (n >= 2 ? ++next_eq : ++next_other);
        set(st_.ROWI2H, p, r);
        set(st_.ROWI3H, r, p);
    }
    return eqs;
}

// TRNREC over the e equalities; numbers the pairs in variable order.
int32_t Reduction::match(int32_t e, int32_t& m, int32_t& undecided) {
    Vec starts(e + 1), counts(e + 1), assigned(st_.NVARS + 1), parent(e + 1), cheap(e + 1),
        rest(e + 1), visited(st_.NVARS + 1);
    for (int32_t p = 1; p <= e; ++p) {
        const int32_t r = I(st_.ROWI2H, p);
        starts[p - 1] = I(st_.ROWVARBEGH, r);
        counts[p - 1] = I(st_.ROWNVARH, r);
    }
    int32_t indicator = 0;
    // The second indicator is tried only while the first has left the value at 0; a nonzero value
    // from either ends the run with status 14.
    if (st_.NPOSD >= 1) BUILD_POSD_INDICATOR(work_, st_, indicator);
    if (indicator == 0 && st_.NALLDIFF >= 1) BUILD_ALLDIFF_INDICATOR(work_, st_, indicator);
    if (indicator != 0) return 14;
    if (st_.TRACELV >= 1) gen::trace(st_, "CALL TRNREC TO ASSIGN VARS TO ROWS...");
    int32_t interrupted = 0;
    // A copy of the variable lists: the symbolic evaluator may allocate text
    // blocks, and blocks can move when others are allocated.
    Vec list(static_cast<size_t>(std::max(st_.NROWVARS, 1)));
    for (int32_t k = 1; k <= st_.NROWVARS; ++k) list[k - 1] = I(st_.ROWVARH, k);
    TRNREC(work_, st_, st_.NVARS, e, list.data(), st_.NROWVARS,
           starts.data(), counts.data(), assigned.data(), m, parent.data(), cheap.data(),
           visited.data(), rest.data(), undecided, interrupted);
    if (const int32_t s = poll()) return s;
    if (m < 1) return 0;
    if (st_.TRACELV >= 1) {
        gen::trace(st_, ListLine().text("NO. OF VARS ASSIGNED IN TRNREC:").integer(m));
        gen::trace_blank(st_);
        gen::trace(st_, "TRNREC ASSIGNMENTS:");
    }
    // The new row order is collected here first, because ROWI2H is still being read by old
    // position while the pairs are numbered. With ROWI2H 5, 2, 7 and assigned 3, 0, 1, pair 1 is
    // variable 1 with row 7 and pair 2 is variable 3 with row 5.
    Vec rows(m + 1);
    int32_t p = 0;
    for (int32_t v = 1; v <= st_.NVARS; ++v) {
        if (assigned[v - 1] < 1) continue;
        ++p;
        rows[p] = I(st_.ROWI2H, assigned[v - 1]);
        set(st_.COLMAPH, p, v);
        set(st_.ROWMAPH, v, p);
        if (st_.TRACELV >= 1) {
            // The row name gets the line width less the 20 places given to the variable name, but
            // at least one place.
            const int32_t width = std::max(1, st_.LINLEN - 20);
            gen::trace(st_, "    VARIABLE: " + gen::variable_name(work_, st_, v, 20) +
                                " ASSIGNED TO ROW: " + gen::row_name(work_, st_, rows[p], width));
        }
    }
    for (int32_t q = 1; q <= m; ++q) {
        set(st_.ROWI2H, q, rows[q]);
        set(st_.ROWI3H, rows[q], q);
    }
    return 0;
}

// Node p's edges: the pairs of the assigned variables its row holds.
void Reduction::build_graph(int32_t m, Vec& first, Vec& last, Vec& edges) {
    // first and last are 1-based, inclusive positions in edges. If pair 1 adds two edges and pair
    // 2 adds one, first is 1, 3 and last is 2, 3; a pair without edges would have last one below
    // first.
    for (int32_t p = 1; p <= m; ++p) {
        const int32_t r = I(st_.ROWI2H, p);
        first[p - 1] = static_cast<int32_t>(edges.size()) + 1;
        // The end of the list is taken from the next row's start, so ROWVARBEGH needs a valid
        // entry behind the last row too.
        for (int32_t k = I(st_.ROWVARBEGH, r); k < I(st_.ROWVARBEGH, r + 1); ++k) {
            const int32_t pair = I(st_.ROWMAPH, I(st_.ROWVARH, k));
            if (pair != 0) edges.push_back(pair);
        }
        last[p - 1] = static_cast<int32_t>(edges.size());
    }
}

// Keeps the pairs whose row has no other open variable once the pairs before
// it are fixed; the others go to the end of the row positions.
int32_t Reduction::walk_order(int32_t m, const Vec& order) {
    // ROWMAPH changes its meaning here: the pair numbers, already used up by build_graph, give way
    // to a flag that is 1 once a variable is fixed.
    for (int32_t v = 1; v <= st_.NVARS; ++v) set(st_.ROWMAPH, v, 0);
    Vec fixed_rows(m + 1), fixed_vars(m + 1);
    // Rows fill fixed_rows from both ends: solvable ones from the front, counted by COLMAPOFF,
    // blocked ones from m downward. Every pair takes one place, so the ends cannot collide. If the
    // first and third of three pairs are kept and the second is blocked, the rows end in the order
    // first, third, second.
    int32_t b = m;
    for (int32_t i = 1; i <= m; ++i) {
        const int32_t p = order[i - 1];
        const int32_t v = I(st_.COLMAPH, p);
        const int32_t r = I(st_.ROWI2H, p);
        bool blocked = false;
        const int32_t begin = I(st_.ROWVARBEGH, r);
        for (int32_t k = begin; k < begin + I(st_.ROWNVARH, r); ++k) {
            const int32_t c = I(st_.ROWVARH, k);
            // A row over x and y that is to give y passes only if an earlier pair fixed x. The
            // variable of a blocked pair stays open and therefore blocks later rows that hold it.
            if (c != v && I(st_.ROWMAPH, c) == 0) {
                blocked = true;
                break;
            }
        }
        if (blocked) {
            fixed_rows[b--] = r;
            continue;
        }
        ++st_.COLMAPOFF;
        status_window();
        if (const int32_t s = poll()) return s;
        fixed_rows[st_.COLMAPOFF] = r;
        fixed_vars[st_.COLMAPOFF] = v;
        set(st_.ROWMAPH, v, 1);
    }
    // The maps are rewritten only now because the loop above reads COLMAPH and ROWI2H in the order
    // of the pairs. The flags become solving positions, and variables that were not fixed keep 0.
    for (int32_t p = 1; p <= st_.COLMAPOFF; ++p) {
        set(st_.COLMAPH, p, fixed_vars[p]);
        set(st_.ROWMAPH, fixed_vars[p], p);
    }
    for (int32_t p = 1; p <= m; ++p) set(st_.ROWI2H, p, fixed_rows[p]);
    host().STATUPD(st_.APILINK, -1, st_.NVARS - st_.COLMAPOFF);
    host().STATUPD(st_.APILINK, -2, st_.NUMCON - st_.COLMAPOFF);
    return poll();
}

void Reduction::trace_values() {
    gen::trace_blank(st_);
    gen::trace(st_, " VARIABLE VALUES:");
    for (int32_t v = 1; v <= st_.NVARS; ++v) {
        const int32_t stat = I(st_.VARSTATH, v);
        const char flag = stat == VAR_FIXED ? 'F' : (stat > VAR_FIXED ? 'P' : ' ');
        FmtLine line;
        line.X(4).text(std::string(1, flag)).I(v, 7).text(".").X(3).A(gen::variable_name(work_, st_, v, 20), 20);
        line.X(3).G(gen::getd(work_, st_, st_.VARVALH, v), 20, 12).I(I(st_.VARSETH, v), 20);
        gen::trace(st_, line);
    }
}

int32_t Reduction::solve() {
    // Room for a row and a variable per pair covers the worst case, in which no root is unique.
    if (!gen::size_block(work_, st_, BLKINT, 2 * st_.COLMAPOFF, st_.ROOTPAIRH)) {
        st_.ERRIA1 = 5;
        return 1;
    }
    st_.NNONUNIQUE = 0;
    const bool stochastic = st_.NSTAGES >= 0;
    // The solving order matters: the other variables of row j got their values in earlier turns.
    // VARSETH keeps the smaller of its old value and this pass.
    for (int32_t j = 1; j <= st_.COLMAPOFF; ++j) {
        const int32_t v = I(st_.COLMAPH, j);
        const int32_t r = I(st_.ROWI2H, j);
        int32_t ndom = 0, nosoln = 0;
        SECSLV_WITH(work_, st_, r, v, ndom, nosoln, evaluate_);
        // An interrupt ends the root search early: it is no verdict on the row.
        if (const int32_t s = poll()) return s;
        if (nosoln >= 1) {
            st_.ERRIA1 = r;
            st_.ERRIA2 = v;
            st_.ERRIA3 = ndom;
            return 39;
        }
        // A non-unique root is no failure here: the pair is recorded and the variable is fixed all
        // the same. The driver later reads the pairs and decides whether to start over.
        if (nosoln == -1) {
            ++st_.NNONUNIQUE;
            set(st_.ROOTPAIRH, 2 * st_.NNONUNIQUE - 1, r);
            set(st_.ROOTPAIRH, 2 * st_.NNONUNIQUE, v);
        }
        set(st_.VARSETH, v, std::min(I(st_.VARSETH, v), pass_));
        set(st_.VARSTATH, v, VAR_FIXED);
        if (stochastic) {
            if (st_.VARSTAGEH > 0) set(st_.VARSTAGEH, v, INTBIG);
            if (st_.VARRVH > 0) set(st_.VARRVH, v, 0);
        }
    }
    if (st_.TRACELV >= 1) trace_values();
    return 0;
}

int32_t Reduction::run(int32_t& undecided) {
    undecided = 0;
    // match() writes entries for assigned variables only, and build_graph() takes 0 as not
    // assigned, so old entries must go first.
    for (int32_t v = 1; v <= st_.NVARS; ++v) set(st_.ROWMAPH, v, 0);
    const int32_t e = permute_rows();
    int32_t m = 0;
    if (const int32_t s = match(e, m, undecided)) return s;
    if (m < 1) {
        st_.COLMAPOFF = 0;
        return 0;
    }
    if (const int32_t s = poll()) return s;
    Vec first(m), last(m), edges;
    edges.reserve(512);
    build_graph(m, first, last, edges);
    // walk_order() counts the kept pairs upward in this field and uses it as an index, so it has
    // to start at 0.
    st_.COLMAPOFF = 0;
    if (st_.TRACELV >= 1) gen::trace(st_, "CALLING TRIANGULARIZATION ROUTINES...");
    Vec order(m), pos(m), start(m), low(m), prev(m);
    int32_t nblocks = 0;
    const int32_t nedges = static_cast<int32_t>(edges.size());
    // Both ordering calls work on the same vectors, the second on what the first left in them.
    // Afterwards only order is read.
    ORDER_LINKS(m, nedges, first.data(), last.data(), edges.data(), order.data(), pos.data(),
                start.data(), low.data(), prev.data(), nblocks);
    if (const int32_t s = poll()) return s;
    STRUCTURE_BLOCK_ORDER(m, edges.data(), first.data(), nedges, last.data(), nblocks, order.data(),
                          start.data(), low.data(), prev.data(), pos.data());
    if (const int32_t s = poll()) return s;
    if (const int32_t s = walk_order(m, order)) return s;
    if (st_.TRACELV >= 2) {
        gen::trace_blank(st_);
        gen::trace(st_, FmtLine().text(" NO. OF FIXED VARS FOUND:").I(st_.COLMAPOFF, 6));
    }
    if (st_.COLMAPOFF >= 1) return solve();
    return 0;
}

}  // namespace

void REDUCE_FIXED_VARIABLES_WITH(WORKWORD* work, PRXTYPE& st, int32_t pass, int32_t& undecided,
                                 int32_t& status, const RowEvaluation& evaluate) {
    // The vectors report lack of memory by throwing; it becomes the same status 1 with ERRIA1 5
    // that solve() gives when its block cannot be sized.
    try {
        status = Reduction(work, st, pass, evaluate).run(undecided);
    } catch (const std::bad_alloc&) {
        st.ERRIA1 = 5;
        status = 1;
    }
}

void REDUCE_FIXED_VARIABLES(WORKWORD* work, PRXTYPE& st, int32_t pass, int32_t& undecided,
                            int32_t& status) {
    REDUCE_FIXED_VARIABLES_WITH(work, st, pass, undecided, status, EVALUATE_ROW);
}
