// The @function family of both interpreters: elementary and probability
// functions, further mathematical functions, the distribution functions of
// the solver library's sampler, dates and times, set membership. Each
// handler takes its arguments off the value stack, checks their domain,
// computes with the numeric routines and leaves the result in the entry of
// its first argument.
#include <algorithm>
#include <cmath>

#include "engine/compiler/ilist.h"
#include "engine/executor/function_args.h"
#include "engine/executor/numeric_functions.h"
#include "engine/executor/operators.h"
#include "engine/executor/interpreter.h"

namespace function_args {

bool take_args(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t k, int32_t& pos, int32_t& status,
               bool misuse_text) {
    const int32_t at = f.IP;
    // A negative k is passed on unchanged so that has_operands refuses it, while k = 0 still
    // demands one entry, because the code below reads the entry at pos.
    if (!has_operands(f, k < 0 ? k : std::max(k, 1), status)) return false;
    // With top 7 and k 3, pos is 5 and the arguments are entries 5 to 7. Lowering top to 5 does
    // not erase entries 6 and 7, so the handlers go on reading them until something is pushed.
    pos = f.top - k + 1;
    f.top = pos;
    if (k <= 1) {
        if (is_text(f, pos)) {
            status = text_status(f);
            return false;
        }
        // A single argument already sits in the result entry, so its flag needs no merging; a
        // nonzero flag simply ends the instruction.
        return f.flag[pos] == 0;
    }
    if (f.evaluator) {
        // The evaluator looks for text before it looks at deferred errors, and the executor does
        // the reverse. A call holding both therefore gives a text error in the evaluator but keeps
        // the deferred error in the executor.
        if (any_text(f, pos, k)) {
            if (misuse_text) {
                // The flags are merged first so that pos carries the highest flag of all the
                // arguments when the error is raised on it.
                merge_flags(f, pos, k);
                set_message_int(st, f, 1, at);
                set_message_int(st, f, 3, at);
                status = raise_error(work, st, f, pos, EVAL_TEXT_MISUSE, true);
            } else {
                status = EVAL_TEXT_IN_ARITHMETIC;
            }
            return false;
        }
        if (merge_flags(f, pos, k)) {
            mark_undefined(f, pos);
            return false;
        }
        return true;
    }
    if (merge_flags(f, pos, k)) return false;
    if (any_text(f, pos, k)) {
        status = RUN_TEXT_IN_ARITHMETIC;
        return false;
    }
    return true;
}

int32_t domain_error_no_measure(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t at, int32_t pos,
                                bool definite) {
    // Both message slots must hold the opcode position before raise_error runs. Its return value
    // becomes the handler's status.
    set_message_int(st, f, 1, at);
    set_message_int(st, f, 3, at);
    return raise_error(work, st, f, pos, f.evaluator ? EVAL_UNDEFINED_ARITHMETIC : RUN_UNDEFINED_ARITHMETIC,
                       definite);
}

int32_t domain_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t at, int32_t pos, bool definite,
                     double measure) {
    // The measure is used only in the evaluator, so a branch that only the executor reaches may
    // pass 0.
    if (f.evaluator) set_message_real(st, f, 1, measure);
    return domain_error_no_measure(work, st, f, at, pos, definite);
}

}  // namespace function_args

using namespace function_args;

namespace {

// The handler of one function: at = the opcode position, pos = the first
// argument's entry (after take_args), status as in the dispatch protocol.
struct Call {
    WORKWORD* work;
    PRXTYPE& st;
    ExecFrame& f;
    int32_t at;
    int32_t pos = 0;
    // A reference to the dispatcher's own status, so a handler that sets it here needs no other
    // way to report an error.
    int32_t& status;

    // Reads above the lowered top, which is valid only until a push or a result overwrites the
    // entries.
    double arg(int32_t i) const { return f.value[pos + i]; }
    bool is_plain(int32_t i) const { return plain(f, pos + i); }
    // Takes k arguments; false when the instruction ends here.
    bool take(int32_t k, bool misuse_text = false) { return take_args(work, st, f, k, pos, status, misuse_text); }
    void result(int32_t k, double v) { store_result(work, st, f, pos, k, v); }
    void fail(bool definite, double measure) { status = domain_error(work, st, f, at, pos, definite, measure); }
    // The evaluator's auxiliary sum of slope hints.
    void add_hint(double hint) {
        if (f.evaluator) f.aux += hint;
    }
};

// ---- elementary functions with one argument ----------------------------------------

bool is_one_argument(int32_t opcode) {
    switch (opcode) {
        case OP_ABS: case OP_SIN: case OP_COS: case OP_TAN: case OP_ATAN: case OP_ASIN: case OP_ACOS:
        case OP_SINH: case OP_COSH: case OP_TANH: case OP_ASINH: case OP_NORMSDENS: case OP_LOG:
        case OP_LOG10: case OP_SQRT: case OP_EXP: case OP_ACOSH: case OP_ATANH: case OP_NORMSINV:
        case OP_PSN: case OP_PSL: case OP_LGM: case OP_SIGN: case OP_FLOOR: case OP_INT: case OP_RAND:
            return true;
        default: return false;
    }
}

bool one_argument(Call& c, int32_t opcode) {
    // Foreign opcodes must leave before take, which can set status or change the stack. The list
    // in is_one_argument and the cases below have to agree: an opcode listed there without a case
    // would have its argument taken and then be reported as not handled.
    if (!is_one_argument(opcode)) return false;
    // True here means that the opcode was recognised, although take ended it with an error or a
    // deferred one.
    if (!c.take(1)) return true;
    const double x = c.arg(0);
    // Only a plain value makes a domain error definite; with any other tag the error may be
    // deferred.
    const bool definite = c.is_plain(0);
    double v = 0.0;
    switch (opcode) {
        case OP_ABS: v = std::fabs(x); break;
        case OP_SIN: v = std::sin(x); break;
        case OP_COS: v = std::cos(x); break;
        case OP_TAN: v = std::tan(x); break;
        case OP_ATAN: v = std::atan(x); break;
        case OP_ASIN: v = std::asin(x); break;
        case OP_ACOS: v = std::acos(x); break;
        case OP_SINH: v = std::sinh(x); break;
        case OP_COSH: v = std::cosh(x); break;
        case OP_TANH: v = std::tanh(x); break;
        case OP_ASINH: v = std::asinh(x); break;
        case OP_NORMSDENS: v = STD_NORMAL_DENSITY(x); break;
        case OP_LOG:
        case OP_LOG10:
            // fail sets the status and the comma expression then returns true, as the opcode was
            // handled. The measure grows with the violation: x = 0 gives -1 and x = -2 gives -3.
            // Positive values below 1e-30 are refused too.
            if (x < 1e-30) return c.fail(definite, x - 1.0), true;
            v = opcode == OP_LOG ? std::log(x) : std::log10(x);
            break;
        case OP_SQRT:
            // Subtracting 1 keeps the measure well away from 0 even for a tiny violation; x = -4
            // gives -5.
            if (x < 0.0) return c.fail(definite, x - 1.0), true;
            v = std::sqrt(x);
            break;
        case OP_EXP:
            if (c.f.evaluator) {
                // The evaluator replaces extreme results with PINF or its reciprocal and never
                // fails here. The executor instead raises an error for a large x and returns 0 for
                // a very negative one.
                v = x >= c.st.BIGM ? c.st.PINF : x <= -c.st.BIGM ? 1.0 / c.st.PINF : std::exp(x);
            } else {
                if (x >= c.st.BIGM) return c.fail(definite, 0.0), true;
                v = x > -c.st.BIGM ? std::exp(x) : 0.0;
            }
            break;
        // The measure x - 1.1 is still negative at x = 1, where it gives -0.1, so the evaluator's
        // refusal of that point also has a nonzero measure.
        case OP_ACOSH:
            // The evaluator refuses 1 as well.
            if (x < 1.0 || (c.f.evaluator && x <= 1.0)) return c.fail(definite, x - 1.1), true;
            v = std::acosh(x);
            break;
        case OP_ATANH:
            if (std::fabs(x) >= 1.0) return c.fail(definite, -std::fabs(x)), true;
            v = std::atanh(x);
            break;
        case OP_NORMSINV:
            // The measure is the negated distance from 0.5, so both sides are treated alike: x =
            // 1.2 and x = -0.2 each give -0.7. The end points 0 and 1 pass on to the routine.
            if (x < 0.0 || x > 1.0) return c.fail(definite, x < 0.0 ? x - 0.5 : 0.5 - x), true;
            v = STD_NORMAL_INVERSE(x);
            break;
        case OP_PSN: {
            double hint = 0.0;
            NORMAL_CDF(x, v, hint);
            c.add_hint(hint);
            break;
        }
        case OP_PSL: {
            double phi = 0.0, hint = 0.0;
            // The loss is computed from the distribution value phi, so NORMAL_CDF must run first.
            // Its hint belongs to phi and is not added to aux.
            NORMAL_CDF(x, phi, hint);
            v = NORMAL_LINEAR_LOSS(x, phi);
            break;
        }
        case OP_LGM: {
            double excess = 0.0;
            LOG_GAMMA(x, v, excess);
            // The evaluator refuses any nonzero excess, negative ones included, while the executor
            // refuses only 1e-30 and above.
            const bool invalid = c.f.evaluator ? excess != 0.0 : excess >= 1e-30;
            if (invalid) return c.fail(definite, -std::fabs(excess) - 1.0), true;
            break;
        }
        case OP_SIGN:
            v = x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
            // The result is constant on either side of 0, so x itself is given as the hint and
            // still shows how far away the change of sign lies.
            c.add_hint(x);
            break;
        case OP_FLOOR:
        case OP_INT:
            SPLIT_INT_FRAC(x, v);
            if (opcode == OP_INT && x < 0.0) v -= 1.0;
            break;
        case OP_RAND: {
            double seed = x;
            RAND_UNIFORM(seed, v);
            break;
        }
        default: return false;
    }
    c.result(1, v);
    return true;
}

// ---- probability and queueing functions ----------------------------------------------

// Result r of a probability routine: invalid at or below -1e-30, or below 0
// (strict) for @PBN and @PFS; the evaluator stores -(|r| + 1).
void probability_result(Call& c, int32_t k, double r, double hint, bool strict) {
    const bool invalid = strict ? r < 0.0 : r <= -1e-30;
    if (invalid) {
        // The error is definite only if all k arguments are plain values; one that is not leaves
        // it open to deferral.
        bool definite = true;
        for (int32_t i = 0; i < k; ++i) definite = definite && c.is_plain(i);
        c.fail(definite, -std::fabs(r) - 1.0);
        return;
    }
    c.add_hint(hint);
    c.result(k, r);
}

bool probability(Call& c, int32_t opcode) {
    double r = 0.0, hint = 0.0;
    switch (opcode) {
        case OP_PBN:   // p, n, x
            if (!c.take(3)) return true;
            // The stack holds p, n, x, but the routine takes n before p.
            BINOMIAL_CDF(c.arg(1), c.arg(0), c.arg(2), r, hint);
            probability_result(c, 3, r, hint, true);
            return true;
        case OP_PEL:
        case OP_PEB:   // arrival, servers
            if (!c.take(2)) return true;
            if (opcode == OP_PEL) {
                ERLANG_LOSS(c.arg(0), c.arg(1), r, hint);
            } else {
                ERLANG_BUSY(c.arg(0), c.arg(1), r, hint);
            }
            probability_result(c, 2, r, hint, false);
            return true;
        case OP_PPS:
        case OP_PPL: {   // arrival, x
            if (!c.take(2)) return true;
            double cdf = 0.0, loss = 0.0;
            // One call yields both the distribution value and the loss, and the opcode selects
            // which of them becomes the result.
            POISSON_CDF_LOSS(c.arg(0), c.arg(1), cdf, loss, hint);
            probability_result(c, 2, opcode == OP_PPS ? cdf : loss, hint, false);
            return true;
        }
        case OP_PFS:   // arrival, servers, customers
            if (!c.take(3)) return true;
            // The stack order is arrival, servers, customers, but the routine takes the arrival
            // argument last.
            FINITE_SOURCE_QUEUE(c.arg(1), c.arg(2), c.arg(0), r, hint);
            probability_result(c, 3, r, hint, true);
            return true;
        case OP_PHG:   // population, good, sample, x
            if (!c.take(4)) return true;
            HYPERGEOMETRIC_CDF(c.arg(0), c.arg(1), c.arg(2), c.arg(3), r, hint);
            probability_result(c, 4, r, hint, false);
            return true;
        default: return false;
    }
}

// @PTD(df, x), @PCX(df, x), @PFD(df1, df2, x) in the executor: the engine's
// own series. The evaluator runs them as @PSTUTCDF, @PCHISCDF and @PFDSTCDF.
bool classic_distributions(Call& c, int32_t opcode) {
    const int32_t k = opcode == OP_PFD ? 3 : 2;
    if (!c.take(k)) return true;
    double r = 0.0, hint = 0.0;
    // T_DIST_CDF takes x before the degrees of freedom, the reverse of the stack order; the other
    // two calls follow the stack.
    if (opcode == OP_PTD) T_DIST_CDF(c.arg(1), c.arg(0), r, hint);
    if (opcode == OP_PCX) CHI_SQUARE_CDF(c.arg(0), c.arg(1), r, hint);
    if (opcode == OP_PFD) F_DIST_CDF(c.arg(0), c.arg(1), c.arg(2), r, hint);
    if (r <= -1e-30) {
        bool definite = true;
        // The loop stops before the last argument, x, so the degrees of freedom alone decide
        // whether the error is definite: one value for @PTD and @PCX, two for @PFD.
        for (int32_t i = 0; i < k - 1; ++i) definite = definite && c.is_plain(i);
        c.fail(definite, r - 1.0);
        return true;
    }
    c.result(k, r);
    return true;
}

// ---- functions of two or more arguments ----------------------------------------------

bool several_arguments(Call& c, int32_t opcode) {
    switch (opcode) {
        case OP_FPA:
        case OP_FPL: {   // rate I, periods N
            if (!c.take(2)) return true;
            const double i = c.arg(0), n = c.arg(1);
            if (n < 0.0 || i < 0.0) {
                // A violation is definite when the offending argument is itself a plain value; the
                // other argument's tag does not matter.
                const bool definite = (n < 0.0 && c.is_plain(1)) || (i < 0.0 && c.is_plain(0));
                c.fail(definite, -(std::fabs(n - 0.1) + std::fabs(i - 0.1)));
                return true;
            }
            double v = std::pow(1.0 + i, -n);
            // At rate 0 the quotient would be 0 / 0, so its limit n is used. With i = 0.1 and n =
            // 2, v is about 0.8264 and @FPA gives about 1.7355, while @FPL returns v itself.
            if (opcode == OP_FPA) v = i == 0.0 ? n : (1.0 - v) / i;
            c.result(2, v);
            return true;
        }
        case OP_WRAP: {   // index, size
            if (!c.take(2)) return true;
            const double size = c.arg(1);
            if (size < 1e-30) return c.fail(c.is_plain(1), size - 1.0), true;
            double r = std::fmod(c.arg(0) - 1.0, size) + 1.0;
            // std::fmod keeps the sign of its first argument, so an index below 1 can come out
            // below 1 and needs one more size. With size 5, index 7 gives 2 directly, while index
            // 0 first gives 0 and then 5.
            if (r < 1.0) r += size;
            c.result(2, r);
            return true;
        }
        case OP_MOD: {
            // The second argument of take makes the evaluator raise a text operand as
            // EVAL_TEXT_MISUSE through raise_error instead of returning the plain text status.
            if (!c.take(2, true)) return true;
            const double xd = c.arg(1);
            // Only the divisor can break the domain, so its tag alone settles definiteness. The
            // measure stays near -1, never 0, for a divisor this close to 0.
            if (std::fabs(xd) < 1e-30) return c.fail(c.is_plain(1), -std::fabs(xd - 1.0)), true;
            double r = 0.0;
            FLOOR_MOD(c.arg(0), xd, r);
            c.result(2, r);
            return true;
        }
        case OP_ROUND:
        case OP_ROUNDUP:
        case OP_ROUNDDOWN: {
            if (!c.take(2)) return true;
            const double x = c.arg(0), ndig = c.arg(1);
            const double v = opcode == OP_ROUND     ? ROUND_DIGITS(x, ndig)
                             : opcode == OP_ROUNDUP ? ROUNDUP_DIGITS(x, ndig)
                                                    : ROUNDDOWN_DIGITS(x, ndig);
            c.result(2, v);
            return true;
        }
        case OP_ATAN2: {   // x (abscissa), y (ordinate)
            if (!c.take(2)) return true;
            const double x = c.arg(0), y = c.arg(1);
            if (x == 0.0 && y == 0.0) {
                c.fail(c.is_plain(0) || c.is_plain(1), -(std::fabs(x - 1.0) + std::fabs(y - 1.0)));
                return true;
            }
            // std::atan2 takes the ordinate first, whereas the stack holds the abscissa first.
            c.result(2, std::atan2(y, x));
            return true;
        }
        case OP_LOGB: {   // x, base
            if (!c.take(2)) return true;
            const double x = c.arg(0), b = c.arg(1);
            // Base 1 is refused along with bases of 0 or less, because its logarithm is 0 and
            // would be the divisor below.
            const bool bad_base = b <= 0.0 || b == 1.0;
            const bool bad_x = x <= 0.0;
            if (bad_base || bad_x) {
                const bool definite = (bad_base && c.is_plain(1)) || (bad_x && c.is_plain(0));
                double measure = std::min(x, 0.0) + std::min(b, 0.0);
                // Base 1 adds nothing to the sum above, so 1 is subtracted to show the violation:
                // x = -2 with b = 1 gives -3.
                if (b == 1.0) measure -= 1.0;
                c.fail(definite, measure);
                return true;
            }
            c.result(2, std::log(x) / std::log(b));
            return true;
        }
        default: return false;
    }
}

// ---- inverse distributions --------------------------------------------------------------

bool inverse_distributions(Call& c, int32_t opcode) {
    int32_t routine_status = 0;
    switch (opcode) {
        case OP_NORMINV: {   // p, mean, sd
            if (!c.take(3)) return true;
            const double p = c.arg(0), sd = c.arg(2);
            // p is tested before sd, so when both are out of range only p is reported, with its
            // own tag and measure.
            if (p < 0.0 || p > 1.0) return c.fail(c.is_plain(0), -std::fabs(p - 0.5)), true;
            if (sd < 0.0) return c.fail(c.is_plain(2), sd - 1.0), true;
            c.result(3, NORMAL_INVERSE_MS(p, c.arg(1), sd, routine_status));
            return true;
        }
        case OP_TRIAINV: {   // p, low, mode, high
            if (!c.take(4)) return true;
            const double p = c.arg(0), low = c.arg(1), mode = c.arg(2), high = c.arg(3);
            // All violations are added up instead of stopping at the first one. With p = 1.2, low
            // = 5, mode = 4 and high = 3 the terms are -0.7, -2, -1 and -1, so the measure is
            // -4.7. The error is definite as soon as one broken test involves plain values only.
            bool definite = false;
            double measure = 0.0;
            if (p < 0.0 || p > 1.0) {
                definite = definite || c.is_plain(0);
                measure += p < 0.0 ? p - 0.5 : 0.5 - p;
            }
            if (low > high) {
                definite = definite || (c.is_plain(1) && c.is_plain(3));
                measure += high - low;
            }
            if (mode < low) {
                definite = definite || (c.is_plain(1) && c.is_plain(2));
                measure += mode - low;
            }
            if (mode > high) {
                definite = definite || (c.is_plain(2) && c.is_plain(3));
                measure += high - mode;
            }
            const bool broken = p < 0.0 || p > 1.0 || low > high || mode < low || mode > high;
            // Each term added to the measure is negative, so violations cannot cancel out and a
            // nonzero sum shows that some test failed.
            if (c.f.evaluator ? measure != 0.0 : broken) return c.fail(definite, measure), true;
            c.result(4, TRIANGULAR_INVERSE(p, low, mode, high));
            return true;
        }
        case OP_EXPOINV: {   // p, mean
            if (!c.take(2)) return true;
            const double p = c.arg(0), mean = c.arg(1);
            const bool bad_p = p < 0.0 || p > 1.0;
            if (c.f.evaluator) {
                // The evaluator treats a negative p or mean as definite whatever the tags are,
                // unlike the executor branch below, which looks at the tag of the offending
                // argument.
                if (p < 0.0 || mean < 0.0) return c.fail(true, std::min(p, 0.0) + std::min(mean, 0.0)), true;
            } else if (mean < 0.0 || bad_p) {
                return c.fail((mean < 0.0 && c.is_plain(1)) || (bad_p && c.is_plain(0)), 0.0), true;
            }
            const double v = EXPONENTIAL_INVERSE(p, mean, routine_status);
            // p above 1 reaches the routine in the evaluator, which refuses it.
            if (routine_status != 0) return c.fail(true, 0.0), true;
            c.result(2, v);
            return true;
        }
        case OP_UNIFINV: {   // p, low, high
            if (!c.take(3)) return true;
            const double p = c.arg(0), low = c.arg(1), high = c.arg(2);
            const bool bad_p = p < 0.0 || p > 1.0;
            const bool bad_bounds = high < low;
            if (bad_p || bad_bounds) {
                // Both violations add to the measure: p = 1.1 with low = 4 and high = 3 gives -1
                // and -0.6, together -1.6.
                double measure = bad_bounds ? high - low : 0.0;
                if (bad_p) measure += p < 0.0 ? p - 0.5 : 0.5 - p;
                c.fail((bad_p && c.is_plain(0)) || (bad_bounds && c.is_plain(2)), measure);
                return true;
            }
            c.result(3, UNIFORM_INVERSE(p, low, high, routine_status));
            return true;
        }
        default: return false;
    }
}

// @MULTINV(p, p1 .. pm, o1 .. om) over n arguments: the outcome at whose
// probability the running sum first reaches p.
void multinv(Call& c, int32_t n) {
    ExecFrame& f = c.f;
    // A count below 1 is turned into -1, which has_operands refuses however many entries the stack
    // holds.
    if (!has_operands(f, n >= 1 ? n : -1, c.status)) return;
    const int32_t pos = f.top - n + 1;
    // With n = 7, m is 3: p is at pos, the probabilities are at pos + 1 to pos + 3 and the
    // outcomes at pos + 4 to pos + 6.
    const int32_t m = (n - 1) / 2;
    c.pos = pos;
    f.top = pos;
    auto out_of_unit = [](double q) { return q < 0.0 || q > 1.0; };
    // The executor examines all n entries from left to right, and the first text or deferred error
    // ends the call, even in an outcome that would not be chosen. The evaluator leaves these tests
    // to readable, so bad entries that it does not reach have no effect.
    if (!f.evaluator) {
        for (int32_t i = pos; i < pos + n; ++i) {
            if (is_text(f, i)) {
                c.status = RUN_TEXT_IN_ARITHMETIC;
                return;
            }
            if (f.nframes > 0 && f.flag[i] > 0) {
                f.flag[pos] = f.flag[i];
                return;
            }
        }
        fold_tags(c.work, c.st, f, pos, n);
    }
    // The evaluator tests only the entries it reads, in reading order.
    auto readable = [&](int32_t i) {
        if (!f.evaluator) return true;
        if (is_text(f, i)) {
            c.status = EVAL_TEXT_IN_ARITHMETIC;
            return false;
        }
        if (f.nframes > 0 && f.flag[i] > 0) {
            // The flag is moved to pos because that entry becomes the result, and the error has to
            // travel with it.
            f.flag[pos] = f.flag[i];
            mark_undefined(f, pos);
            return false;
        }
        return true;
    };
    if (!readable(pos)) return;
    const double p = f.value[pos];
    // Raised as not definite whatever the tags are, and likewise for the probabilities below.
    if (out_of_unit(p)) return c.fail(false, -std::fabs(p - 0.5));
    double sum = 0.0;
    int32_t k = 0;
    // With p = 0.5 and probabilities 0.2, 0.4, 0.4 the sum reaches 0.6 at k = 2, so the second
    // outcome is chosen.
    while (m > 0 && sum < p) {
        ++k;
        if (!readable(pos + k)) return;
        const double q = f.value[pos + k];
        if (out_of_unit(q)) return c.fail(false, -std::fabs(q - 0.5));
        sum += q;
        // Stops at the last probability even if the sum is still short of p, for instance through
        // rounding; the last outcome is then the result.
        if (k == m) break;
    }
    // For p = 0 the loop does not run and k stays 0, so the maximum selects the first outcome.
    const int32_t chosen = pos + m + std::max(k, 1);
    if (!readable(chosen)) return;
    f.value[pos] = f.value[chosen];
    if (f.evaluator) fold_tags(c.work, c.st, f, pos, 1);
}

// @SMAX, @SMIN and @USER over n arguments.
void list_function(Call& c, int32_t opcode, int32_t n) {
    ExecFrame& f = c.f;
    // A call without arguments has no entry to overwrite and must push one. It has to be caught
    // before take, which demands at least one entry.
    if (opcode == OP_USER && n == 0) {
        push_value(f, USER_FUNCTION(c.st, 0, nullptr));
        return;
    }
    if (!c.take(n)) return;
    const int32_t pos = c.pos;
    double v = f.value[pos];
    if (opcode == OP_USER) {
        fold_tags(c.work, c.st, f, pos, n);
        // The arguments lie next to each other from pos upward, so the function reads them in
        // place, and its result then replaces the first one.
        f.value[pos] = USER_FUNCTION(c.st, n, &f.value[pos]);
        return;
    }
    for (int32_t i = pos + 1; i < pos + n; ++i) v = opcode == OP_SMAX ? std::max(v, f.value[i]) : std::min(v, f.value[i]);
    c.result(n, v);
}

// @IF(cond, a, b): the selected branch is copied whole; the other is never examined.
void if_function(Call& c) {
    ExecFrame& f = c.f;
    if (!has_operands(f, 3, c.status)) return;
    // take_args is not used because it would reject text and merge deferred errors from both
    // branches. Here the entries are the condition, a and b: with top 9 they are 7, 8 and 9, and
    // the result goes to 7.
    const int32_t pos = f.top - 2;
    f.top = pos;
    if (is_text(f, pos)) {
        c.status = text_status(f);
        return;
    }
    // A deferred error in the condition stays on the result entry, and no branch is selected.
    if (f.flag[pos] != 0) return;
    const int32_t sel = f.value[pos] != 0.0 ? pos + 1 : pos + 2;
    f.value[pos] = f.value[sel];
    f.tag[pos] = f.tag[sel];
    f.index[pos] = f.index[sel];
    if (f.nframes > 0) {
        // The result carries a deferred error only if the selected branch has one; the other
        // branch's error is dropped with it.
        f.flag[pos] = f.flag[sel];
        if (f.evaluator && f.flag[sel] > 0) mark_undefined(f, pos);
    }
}

// @LMTD and @RLMTD through the solver library.
void lmtd(Call& c, int32_t opcode) {
    ExecFrame& f = c.f;
    // The executor does not use take_args here: it tests for text before deferred errors and marks
    // the result entry undefined when an error is carried over, where take_args does neither in
    // the executor.
    if (!f.evaluator) {
        if (!has_operands(f, 2, c.status)) return;
        const int32_t pos = f.top - 1;
        c.pos = pos;
        f.top = pos;
        if (any_text(f, pos, 2)) {
            c.status = RUN_TEXT_IN_ARITHMETIC;
            return;
        }
        if (merge_flags(f, pos, 2)) {
            mark_undefined(f, pos);
            return;
        }
    } else if (!c.take(2, true)) {
        return;
    }
    double r = 0.0;
    const int32_t code = opcode == OP_LMTD ? COMPUTE_LMTD(c.arg(0), c.arg(1), r) : COMPUTE_RLMTD(c.arg(0), c.arg(1), r);
    // The evaluator refuses any nonzero code, the executor only an odd one: code 2 is an error in
    // the first and accepted in the second.
    const bool refused = f.evaluator ? code != 0 : (code & 1) != 0;
    if (refused) {
        // Must be set before the error is raised, since it governs whether raise_error may defer
        // it.
        f.deferral_allowed = true;
        c.status = domain_error_no_measure(c.work, c.st, f, c.at, c.pos, c.is_plain(0) && c.is_plain(1));
        return;
    }
    c.result(2, r);
}

// @POW, @SIGNPOWER and @SQR run the operators' code.
void power_functions(Call& c, int32_t opcode) {
    ExecFrame& f = c.f;
    if (opcode == OP_SQR) {
        if (!has_operands(f, 1, c.status)) return;
        const int32_t t = f.top;
        // Copies the top entry with its tag, index and flag, so the multiplication sees two
        // identical operands and applies its own checks to them.
        push_entry(f, f.value[t], f.tag[t], f.index[t], f.flag[t]);
        run_operator(c.work, c.st, f, OP_MUL, c.status);
        return;
    }
    bool negative_base = false;
    const int32_t base = f.top - 1;
    // The base lies below the exponent, and base >= 1 guards the read when the stack holds fewer
    // than two entries. A base of -2 is replaced by 2, and the flag tells power_of_top_two that
    // the sign was removed.
    if (opcode == OP_SIGNPOWER && base >= 1 && !is_text(f, base) && f.value[base] < 0.0) {
        f.value[base] = -f.value[base];
        negative_base = true;
    }
    c.status = power_of_top_two(c.work, c.st, f, negative_base);
}

// Opcodes followed by one operand word.
bool has_operand_word(int32_t opcode) {
    // An opcode belongs here exactly when a count word follows it in the code; dispatch_functions
    // reads that word and steps IP over it.
    return opcode == OP_SMAX || opcode == OP_SMIN || opcode == OP_USER || opcode == OP_MULTINV;
}

}  // namespace

// Offers the opcode to each family in turn until one accepts it. True means that it was
// recognised, not that it succeeded, so the outcome must be read from status.
bool dispatch_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    if (dispatch_distribution_functions(work, st, f, opcode, status)) return true;
    if (dispatch_date_functions(work, st, f, opcode, status)) return true;
    if (dispatch_set_functions(work, st, f, opcode, status)) return true;
    // The opcode position is saved here, before IP moves past an operand word, so that error
    // messages point at the function itself.
    Call c{work, st, f, f.IP, 0, status};
    if (has_operand_word(opcode)) {
        const int32_t n = code_word(f, f.IP + 1);
        if (opcode == OP_MULTINV) {
            multinv(c, n);
        } else {
            list_function(c, opcode, n);
        }
        f.IP += 1;
        return true;
    }
    switch (opcode) {
        case OP_PI: push_value(f, 3.141592653589793); return true;
        case OP_IF: if_function(c); return true;
        case OP_LMTD:
        case OP_RLMTD: lmtd(c, opcode); return true;
        case OP_POW_FUNCTION:
        case OP_SIGNPOWER:
        case OP_SQR: power_functions(c, opcode); return true;
        case OP_PTD:
        case OP_PCX:
        case OP_PFD:
            // The evaluator runs these as the sampler's cumulative functions.
            if (f.evaluator) {
                // The evaluator substitutes the matching cumulative opcode and sends it back to
                // the distribution family, which turned down the original one above.
                const int32_t as = opcode == OP_PTD ? OP_PSTUTCDF : opcode == OP_PCX ? OP_PCHISCDF : OP_PFDSTCDF;
                return dispatch_distribution_functions(work, st, f, as, status);
            }
            return classic_distributions(c, opcode);
        default: break;
    }
    // Evaluation stops at the first family that returns true, so each must return false for a
    // foreign opcode without touching the stack or status.
    return one_argument(c, opcode) || probability(c, opcode) || several_arguments(c, opcode) ||
           inverse_distributions(c, opcode);
}
