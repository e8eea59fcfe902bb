// The @function rules of the symbolic row evaluator: how the kinds of the
// arguments combine into the kind of the result, and the numeric fold when
// every argument is known. Folds that need the @function library go through
// SYMBOLIC_LIBRARY_FOLD (executor_calls.h).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/compiler/ilist.h"
#include "engine/executor/executor_calls.h"
#include "engine/generator/generator_support.h"
#include "engine/generator/symbolic_machine.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_storage.h"

namespace symbolic {

namespace {

// Outcome of a numeric fold.
enum class Fold { Ok, Invalid, Abort };

constexpr double kPi = 3.141592653589793;

// Gives the argument count of the functions that fold through the library alone. 0 marks a code
// outside this group, which run then reports as unknown. The explicit cases must come before the
// range test at the end, because the range includes functions with other counts: PPOISCDF closes
// it but takes two arguments.
int32_t library_arity(int32_t op) {
    switch (op) {
    case OP_PSN: case OP_PSL: case OP_LGM: case OP_RAND: case OP_NORMSINV: case OP_NORMSDENS:
    case OP_STM2YR: case OP_STM2MON: case OP_STM2DAY: case OP_STM2HR: case OP_STM2MIN:
    case OP_STM2SEC: case OP_STM2DWK:
        return 1;
    case OP_PEL: case OP_PEB: case OP_PPS: case OP_PPL: case OP_PTD: case OP_PCX: case OP_MOD:
    case OP_ROUND: case OP_ROUNDUP: case OP_ROUNDDOWN: case OP_LMTD: case OP_RLMTD:
    case OP_PCHISPDF: case OP_PCHISINV: case OP_PCHISCDF: case OP_PEXPOPDF: case OP_PEXPOINV:
    case OP_PEXPOCDF: case OP_PSTUTPDF: case OP_PSTUTINV: case OP_PSTUTCDF: case OP_PSMSTPDF:
    case OP_PSMSTINV: case OP_PSMSTCDF: case OP_PGEOMPDF: case OP_PGEOMINV: case OP_PGEOMCDF:
    case OP_PPOISPDF: case OP_PPOISINV: case OP_PPOISCDF: case OP_PLOGRPDF: case OP_PLOGRINV:
    case OP_PLOGRCDF:
        return 2;
    case OP_PTRIAPDF: case OP_PTRIAINV: case OP_PTRIACDF: case OP_PBTBNPDF: case OP_PBTBNINV:
    case OP_PBTBNCDF: case OP_PHYPGPDF: case OP_PHYPGINV: case OP_PHYPGCDF: case OP_PHG:
        return 4;
    case OP_PBN: case OP_PFS: case OP_PFD:
        return 3;
    default:
        break;
    }
    // The remaining distribution functions take three arguments.
    if (op >= OP_PBETAPDF && op <= OP_PPOISCDF) return 3;
    return 0;
}

// Three-argument distributions keep the first argument's value when they
// cannot fold (marked with a dagger in the rules).
bool keeps_first_value(int32_t op) {
    if (op == OP_NORMINV || op == OP_TRIAINV || op == OP_UNIFINV) return true;
    // The range mixes argument counts, so the count is tested too: PPOISCDF lies in it but takes
    // two and yields false.
    return op >= OP_PBETAPDF && op <= OP_PPOISCDF && library_arity(op) == 3;
}

}  // namespace

// Applies one @function to the machine's stack. Machine::function creates it for a single
// instruction, and run picks the rule. The helpers take their arguments from the top, the last
// argument being uppermost, and leave the result in the slot of the first one. A helper that
// cannot go on calls finish, so its caller has nothing to report and can simply return.
struct Functions {
    Machine& m;

    Entry& top() { return m.e(m.depth); }
    // On false the evaluation has already been ended as undecided.
    bool need(int32_t n) {
        if (m.depth >= n) return true;
        m.finish(RESULT_UNDECIDED);
        return false;
    }
    // Applies a fold outcome to the entry.
    void store(Entry& x, Fold f, double v) {
        // Abort ends the whole evaluation and leaves the entry untouched, whereas Invalid is a
        // result of its own that travels on through the expression.
        if (f == Fold::Abort) {
            m.finish(RESULT_UNDECIDED);
            return;
        }
        x.kind = f == Fold::Ok ? KIND_KNOWN : KIND_INVALID;
        x.value = f == Fold::Ok ? v : 0.0;
        // A folded entry no longer contains the target, so the coefficient is cleared along with
        // the change of kind.
        x.coef = 0.0;
    }
    Fold library(int32_t op, int32_t n, const double* args, double& v) {
        int32_t status = 0;
        SYMBOLIC_LIBRARY_FOLD(m.work, m.st, op, n, args, v, status);
        // Library status 0 is a usable value and 1 stops the evaluation; other codes mean that the
        // function has no value for these arguments.
        if (status == 0) return Fold::Ok;
        return status == 1 ? Fold::Abort : Fold::Invalid;
    }

    // Rule for one argument: a known number is folded in place, and an affine or linear argument
    // becomes nonlinear. The remaining kinds pass through unchanged, so an open argument stays
    // open and an invalid one invalid.
    template <typename F>
    void unary(F fold) {
        if (!need(1)) return;
        Entry& x = top();
        if (x.kind == KIND_KNOWN) {
            double v = 0.0;
            const Fold f = fold(x.value, v);
            store(x, f, v);
        } else if (x.kind == KIND_AFFINE || x.kind == KIND_LINEAR) {
            x.kind = KIND_NONLINEAR;
        }
    }

    // Rule for two arguments, with the result in the first one's slot. fold runs when both are
    // known and receives them in the order they were pushed. The second entry is copied because
    // its slot is given up before the kinds are combined.
    template <typename F>
    void binary(F fold) {
        if (!need(2)) return;
        Entry& a = m.e(m.depth - 1);
        const Entry b = m.e(m.depth);
        --m.depth;
        const bool b_target = b.kind == KIND_AFFINE || b.kind == KIND_LINEAR;
        if (a.kind == KIND_KNOWN) {
            if (b.kind == KIND_KNOWN) {
                double v = 0.0;
                const Fold f = fold(a.value, b.value, v);
                store(a, f, v);
            } else {
                a.kind = b_target ? KIND_NONLINEAR : join(a.kind, b.kind);
            }
        } else if (b_target) {
            // As in compare, the maximum lets an invalid first argument stay invalid.
            a.kind = std::max(a.kind, static_cast<int32_t>(KIND_NONLINEAR));
        } else if (a.kind == KIND_AFFINE) {
            a.kind = KIND_NONLINEAR;
        } else {
            a.kind = join(a.kind, b.kind);
        }
    }

    // Rule N over the top n entries; fold gets the n values.
    template <typename F>
    void nary(int32_t n, bool keep_first, F fold) {
        // For several functions n comes from the instruction's operand word, so it is checked
        // before it is used as a stack offset.
        if (n < 1) {
            m.finish(RESULT_UNDECIDED);
            return;
        }
        if (!need(n)) return;
        int32_t kinds[kStack];
        // The kinds are copied from the bottom of the stack, because FOLD_SYMBOLIC_KINDS counts
        // its positions from there.
        for (int32_t i = 1; i <= m.depth; ++i) kinds[i - 1] = m.e(i).kind;
        int32_t largest = 0, smallest = 0, dependent = 0;
        const int32_t joined = FOLD_SYMBOLIC_KINDS(n, kinds, m.depth, largest, smallest, dependent);
        Entry& first = m.e(m.depth - n + 1);
        // Both bounds must be known: a text, having the lower kind 0, would otherwise pass as a
        // number.
        if (largest == KIND_KNOWN && smallest == KIND_KNOWN) {
            double args[kStack];
            // The deepest of the n entries is the first argument, so args follows the order of the
            // call.
            for (int32_t i = 0; i < n; ++i) args[i] = m.e(m.depth - n + 1 + i).value;
            double v = 0.0;
            const Fold f = fold(args, v);
            // Dropping the arguments leaves the first one's slot on top, and the reference to it
            // stays valid for the result.
            m.depth -= n - 1;
            store(first, f, v);
            return;
        }
        m.depth -= n - 1;
        // Any argument that depends on the target makes the result nonlinear unless one is
        // invalid: kinds 1 and 3 give 5, while 3 and 6 give 6, because dependent is then false.
        first.kind = is_true(dependent) ? KIND_NONLINEAR : joined;
        if (!keep_first) first.value = 0.0;
    }

    void if_function() {
        if (!need(3)) return;
        // Condition, true value and false value were pushed in this order. They are copied because
        // the result overwrites the condition's slot.
        const Entry c = m.e(m.depth - 2), t = m.e(m.depth - 1), f = m.e(m.depth);
        m.depth -= 2;
        Entry& r = top();
        if (c.kind == KIND_KNOWN) {
            // The chosen entry is taken over whole, with constant part, coefficient and text
            // handle, so IF(1, x, 5) is still affine in x.
            r = c.value != 0.0 ? t : f;
        } else if (c.kind >= KIND_AFFINE && c.kind <= KIND_NONLINEAR) {
            r.kind = KIND_NONLINEAR;
        } else if (c.kind == KIND_INVALID) {
            r.kind = KIND_INVALID;
        } else {
            r.kind = std::max(static_cast<int32_t>(KIND_OTHER), std::min(t.kind, f.kind));
        }
    }

    void size_function(int32_t s) {
        int32_t status = 0;
        // The set is built first, because its member count is read right afterwards. If building
        // fails, the row is left undecided.
        BUILD_SET(m.work, m.st, s, status);
        if (status != 0) {
            m.finish(RESULT_UNDECIDED);
            return;
        }
        m.push(KIND_KNOWN, gen::geti(m.work, m.st, m.st.SETCARDH, s), 0.0);
    }

    // The text of a kind-0 entry, upper-cased.
    std::string text_of(const Entry& x) {
        const char* p = reinterpret_cast<const char*>(block_addr(m.work, m.st, x.text));
        // The length is the entry's value, as push_text stored it.
        std::string s(p, static_cast<size_t>(std::max(0.0, x.value)));
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }
    void drop_text(BLOCK_HANDLE h) {
        // Just the most recent text can be dropped early, since the list shrinks from its end. An
        // older one stays in the list until release_texts frees it.
        if (m.ntexts > 0 && m.texts[m.ntexts - 1] == h) {
            RLSBLK(m.st, m.texts[m.ntexts - 1]);
            --m.ntexts;
        }
    }

    // Serves IN and INDEX. Without a set (s <= 0) the argument is a member name to be looked up.
    // With one, text arguments are first turned into member positions, after which nary can fold
    // the numbers like those of an ordinary function.
    void in_index(int32_t op, int32_t s) {
        if (s <= 0) {
            if (!need(1)) return;
            Entry& x = top();
            if (x.kind == KIND_KNOWN) return;  // a member position the compiler resolved
            if (x.kind != KIND_TEXT) {
                m.finish(RESULT_UNDECIDED);
                return;
            }
            char name[NAMELEN + 1];
            // The name is padded with blanks to a fixed width, and a longer text is cut at
            // NAMELEN.
            std::memset(name, ' ', sizeof name);
            const std::string t = text_of(x);
            std::memcpy(name, t.data(), std::min<size_t>(t.size(), NAMELEN));
            int32_t set = 0, pos = 0;
            FIND_PRIMITIVE_MEMBER(m.work, m.st, name, set, pos);
            drop_text(x.text);
            // The handle must be released before this line, since the new entry overwrites it.
            x = Entry{KIND_KNOWN, static_cast<double>(pos), 0.0, 0};
            return;
        }
        const int32_t n = std::max(1, SET_DIMENSION(m.work, m.st, s));
        if (!need(n)) return;
        const int32_t begin = gen::geti(m.work, m.st, m.st.SETIXBEGH, s);
        // An empty index list marks a set whose members are not built from other sets.
        const bool primitive = gen::geti(m.work, m.st, m.st.SETIXBEGH, s + 1) - begin <= 0;
        for (int32_t i = 1; i <= n; ++i) {
            Entry& x = m.e(m.depth - n + i);
            if (x.kind != KIND_TEXT) continue;
            // For a set built from others, the i-th argument names a member of the i-th set in its
            // index list, so the name is searched there.
            const int32_t ps = primitive ? s : gen::geti(m.work, m.st, m.st.IXSETLSTH, begin + i - 1);
            const int32_t lo = gen::geti(m.work, m.st, m.st.SETELEMH, ps);
            const int32_t card = gen::geti(m.work, m.st, m.st.SETCARDH, ps);
            const std::string t = text_of(x);
            int32_t entry = 0;
            NAME_TABLE_FIND_IN_RANGE(m.work, m.st, m.st.ELEMNAMEH, t.data(),
                                     static_cast<int32_t>(t.size()), m.st.ELEMHASHH,
                                     m.st.ELEMHASHSZ, lo, lo + card - 1, entry);
            drop_text(x.text);
            // Turns the table entry into a position within the set: with lo = 11, entry 13 becomes
            // 3. A name that is not found becomes 0, which is no member position.
            x = Entry{KIND_KNOWN, entry >= lo && entry <= lo + card - 1 ? entry - lo + 1.0 : 0.0, 0.0, 0};
        }
        nary(n, false, [&](const double* a, double& v) {
            int32_t member = 0;
            if (primitive) {
                // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and
                // -0.4 becomes 0. A result outside 1 to the member count leaves member at 0.
                const double k = a[0] >= 0.0 ? std::trunc(a[0] + 0.5) : std::trunc(a[0] - 0.5);
                const int32_t card = gen::geti(m.work, m.st, m.st.SETCARDH, s);
                if (k >= 1.0 && k <= card) member = static_cast<int32_t>(k);
            } else {
                int32_t objidx[kStack];
                std::fill(objidx, objidx + n, -1);
                int32_t p = 0;
                SET_MEMBER_POSITION(m.work, m.st, 0, s, 0, a, objidx, n, p);
                // Each member takes n consecutive positions, so the position is rounded up to a
                // member number: for n = 2, positions 1 and 2 give 1, and 3 gives (3 + 1) / 2 = 2.
                if (p > 0) member = (p + n - 1) / n;
            }
            // IN answers 1 or 0, while INDEX returns the member number, with 0 for no member.
            v = op == OP_IN ? (member > 0 ? 1.0 : 0.0) : member;
            return Fold::Ok;
        });
    }

    void multinv(int32_t n) {
        nary(n, false, [&](const double* a, double& v) {
            // The arguments are a probability, then k weights, then k values, hence k = (n - 1) /
            // 2.
            const int32_t k = (n - 1) / 2;
            const double p = a[0];
            if (k < 1 || p < 0.0 || p > 1.0) return Fold::Invalid;
            double sum = 0.0;
            int32_t j = 1;
            for (; j <= k; ++j) {
                const double w = a[j];
                if (w < 0.0 || w > 1.0) return Fold::Invalid;
                sum += w;
                // Stops at the first weight where the running sum reaches p, or at the last weight
                // if it falls short. Weights behind that point are not checked.
                if (sum >= p || j == k) break;
            }
            // The value belonging to weight j lies k places behind it. For p = 0.6, weights 0.5
            // and 0.5 and values 10 and 20, the sum reaches p at j = 2, and a[4] = 20 is returned.
            v = a[k + std::min(j, k)];
            return Fold::Ok;
        });
    }

    void unifinv() {
        if (!need(3)) return;
        // The kinds are read before depth changes, because afterwards the second and third
        // arguments are above the top.
        const int32_t k1 = m.e(m.depth - 2).kind, k2 = m.e(m.depth - 1).kind, k3 = top().kind;
        auto dep = [](int32_t k) { return k >= KIND_AFFINE && k <= KIND_NONLINEAR; };
        const bool all_known = k1 == KIND_KNOWN && k2 == KIND_KNOWN && k3 == KIND_KNOWN;
        if (all_known) {
            nary(3, true, [&](const double* a, double& v) {
                // The probability must lie in 0 to 1 and the upper bound must not be below the
                // lower one.
                if (a[0] < 0.0 || a[0] > 1.0 || a[2] < a[1]) return Fold::Invalid;
                return library(OP_UNIFINV, 3, a, v);
            });
            return;
        }
        const int32_t joined = join(join(k1, k2), k3);
        m.depth -= 2;
        // The inverse is low + p * (high - low), so it is linear in the probability and in the
        // bounds taken separately. It turns nonlinear when the target occurs in the probability
        // and in a bound, which multiplies it by itself.
        top().kind = dep(k1) && (dep(k2) || dep(k3)) ? KIND_NONLINEAR : joined;
    }

    void signpower() {
        if (!need(2)) return;
        Entry& a = m.e(m.depth - 1);
        const bool negative = a.kind == KIND_KNOWN && a.value < 0.0;
        // A known negative base is raised by its size and gets its sign back afterwards, so
        // fractional exponents work as well: -8 to the power 1/3 becomes 8, then 2, then -2, where
        // power alone would call it invalid.
        if (negative) a.value = -a.value;
        m.power();
        Entry& r = top();
        // The sign is restored just for a known result; an overflow has already made the entry
        // invalid.
        if (negative && r.kind == KIND_KNOWN) r.value = -std::fabs(r.value);
    }

    bool run(int32_t op);
};

// Picks the rule for op and then moves ip past the instruction. It returns false for an unknown
// code alone. The early returns with true follow a call of finish, so it does not matter that they
// leave ip where it is.
bool Functions::run(int32_t op) {
    const double bigm = m.st.BIGM;
    auto ok = [](double& out, double v) {
        out = v;
        return Fold::Ok;
    };
    // Counts the words after the opcode that the chosen function uses; a new case with an operand
    // must set it, or its operand would be run as the next instruction.
    int32_t operand_words = 0;
    switch (op) {
    case OP_ABS: unary([&](double v, double& r) { return ok(r, std::fabs(v)); }); break;
    case OP_SIN: unary([&](double v, double& r) { return ok(r, std::sin(v)); }); break;
    case OP_COS: unary([&](double v, double& r) { return ok(r, std::cos(v)); }); break;
    case OP_TAN: unary([&](double v, double& r) { return ok(r, std::tan(v)); }); break;
    case OP_LOG:
        unary([&](double v, double& r) { return v < 1e-30 ? Fold::Invalid : ok(r, std::log(v)); });
        break;
    case OP_EXP:
        unary([&](double v, double& r) {
            // Arguments at or beyond BIGM are not passed to exp: upward the result is invalid,
            // downward it is taken as 0.
            if (v >= bigm) return Fold::Invalid;
            return ok(r, v <= -bigm ? 0.0 : std::exp(v));
        });
        break;
    case OP_SIGN:
        unary([&](double v, double& r) { return ok(r, v > 0.0 ? 1.0 : (v == 0.0 ? 0.0 : -1.0)); });
        break;
    // Rounds toward zero: 2.7 gives 2 and -2.7 gives -2.
    case OP_FLOOR: unary([&](double v, double& r) { return ok(r, std::trunc(v)); }); break;
    case OP_INT:
        unary([&](double v, double& r) { return ok(r, std::trunc(v) - (v < 0.0 ? 1.0 : 0.0)); });
        break;
    case OP_SQRT:
        unary([&](double v, double& r) { return v < 0.0 ? Fold::Invalid : ok(r, std::sqrt(v)); });
        break;
    case OP_LOG10:
        unary([&](double v, double& r) { return v < 1e-30 ? Fold::Invalid : ok(r, std::log10(v)); });
        break;
    case OP_ATAN: unary([&](double v, double& r) { return ok(r, std::atan(v)); }); break;
    case OP_ASIN: unary([&](double v, double& r) { return ok(r, std::asin(v)); }); break;
    case OP_ACOS: unary([&](double v, double& r) { return ok(r, std::acos(v)); }); break;
    case OP_SINH: unary([&](double v, double& r) { return ok(r, std::sinh(v)); }); break;
    case OP_COSH: unary([&](double v, double& r) { return ok(r, std::cosh(v)); }); break;
    case OP_TANH: unary([&](double v, double& r) { return ok(r, std::tanh(v)); }); break;
    case OP_ASINH: unary([&](double v, double& r) { return ok(r, std::asinh(v)); }); break;
    case OP_ACOSH: unary([&](double v, double& r) { return ok(r, std::acosh(v)); }); break;
    case OP_ATANH: unary([&](double v, double& r) { return ok(r, std::atanh(v)); }); break;
    case OP_NORMSINV:
        unary([&](double v, double& r) {
            // The probability is checked here, before the library is asked.
            if (v < 0.0 || v > 1.0) return Fold::Invalid;
            return library(op, 1, &v, r);
        });
        break;
    case OP_FPA:
        binary([&](double a, double b, double& r) {
            if (a < 0.0 || b < 0.0) return Fold::Invalid;
            // The closed formula divides by a, so a rate of 0 is handled apart, where the sum of b
            // undiscounted payments is b. For a = 0.1 and b = 2 the result is about 1.7355.
            return ok(r, a == 0.0 ? b : (1.0 - std::pow(1.0 + a, -b)) / a);
        });
        break;
    case OP_FPL:
        binary([&](double a, double b, double& r) {
            if (a < 0.0 || b < 0.0) return Fold::Invalid;
            // The discount factor for a single payment: a = 0.1 and b = 2 give about 0.8264.
            return ok(r, std::pow(1.0 + a, -b));
        });
        break;
    case OP_WRAP:
        binary([&](double a, double b, double& r) {
            if (b < 1e-30) return Fold::Invalid;
            // Working with a - 1 makes the cycle start at 1. For b = 12, a = 13 gives 1. For a =
            // 0, fmod returns -1, which the next line lifts to 11, so the result is 12.
            double w = std::fmod(a - 1.0, b);
            if (w < 0.0) w += b;
            return ok(r, w + 1.0);
        });
        break;
    case OP_ATAN2:
        binary([&](double a, double b, double& r) {
            if (a == 0.0 && b == 0.0) return Fold::Invalid;
            // The second argument is the ordinate, so the two are swapped for std::atan2: (0, 1)
            // gives pi / 2. The pair (0, 0) has no angle and is invalid.
            return ok(r, std::atan2(b, a));
        });
        break;
    case OP_LOGB: {
        if (!need(2)) return true;
        Entry& a = m.e(m.depth - 1);
        const Entry b = top();
        --m.depth;
        if (a.kind == KIND_KNOWN && b.kind == KIND_KNOWN) {
            // The second argument is the base. Base 1 is excluded because its logarithm, the
            // divisor, is 0. For 8 and 2 the result is 3.
            const bool bad = a.value <= 0.0 || b.value <= 0.0 || b.value == 1.0;
            store(a, bad ? Fold::Invalid : Fold::Ok, bad ? 0.0 : std::log(a.value) / std::log(b.value));
        } else {
            a.kind = join(a.kind, b.kind);
        }
        break;
    }
    case OP_EXPOINV: {
        if (!need(2)) return true;
        Entry& a = m.e(m.depth - 1);
        const Entry b = top();
        if (a.kind == KIND_KNOWN && b.kind == KIND_KNOWN) {
            const double args[2] = {a.value, b.value};
            --m.depth;
            // A probability outside 0 to 1 or a negative second argument is settled here without a
            // library call.
            if (args[0] < 0.0 || args[0] > 1.0 || args[1] < 0.0) {
                store(a, Fold::Invalid, 0.0);
            } else {
                double v = 0.0;
                const Fold f = library(op, 2, args, v);
                store(a, f, v);
            }
        } else {
            --m.depth;
            a.kind = (a.kind != KIND_KNOWN && a.kind == KIND_AFFINE) ? KIND_NONLINEAR : join(a.kind, b.kind);
        }
        break;
    }
    case OP_SMAX:
    case OP_SMIN: {
        // The argument count is the operand word and has to be read while ip still points at the
        // instruction.
        const int32_t n = m.word(m.ip + 1);
        operand_words = 1;
        nary(n, false, [&](const double* a, double& v) {
            v = a[0];
            for (int32_t i = 1; i < n; ++i) v = op == OP_SMAX ? std::max(v, a[i]) : std::min(v, a[i]);
            return Fold::Ok;
        });
        break;
    }
    case OP_USER: {
        const int32_t n = m.word(m.ip + 1);
        operand_words = 1;
        nary(n, false, [&](const double* a, double& v) { return library(op, n, a, v); });
        break;
    }
    case OP_MULTINV:
        operand_words = 1;
        multinv(m.word(m.ip + 1));
        break;
    case OP_NORMINV:
        nary(3, true, [&](const double* a, double& v) {
            if (a[0] < 0.0 || a[0] > 1.0 || a[2] < 0.0) return Fold::Invalid;
            return library(op, 3, a, v);
        });
        break;
    case OP_TRIAINV:
        nary(4, true, [&](const double* a, double& v) {
            // The three points of the triangle must be in ascending order; equal neighbours are
            // accepted.
            if (a[0] < 0.0 || a[0] > 1.0 || !(a[1] <= a[2] && a[2] <= a[3])) return Fold::Invalid;
            return library(op, 4, a, v);
        });
        break;
    case OP_UNIFINV:
        unifinv();
        break;
    case OP_YMD2STM:
        nary(6, false, [&](const double* a, double& v) {
            for (int32_t i = 0; i < 6; ++i) {
                // A fractional date or time part is invalid rather than rounded.
                if (a[i] != std::trunc(a[i])) return Fold::Invalid;
            }
            return library(op, 6, a, v);
        });
        break;
    case OP_IF:
        if_function();
        break;
    case OP_SIZE:
        operand_words = 1;
        size_function(m.word(m.ip + 1));
        break;
    case OP_IN:
    case OP_INDEX:
        operand_words = 1;
        in_index(op, m.word(m.ip + 1));
        break;
    case OP_PI:
        // Needs no stack check, since step has already made sure that one entry is free.
        m.push(KIND_KNOWN, kPi, 0.0);
        break;
    case OP_STMNOW: {
        double v = 0.0;
        const Fold f = library(op, 0, nullptr, v);
        // With no argument there is no slot for store to fill, so the outcomes are handled here
        // and a new entry is pushed.
        if (f == Fold::Abort) {
            m.finish(RESULT_UNDECIDED);
            return true;
        }
        m.push(f == Fold::Ok ? KIND_KNOWN : KIND_INVALID, v, 0.0);
        break;
    }
    case OP_POW_FUNCTION:
        if (!need(2)) return true;
        m.power();
        break;
    case OP_SQR:
        if (!need(1)) return true;
        // Duplicates the argument into the free slot above the top and multiplies the two. A
        // target therefore meets itself and becomes nonlinear, while a known 3 gives 9. The copy
        // carries no text handle.
        m.stack[m.depth] = top();
        m.stack[m.depth].text = 0;
        ++m.depth;
        m.multiply();
        break;
    case OP_SIGNPOWER:
        signpower();
        break;
    default: {
        const int32_t n = library_arity(op);
        // Makes step trace the code as invalid and end the evaluation as undecided.
        if (n == 0) return false;
        auto fold = [&](const double* a, double& v) { return library(op, n, a, v); };
        if (n == 1) {
            unary([&](double v, double& r) { return library(op, 1, &v, r); });
        } else if (n == 2) {
            binary([&](double a, double b, double& r) {
                const double args[2] = {a, b};
                return library(op, 2, args, r);
            });
        } else {
            // Three or four arguments remain at this point.
            nary(n, keeps_first_value(op), fold);
        }
        break;
    }
    }
    // Skips the opcode and its operand word, if there is one.
    m.ip += 1 + operand_words;
    return true;
}

bool Machine::function(int32_t op) {
    Functions f{*this};
    return f.run(op);
}

}  // namespace symbolic
