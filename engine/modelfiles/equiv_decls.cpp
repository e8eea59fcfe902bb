// The declarations of the equivalent model: integer and binary variables,
// bounds and free variables, semicontinuous variables, ordered and
// cardinality sets.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/equiv_model.h"
#include "engine/modelfiles/model_file_support.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Bounds at or beyond this magnitude count as infinite. WRITE_BOUND_DECLS leaves out, frees or
// clamps by it, so an upper bound of 1e307 reaches the text as 1e30.
constexpr double kInf = 1e30;

// One writer's line filling: room is asked before each part of a declaration.
struct Writer {
    WORKWORD* work;
    PRXTYPE& st;
    ModelTextBuilder& b;
    // The first failure sticks: from then on the methods do nothing and return false, which stops
    // the && chains that the writers below are built from.
    int32_t status = 0;
    bool room(int32_t need, bool indent = false) {
        if (status == 0) FLUSH_TEXT_LINE(work, st, need, b, indent, status);
        return status == 0;
    }
    bool put(const std::string& text) {
        if (status == 0) APPEND_TO_LINE(st, b, text);
        return status == 0;
    }
    // i counts from 1. Unlike put, this call can itself fail, because APPEND_NAME_TO_LINE is
    // handed the status.
    bool name(const PackedNameList& names, int32_t i) {
        if (status == 0) APPEND_NAME_TO_LINE(work, st, b, i, names, status);
        return status == 0;
    }
    // Asks for one character more than LINLEN instead of a real need, as Generator::line does to
    // end its lines. Each writer calls it after its last declaration.
    void finish() {
        if (status == 0) FLUSH_TEXT_LINE(work, st, st.LINLEN + 1, b, false, status);
    }
};

// Length of name i, counted from 1. Name i runs from ends[i - 1] to ends[i], so with ends 0, 3, 7
// name 2 has 7 - 3 = 4 characters; i = 0 would read before the array.
int32_t name_length(const PackedNameList& names, int32_t i) { return names.ends[i] - names.ends[i - 1]; }

}  // namespace

void WRITE_INTEGER_DECLS(WORKWORD* work, PRXTYPE& st, int32_t n, const std::vector<char>& types,
                         const PackedNameList& names, ModelTextBuilder& b, int32_t& status) {
    Writer w{work, st, b};
    for (int32_t i = 1; i <= n && w.status == 0; ++i) {
        const char t = types[i - 1];
        if (t != 'B' && t != 'I') continue;
        // Room is asked piecemeal here: 6 for the opening text, 2 for the closing one. The bound,
        // semicontinuous and set writers ask for a whole declaration at once.
        w.room(6) && w.put(t == 'B' ? " @BIN(" : " @GIN(") && w.name(names, i) && w.room(2) && w.put(");");
    }
    w.finish();
    status = w.status;
}

void WRITE_BOUND_DECLS(WORKWORD* work, PRXTYPE& st, int32_t n, const std::vector<double>& lower,
                       const std::vector<double>& upper, const PackedNameList& names, ModelTextBuilder& b,
                       int32_t& status) {
    Writer w{work, st, b};
    for (int32_t i = 1; i <= n && w.status == 0; ++i) {
        double l = lower[i - 1], u = upper[i - 1];
        // [0, infinity) is the default only while NONNEG is on; otherwise the
        // text would read the variable as free, so its bound is written.
        if (l == 0.0 && u >= kInf && st.NONNEG != 0) continue;
        // Reached also for lower bound 0 when NONNEG is off; that case fails this test and gets an
        // explicit @BND with 0 and 1e30.
        if (l <= -kInf && u >= kInf) {
            w.room(name_length(names, i) + 10) && w.put(" @FREE(") && w.name(names, i) && w.put(");");
            continue;
        }
        // A variable with one infinite side still needs both numbers in @BND, so that side is
        // written as plus or minus 1e30.
        l = std::clamp(l, -kInf, kInf);
        u = std::clamp(u, -kInf, kInf);
        const std::string lt = real_text(std::fabs(l)), ut = real_text(std::fabs(u));
        // The signs are counted apart because lt and ut hold absolute values. The fixed text takes
        // 12 characters, so 14 leaves two spare: a 3-character name, number texts of 1 and 2
        // characters and one minus sign ask for 21 and use 19.
        const int32_t need = name_length(names, i) + static_cast<int32_t>(lt.size() + ut.size()) + (l < 0) + (u < 0) + 14;
        w.room(need) && w.put(std::string(" @BND( ") + (l < 0 ? "-" : "") + lt + ",") && w.name(names, i) &&
            w.put(std::string(", ") + (u < 0 ? "-" : "") + ut + ");");
    }
    w.finish();
    status = w.status;
}

void WRITE_SEMICONT_DECLS(WORKWORD* work, PRXTYPE& st, const PackedNameList& names, ModelTextBuilder& b,
                          int32_t& status) {
    status = 0;
    int m = 0;
    // The first call fetches the count that sizes the arrays for the second. With a count of 0
    // nothing is written and the status stays 0.
    int rc = W_KSgetSemiContData_COUNT(&st.KSMODEL, &m);
    if (rc == 0 && m >= 1) {
        std::vector<double> lower(m), upper(m);
        std::vector<int> index(m);
        rc = W_KSgetSemiContData(&st.KSMODEL, &m, index.data(), lower.data(), upper.data());
        if (rc == 0) {
            Writer w{work, st, b};
            for (int j = 0; j < m && w.status == 0; ++j) {
                // The library counts variables from 0, the name list from 1.
                const int32_t i = index[j] + 1;
                const std::string lt = real_text(lower[j]), ut = real_text(upper[j]);
                w.room(name_length(names, i) + static_cast<int32_t>(lt.size() + ut.size()) + 18) &&
                    w.put(" @SEMIC( " + lt + ", ") && w.name(names, i) && w.put(", " + ut + ");");
            }
            w.finish();
            status = w.status;
            return;
        }
    }
    // Reached when either library call failed. The code and function name are stored now, because
    // status 2 alone tells declaration_status nothing about the cause.
    if (rc != 0) {
        SET_ERROR_TEXT(st, rc, "KSgetSemiContData");
        status = 2;
    }
}

void WRITE_SET_DECLS(WORKWORD* work, PRXTYPE& st, const PackedNameList& names, ModelTextBuilder& b, int32_t& status) {
    status = 0;
    int s = 0, t = 0;
    int rc = W_KSgetSETSData_COUNTS(&st.KSMODEL, &s, &t);
    if (rc == 0 && s >= 1) {
        // The extra element gives begins an entry past the last set, which the member loop reads
        // as begins[k + 1], and keeps the arrays non-empty when there are no members.
        std::vector<char> types(s + 1);
        std::vector<int> cards(s + 1), counts(s + 1), begins(s + 1), members(t + 1);
        std::vector<double> weights(t + 1);
        rc = W_KSgetSETSData(&st.KSMODEL, &s, &t, types.data(), cards.data(), begins.data(), members.data(),
                             weights.data());
        if (rc == 0) {
            Writer w{work, st, b};
            for (int k = 0; k < s && w.status == 0; ++k) {
                // The type may arrive as a digit character or as a plain number: '3' and 3 both
                // give 3.
                const int c = types[k] >= '0' ? types[k] - '0' : types[k];
                const std::string kt = std::to_string(k + 1);
                const std::string head = c <= 3 ? " @SOS" + std::to_string(c) : " @CARD";
                // One statement is written per member; the shared name 'SET' plus the set number
                // ties them together. For the first set with members X and Y and type 1 this gives
                // @SOS1( 'SET1', X); and @SOS1( 'SET1', Y);.
                for (int p = begins[k]; p < begins[k + 1] && w.status == 0; ++p) {
                    const int32_t i = members[p] + 1;
                    w.room(name_length(names, i) + static_cast<int32_t>(kt.size()) + 20, true) &&
                        w.put(head + "( 'SET" + kt + "', ") && w.name(names, i) && w.put(");");
                }
                // A set of type 4 gets one more @CARD statement after its members, with the count
                // in place of a variable name; the sign of the stored count is dropped.
                if (c == 4)
                    w.room(static_cast<int32_t>(kt.size()) + 24) &&
                        w.put(" @CARD( 'SET" + kt + "', " + std::to_string(std::abs(cards[k])) + ");");
            }
            w.finish();
            status = w.status;
            return;
        }
    }
    if (rc != 0) {
        SET_ERROR_TEXT(st, rc, "KSgetSetsData");
        status = 2;
    }
}
