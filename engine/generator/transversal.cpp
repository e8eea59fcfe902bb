/*
 * Grows a matching of row positions to variables one row at a time. TRNREC resets the work arrays
 * and passes each position to Matcher::place, which first looks for a free variable and otherwise
 * searches a path through rows already matched; assign then records the new pair and moves the
 * rows on that path to other variables. Both searches accept a pair only through admissible, which
 * also asks IS_KEPT_VARIABLE, so the indicator blocks must be filled before the search starts.
 */
#include "engine/generator/transversal.h"

#include <algorithm>

#include "engine/generator/generator_support.h"
#include "engine/generator/symbolic_eval.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"

namespace {

bool marked(WORKWORD* work, PRXTYPE& st, int32_t count, BLOCK_HANDLE h, int32_t v) {
    return count > 0 && h > 0 && gen::getc(work, st, h, v) == 1;
}

// The linear-only test: SUBOUT 3, or SUBOUT 2 with the global solver or
// multistart in use.
bool linear_only(const PRXTYPE& st) {
    return st.SUBOUT == 3 || (st.SUBOUT == 2 && (st.GLOBAL >= 1 || st.MULTIS >= 2));
}

// Works directly on the caller's arrays and undecided flag. cheap and rest count down to a row's
// last entry: the next entry to look at is last(j) minus the count, and -1 means none is left.
// With start 5 and len 4, last is 8, so a count of 3 points to entry 5.
class Matcher {
public:
    Matcher(WORKWORD* work, PRXTYPE& st, const int32_t* list, const int32_t* start,
            const int32_t* len, int32_t* assigned, int32_t* parent, int32_t* cheap,
            int32_t* visited, int32_t* rest, int32_t& undecided)
        : work_(work), st_(st), list_(list), start_(start), len_(len), assigned_(assigned),
          parent_(parent), cheap_(cheap), visited_(visited), rest_(rest), undecided_(undecided),
          linear_(linear_only(st)) {}

    int32_t& assigned(int32_t v) { return assigned_[v - 1]; }
    int32_t& parent(int32_t j) { return parent_[j - 1]; }
    int32_t& cheap(int32_t j) { return cheap_[j - 1]; }
    int32_t& visited(int32_t v) { return visited_[v - 1]; }
    int32_t& rest(int32_t j) { return rest_[j - 1]; }
    int32_t len(int32_t j) const { return len_[j - 1]; }
    int32_t last(int32_t j) const { return start_[j - 1] + len_[j - 1] - 1; }
    int32_t entry(int32_t e) const { return list_[e - 1]; }

    bool admissible(int32_t j, int32_t v) {
        if (st_.NSTAGES >= 0 && st_.VARSTAGEH > 0 && gen::geti(work_, st_, st_.VARSTAGEH, v) < 0)
            return false;
        if (is_true(IS_KEPT_VARIABLE(work_, st_, v))) return false;
        if (!linear_) return true;
        int32_t row = gen::geti(work_, st_, st_.ROWI2H, j);
        int32_t result = 0;
        SYMBOLIC_EVAL(work_, st_, row, v, block_addr(work_, st_, st_.ILISTH), result);
        // An undecided pair is rejected like a failed one, but the flag stays set for the rest of
        // the search.
        if (result == 2) undecided_ = LTRUE;
        return result == 0 || result == 1;
    }

    // Places row position p; false when the search bound ran out.
    bool place(int32_t p, int32_t& nassigned);

private:
    void assign(int32_t j, int32_t e, int32_t p, int32_t& nassigned);

    WORKWORD* work_;
    PRXTYPE& st_;
    const int32_t *list_, *start_, *len_;
    int32_t *assigned_, *parent_, *cheap_, *visited_, *rest_;
    int32_t& undecided_;
    bool linear_;
};

// Gives entry e to row j, then walks the parent links so that each row on the path takes the
// variable it was left through. Only one variable is newly matched, hence the single increment.
void Matcher::assign(int32_t j, int32_t e, int32_t p, int32_t& nassigned) {
    assigned(entry(e)) = j;
    cheap(j) = last(j) - e - 1;
    ++nassigned;
    // Flip the augmenting path back to its root.
    for (int32_t t = 1; t <= p; ++t) {
        j = parent(j);
        if (j == -1) break;
        // rest already points past the entry taken, so this index steps back to it: start 5, len 4
        // and rest 1 give 5 + 4 - 1 - 2 = 6, the entry that had set rest to 8 - 6 - 1 = 1.
        assigned(entry(start_[j - 1] + len(j) - rest(j) - 2)) = j;
    }
}

bool Matcher::place(int32_t p, int32_t& nassigned) {
    int32_t j = p;
    parent(j) = -1;
    for (int32_t attempt = 1; attempt <= p; ++attempt) {
        // Look-ahead: an unassigned admissible variable of j not looked at yet.
        if (cheap(j) >= 0) {
            for (int32_t e = last(j) - cheap(j); e <= last(j); ++e) {
                const int32_t v = entry(e);
                if (assigned(v) == 0 && admissible(j, v)) {
                    assign(j, e, p, nassigned);
                    return true;
                }
            }
            // Assigned variables are never freed, only passed to another row, so later searches
            // need not repeat this look-ahead.
            cheap(j) = -1;
        }
        // Path search: move through an assigned variable to the row holding it.
        rest(j) = len(j) - 1;
        for (int32_t t = 1; t <= p; ++t) {
            bool moved = false;
            if (rest(j) >= 0) {
                for (int32_t e = last(j) - rest(j); e <= last(j); ++e) {
                    const int32_t v = entry(e);
                    if (visited(v) == p || !admissible(j, v)) continue;
                    // The root's position serves as the stamp, so marks from earlier roots lapse
                    // without clearing the array.
                    visited(v) = p;
                    const int32_t next = assigned(v);
                    rest(j) = last(j) - e - 1;
                    if (next == 0) {  // cannot happen in a consistent search; take it
                        assign(j, e, p, nassigned);
                        return true;
                    }
                    parent(next) = j;
                    j = next;
                    moved = true;
                    break;
                }
            }
            if (moved) break;
            // Dead end: go back to the parent, whose rest still points to the entry after the one
            // it was left through.
            rest(j) = -1;
            j = parent(j);
            if (j == -1) return true;  // p stays unassigned
        }
    }
    return false;
}

}  // namespace

int32_t IS_KEPT_VARIABLE(WORKWORD* work, PRXTYPE& st, int32_t v) {
    if (marked(work, st, st.NNOSUBVARS, st.NOSUBINDH, v)) return LTRUE;
    if (marked(work, st, st.NPOSD, st.POSDINDH, v)) return LTRUE;
    if (marked(work, st, st.NALLDIFF, st.ALLDIFFINDH, v)) return LTRUE;
    return LFALSE;
}

void TRNREC(WORKWORD* work, PRXTYPE& st, int32_t ncols, int32_t nrows, const int32_t* list,
            int32_t, const int32_t* start, const int32_t* len, int32_t* assigned,
            int32_t& nassigned, int32_t* parent, int32_t* cheap, int32_t* visited, int32_t* rest,
            int32_t& undecided, int32_t& interrupted) {
    undecided = LFALSE;
    for (int32_t j = 1; j <= nrows; ++j) cheap[j - 1] = len[j - 1] - 1;
    std::fill(visited, visited + std::max(ncols, 0), 0);
    std::fill(assigned, assigned + std::max(ncols, 0), 0);
    nassigned = 0;
    if (nrows < 1) return;
    const int32_t mx = std::min(ncols, nrows);
    Matcher m(work, st, list, start, len, assigned, parent, cheap, visited, rest, undecided);
    for (int32_t p = 1; p <= nrows; ++p) {
        host().WINDOZ();
        // Comparing with 0 also catches negative odd codes, for which % gives -1.
        if (CHECK_INTERRUPT(st) % 2 != 0) {
            interrupted = LTRUE;
            nassigned = 0;
            return;
        }
        if (!m.place(p, nassigned)) {
            if (st.TRACELV >= 1) {
                gen::trace(st, "TROUBLE FINDING TRANSVERSAL...EXITING...");
                host().PRINTB();
            }
            nassigned = 0;
            undecided = LFALSE;
            return;
        }
        // No more than min(ncols, nrows) pairs can exist, so the remaining rows need no search.
        if (nassigned >= mx) return;
    }
}
