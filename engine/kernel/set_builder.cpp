// The derived-set builder: computes the members of a derived set the first
// time they are needed, after building every unbuilt set it depends on.
//
// Sets waiting to be built sit on a stack of 256 entries in a work-array
// block; the set on top is built once none of its parents is still unbuilt.
// The candidates of a set are the combinations of its parents' members,
// enumerated by a counter odometer (last parent fastest); a membership
// condition, when present, is evaluated once per candidate.
#include "engine/kernel/set_builder.h"

#include <algorithm>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/set_storage.h"

namespace {

constexpr int32_t kStackSize = 256;
constexpr int32_t kMaxParents = 48;

// Evaluator statuses with a meaning of their own here.
constexpr int32_t kEvalOutOfMemory = 7;
constexpr int32_t kEvalQuiet = 9;  // reported already: no further message

// Message for an evaluator status 1..18 (0: none but 43).
int32_t eval_status_message(int32_t k) {
    switch (k) {
        case 1: return ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR;
        case 2: return ERR_SUBSCRIPT_OUT_RANGE_ATTRIBUTE;
        case 3: return ERR_PREFIX_FUNCTION_EXPECTED_TEXT;
        case 4: return ERR_PREFIX_FUNCTION_EXPECTED_NUMERIC;
        case 5: return ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR;
        case 6: return ERR_TEXT_HANDLE_LIMIT_EXCEEDED;
        case 8: return ERR_STACK_OVERFLOW_EXPRESSION_TOO;
        case 10: return ERR_SUBSCRIPT_OUT_RANGE_SET;
        case 11: return ERR_UNABLE_FIND_SPECIFIED_INSTANCE;
        case 12: return ERR_VARIABLE_ROW_REFERENCE_ARGUMENT;
        case 13: return ERR_DUAL_VALUE_REQUESTED_BUT;
        case 14: return ERR_RANGE_VALUES_REQUESTED_ROW;
        case 15: return ERR_UNSUPPORTED_STRING_ARITHMETIC_OPERATION;
        case 16: return ERR_FORMAT_REQUIRES_TWO_ARGUMENTS;
        case 17: return ERR_NOT_ENOUGH_VIRTUAL_SYSTEM;
        case 18: return ERR_IMPROPER_IN_FUNCTION;
        case 19: return ERR_COMMAND_NOT_SUPPORTED;  // a function not built yet
        default: return -1;
    }
}

class Builder {
public:
    Builder(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    ~Builder() { RLSBLK(st_, stack_); }

    // Builds s and the unbuilt sets below it; false after a failure (reported).
    bool run(int32_t s) {
        int32_t count = kStackSize, rc = 0;
        SETBLK(BLKINT, count, work_, st_, stack_, rc);
        if (rc != 0) return out_of_memory(s);
        int32_t depth = 0;
        if (!push(depth, s)) return false;
        while (depth > 0) {
            const int32_t x = get_int(work_, st_, stack_, depth);
            bool pushed = false;
            const int32_t first = get_int(work_, st_, st_.SETDEPBEGH, x);
            const int32_t end = get_int(work_, st_, st_.SETDEPBEGH, x + 1);
            for (int32_t k = first; k < end; ++k) {
                const int32_t y = get_int(work_, st_, st_.SETDEPH, k);
                if (get_int(work_, st_, st_.SETI5H, y) < 1) {
                    if (!push(depth, y, x)) return false;
                    pushed = true;
                }
            }
            if (pushed) continue;  // the last parent pushed comes first
            --depth;
            if (!build(x)) return false;
        }
        return true;
    }

private:
    bool push(int32_t& depth, int32_t set, int32_t waiting = 0) {
        if (depth >= kStackSize) {
            ERRMSH(work_, st_, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
            st_.ERRIA2 = waiting;
            ERRMSH(work_, st_, ERR_EXECUTOR_ERROR_SET_CONDITION);
            return false;
        }
        put_int(work_, st_, stack_, ++depth, set);
        return true;
    }

    bool out_of_memory(int32_t x) {
        // No place of the input belongs to a set built on first use: the
        // messages show none (a position left from earlier work would show a
        // line of no text, or another statement).
        st_.ERRIA1 = 0;
        ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        st_.ERRIA2 = x;
        ERRMSH(work_, st_, ERR_OUT_MEMORY_ALLOCATING_SET);
        return false;
    }

    bool fail(int32_t x, int32_t code) {
        st_.ERRIA2 = x;
        ERRMSH(work_, st_, code);
        return false;
    }

    // The final mark is read without the building lock (the executor's fast
    // path), so it is published after the members and variables it stands for.
    void mark_final(int32_t x) { STORE_INT_ELEMENT_RELEASE(block_addr(work_, st_, st_.SETI5H), x, 1); }

    // Members (when it has none yet), variables and the final mark of x.
    bool build(int32_t x) {
        if (get_int(work_, st_, st_.SETCARDH, x) < 1) {
            if (host().WINDOZ != nullptr) host().WINDOZ();
            const int32_t n = get_int(work_, st_, st_.SETIXBEGH, x + 1) - get_int(work_, st_, st_.SETIXBEGH, x);
            if (n < 1) {  // a primitive set without members
                mark_final(x);
                return true;
            }
            if (!members(x, n)) return false;
        }
        if (!variables(x)) return false;
        mark_final(x);
        return true;
    }

    bool members(int32_t x, int32_t n) {
        const int32_t first = get_int(work_, st_, st_.SETDEPBEGH, x);
        const int32_t np = get_int(work_, st_, st_.SETDEPBEGH, x + 1) - first;
        if (np < 1 || np > kMaxParents || n > MAX_SET_DIMENSION) {
            // No parents to enumerate, or more than a tuple can hold.
            ERRMSH(work_, st_, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
            return fail(x, ERR_EXECUTOR_ERROR_SET_CONDITION);
        }
        int32_t parent[kMaxParents], card[kMaxParents], dim[kMaxParents], counter[kMaxParents];
        bool dense = true, empty = false;
        int32_t width = 0;
        for (int32_t p = 0; p < np; ++p) {
            const int32_t y = get_int(work_, st_, st_.SETDEPH, first + p);
            parent[p] = y;
            card[p] = get_int(work_, st_, st_.SETCARDH, y);
            dim[p] = SET_DIMENSION(work_, st_, y);
            width += dim[p];
            counter[p] = 1;
            if (get_int(work_, st_, st_.SETI4H, y) >= 0) dense = false;
            if (card[p] == 0) empty = true;
        }
        put_int(work_, st_, st_.SETI4H, x, dense ? -1 : 0);
        if (empty) return true;
        if (width != n) {
            // The parents do not add up to the set's index positions.
            ERRMSH(work_, st_, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
            return fail(x, ERR_EXECUTOR_ERROR_SET_CONDITION);
        }

        const int32_t cond_first = st_.SETCONDBEGH > 0 ? get_int(work_, st_, st_.SETCONDBEGH, x) : 0;
        const int32_t cond_end = st_.SETCONDBEGH > 0 ? get_int(work_, st_, st_.SETCONDBEGH, x + 1) : 0;
        const bool condition = cond_end > cond_first && st_.SETCONDH > 0;
        // Every combination of primitive parents' members, with no condition
        // to test: written in one pass.
        const bool product = !condition && dense && np == n && std::all_of(parent, parent + np, [&](int32_t y) {
                                 return is_true(IS_PRIMITIVE_SET(work_, st_, y));
                             });
        int32_t count = 0;
        if (product) {
            int32_t rc = 0;
            SET_APPEND_PRODUCT(work_, st_, x, card, np, rc);
            if (rc != SET_ADD_OK) return out_of_memory(x);
            count = get_int(work_, st_, st_.SETCARDH, x);
        }
        int32_t tuple[MAX_SET_DIMENSION];
        while (!product) {
            // Candidate: primitive parents give their counter, derived ones
            // the tuple of their member.
            int32_t at = 0;
            for (int32_t p = 0; p < np; ++p) {
                if (is_true(IS_PRIMITIVE_SET(work_, st_, parent[p]))) {
                    tuple[at++] = counter[p];
                } else {
                    int32_t d = 0;
                    MEMBER_INDEX_TUPLE(work_, st_, parent[p], counter[p], d, tuple + at);
                    at += dim[p];
                }
            }

            bool accept = true;
            if (condition) {
                int32_t stop = 0, status = 0;
                double aux = 0.0, value = 0.0;
                const int32_t* code = block_addr(work_, st_, st_.SETCONDH);
                const int32_t variable = engine_hooks().evaluate_expression(
                    work_, st_, code, cond_first, cond_end - 1, nullptr, 0, tuple, stop, LFALSE, status, aux, value);
                engine_hooks().refresh_status_window(st_);
                const int32_t interrupt = CHECK_INTERRUPT(st_);
                if (status == kEvalOutOfMemory) return out_of_memory(x);
                if (status == kEvalQuiet) return false;
                if (status >= 1) {
                    const int32_t message = eval_status_message(status);
                    if (message >= 0) ERRMSH(work_, st_, message);
                    return fail(x, ERR_EXECUTOR_ERROR_SET_CONDITION);
                }
                if (is_true(variable)) return fail(x, ERR_EXPLICIT_VARIABLE_SET_CONDITION);
                if (interrupt == INTERRUPT_TIME_LIMIT) return fail(x, ERR_TIME_LIMIT_EXCEEDED);
                if (interrupt != INTERRUPT_NONE) return fail(x, ERR_USER_INTERRUPT);
                if (value == 0.0) {
                    accept = false;
                    put_int(work_, st_, st_.SETI4H, x, 0);
                }
            }
            if (accept) {
                ++count;
                int32_t rc = 0;
                if (!condition && get_int(work_, st_, st_.SETI4H, x) < 0)
                    SET_APPEND_MEMBER(work_, st_, x, tuple, rc);
                else
                    SET_HASH_ADD_MEMBER(work_, st_, x, tuple, rc);
                if (rc != SET_ADD_OK) return out_of_memory(x);
            }

            // Next combination, last parent fastest.
            int32_t p = np - 1;
            while (p >= 0 && counter[p] >= card[p]) counter[p--] = 1;
            if (p < 0) break;
            ++counter[p];
        }

        put_int(work_, st_, st_.SETCARDH, x, count);
        put_int(work_, st_, st_.SETELEMH, x, 0);
        if (get_int(work_, st_, st_.SETI4H, x) < 0) {
            // Dense: read by mixed radix only; keep just a trimmed tuple block.
            put_int(work_, st_, st_.SETCAPH, x, count);
            BLOCK_HANDLE tuples = get_int(work_, st_, st_.SETTUPH, x);
            int32_t words = count * n, rc = 0;
            if (tuples > 0) SETBLK(BLKINT, words, work_, st_, tuples, rc);
            put_int(work_, st_, st_.SETTUPH, x, tuples);
            for (BLOCK_HANDLE table : {st_.SETBKTH, st_.SETLATEVARH}) {
                BLOCK_HANDLE h = get_int(work_, st_, table, x);
                RLSBLK(st_, h);
                put_int(work_, st_, table, x, 0);
            }
            put_int(work_, st_, st_.SETBKTSZH, x, 0);
            put_int(work_, st_, st_.SETLATECAPH, x, 0);
        }
        return true;
    }

    // Lays out the attribute variables of x below those of the sets before it.
    bool variables(int32_t x) {
        if (get_int(work_, st_, st_.SETVARH, x) >= 1) return true;
        const int32_t na = st_.SETATTRH > 0
                               ? get_int(work_, st_, st_.SETATTRH, x + 1) - get_int(work_, st_, st_.SETATTRH, x)
                               : 0;
        const int64_t nv = static_cast<int64_t>(na) * get_int(work_, st_, st_.SETCARDH, x);
        const int64_t need = static_cast<int64_t>(st_.NSCLVARS) + st_.NVECVARS + nv;
        if (nv > INTBIG || need > INTBIG) return out_of_memory(x);
        if (need > st_.MAXVARS) {
            put_int(work_, st_, st_.SETVARH, x, 0);
            int32_t rc = 0;
            GROW_VAR_ARRAYS(work_, st_, VAR_ARRAY_GROWTH(st_, need), rc);
            if (rc != 0 || need > st_.MAXVARS) return out_of_memory(x);
        }
        st_.NVECVARS += static_cast<int32_t>(nv);
        st_.NVARS = st_.NSCLVARS + st_.NVECVARS;
        put_int(work_, st_, st_.SETVARH, x, st_.MAXVARS - st_.NVECVARS + 1);
        return true;
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    BLOCK_HANDLE stack_ = 0;
};

// Member counts known before building, for reserving the variables of sets
// about to be built in one step.
class Forecast {
public:
    Forecast(WORKWORD* work, const PRXTYPE& st)
        : work_(work),
          st_(st),
          card_(static_cast<size_t>(st.NSETS) + 1, kUnseen),
          counted_(static_cast<size_t>(st.NSETS) + 1, false) {}

    // The variables that building x lays out, with those of the unbuilt sets
    // it depends on, each set counted once; the unknown counts add nothing.
    int64_t variables(int32_t x) {
        if (x < 1 || x > st_.NSETS || built(x) || counted_[x]) return 0;
        counted_[x] = true;
        int64_t total = 0;
        const int32_t first = get_int(work_, st_, st_.SETDEPBEGH, x);
        const int32_t end = get_int(work_, st_, st_.SETDEPBEGH, x + 1);
        for (int32_t k = first; k < end; ++k) total += variables(get_int(work_, st_, st_.SETDEPH, k));
        const int64_t n = members(x);
        if (n > 0 && get_int(work_, st_, st_.SETVARH, x) < 1) {
            const int32_t na = st_.SETATTRH > 0
                                   ? get_int(work_, st_, st_.SETATTRH, x + 1) - get_int(work_, st_, st_.SETATTRH, x)
                                   : 0;
            total += na * n;
        }
        return std::min<int64_t>(total, INTBIG);
    }

private:
    static constexpr int64_t kUnseen = -2;
    static constexpr int64_t kUnknown = -1;

    bool built(int32_t x) const { return get_int(work_, st_, st_.SETI5H, x) >= 1; }

    // Members of x once built: those it has, else all combinations of its
    // parents' when no condition selects among them; kUnknown otherwise.
    int64_t members(int32_t x) {
        int64_t& c = card_[x];
        if (c != kUnseen) return c;
        c = kUnknown;
        const int32_t has = get_int(work_, st_, st_.SETCARDH, x);
        const int32_t n = get_int(work_, st_, st_.SETIXBEGH, x + 1) - get_int(work_, st_, st_.SETIXBEGH, x);
        if (has >= 1 || built(x) || n < 1) return c = has;
        const bool condition = st_.SETCONDBEGH > 0 && st_.SETCONDH > 0 &&
                               get_int(work_, st_, st_.SETCONDBEGH, x + 1) > get_int(work_, st_, st_.SETCONDBEGH, x);
        if (condition) return c;
        const int32_t first = get_int(work_, st_, st_.SETDEPBEGH, x);
        const int32_t end = get_int(work_, st_, st_.SETDEPBEGH, x + 1);
        if (end <= first) return c;
        int64_t product = 1;
        for (int32_t k = first; k < end; ++k) {
            const int64_t m = members(get_int(work_, st_, st_.SETDEPH, k));
            if (m < 0) return c;
            product = std::min<int64_t>(product * m, INTBIG);
        }
        return c = product;
    }

    WORKWORD* work_;
    const PRXTYPE& st_;
    std::vector<int64_t> card_;
    std::vector<bool> counted_;
};

}  // namespace

void BUILD_SET(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    if (get_int(work, st, st.SETI5H, s) >= 1) {
        status = 0;
        return;
    }
    Builder builder(work, st);
    status = builder.run(s) ? 0 : 1;
}

void BUILD_PARENT_SETS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    status = 0;
    const int32_t first = get_int(work, st, st.SETDEPBEGH, s);
    const int32_t end = get_int(work, st, st.SETDEPBEGH, s + 1);
    for (int32_t k = first; k < end; ++k) {
        const int32_t parent = get_int(work, st, st.SETDEPH, k);
        int32_t rc = 0;
        BUILD_SET(work, st, parent, rc);
        if (rc > 0) {
            st.ERRIA2 = parent;
            status = 1;
            return;
        }
    }
}

void RESERVE_SET_VARIABLES(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& sets) {
    if (st.NSETS < 1 || st.SETDEPBEGH <= 0) return;
    Forecast forecast(work, st);
    int64_t need = int64_t(st.NSCLVARS) + st.NVECVARS;
    for (int32_t s : sets) need += forecast.variables(s);
    if (need <= st.MAXVARS || need > INTBIG) return;
    // Only a reservation: when it fails, each set grows the arrays itself
    // (or reports the shortage) as it is built.
    int32_t status = 0;
    GROW_VAR_ARRAYS(work, st, static_cast<int32_t>(need - st.MAXVARS), status);
    if (status != 0 && st.MAXVARS > 0) SET_VAR_ARRAYS(work, st, st.MAXVARS, status);  // give back the rest
}
