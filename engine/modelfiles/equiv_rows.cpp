// One statement of the equivalent model: the objective, a row or a cone.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/kernel/memory.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/equiv_model.h"
#include "engine/modelfiles/model_file_support.h"
#include "engine/modelfiles/row_text.h"
#include "engine/modelfiles/row_unparser.h"
#include "engine/solverlib/wrappers.h"

namespace {

// The first failure sticks: once status is not 0, add and name do nothing and return false. A
// caller can therefore chain calls with && or ignore their results, and read status once at the
// end.
class StatementWriter {
public:
    StatementWriter(WORKWORD* work, PRXTYPE& st, ModelTextBuilder& b) : work_(work), st_(st), b_(b) {}
    // Adds a fragment after making room for need characters.
    bool add(int32_t need, const std::string& text) {
        // The test on status is needed because FLUSH_TEXT_LINE starts by setting status to 0; a
        // call after a failure would wipe that failure out.
        if (status == 0) FLUSH_TEXT_LINE(work_, st_, need, b_, true, status);
        if (status == 0) APPEND_TO_LINE(st_, b_, text);
        return status == 0;
    }
    bool name(const PackedNameList& names, int32_t i) {
        if (status == 0) APPEND_NAME_TO_LINE(work_, st_, b_, i, names, status);
        return status == 0;
    }
    bool library(int rc, const char* function) {
        if (rc == 0) return true;
        SET_ERROR_TEXT(st_, rc, function);
        status = 2;
        return false;
    }
    int32_t status = 0;

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    ModelTextBuilder& b_;
};

}  // namespace

// A linear statement is put together from the arrays in rows and from the quadratic terms and
// cones held in KSMODEL; a nonlinear one is turned from instruction code into text by UNPARSE_ROW
// and copied word by word. Both ways meet at the closing ";" and a forced flush, so the next
// statement starts on an empty line.
void WRITE_EQUIV_ROWS(WORKWORD* work, PRXTYPE& st, bool nonlinear, int32_t row, bool objective,
                      const EquivRows& rows, const PackedNameList& variables, ModelTextBuilder& b, intptr_t code,
                      intptr_t constants, int32_t& status) {
    StatementWriter w(work, st, b);
    int n_vars = 0, n_rows = 0, nnz = 0, qnz = 0, cnz = 0, a = 0, c = 0, d = 0, e = 0, f = 0;
    if (!w.library(W_KSgetDimensions(&st.KSMODEL, &n_vars, &n_rows, &nnz, &qnz, &cnz, &a, &c, &d, &e, &f),
                   "KSgetDimensions")) {
        status = w.status;
        return;
    }
    // Rows past n_rows are cones, and cone_number counts from 0: with n_rows 10, row 12 is cone
    // number 1. A cone has no entry in rows.types and is handled as an 'L' row with right side 0.
    const bool cone = row > n_rows && !objective;
    const int32_t cone_number = row - n_rows - 1;
    char type = cone ? 'L' : rows.types[row - 1];
    const int32_t kind = objective ? (type == '-' ? REL_MIN : REL_MAX)
                                   : type == 'L' ? REL_LE : type == 'E' ? REL_EQ : type == 'G' ? REL_GE : 0;
    // A free (N) row says nothing about the model: it is not written.
    if (!objective && !cone && kind == 0) {
        status = 0;
        return;
    }
    // The entries of a row run from the previous row's end + 1 to its own end. With ends 3, 3, 7,
    // row 3 has entries 4 to 7 and row 2 has 4 to 3, which is empty. A cone gets 1 to 0, so the
    // coefficient loops pass it by.
    const int32_t first = cone ? 1 : (row < 2 ? 1 : rows.ends[row - 2] + 1);
    const int32_t last = cone ? 0 : rows.ends[row - 1];

    // Quadratic terms of the row.
    int qcount = 0;
    std::vector<int> qi, qj;
    std::vector<double> qv;
    // The arrays take the quadratic count of the whole model, since the row's own count is known
    // only after the call. Index -1 asks for the objective's terms.
    if (qnz > 0 && !cone) {
        qi.resize(qnz);
        qj.resize(qnz);
        qv.resize(qnz);
        if (!w.library(W_KSgetQCDatai(&st.KSMODEL, objective ? -1 : row - 1, &qcount, qi.data(), qj.data(), qv.data()),
                       "KSgetQCDatai")) {
            status = w.status;
            return;
        }
    }
    // Cone members.
    char cone_type = 'Q';
    std::vector<int> members;
    if (cone) {
        int count = 0;
        // The first call, without a member array, yields the count; the second fills the array. At
        // least one element is allocated so that data() is a real address even for a count of 0.
        if (!w.library(W_KSgetConeDatai(&st.KSMODEL, cone_number, &cone_type, &count, nullptr), "KSgetConeDatai")) {
            status = w.status;
            return;
        }
        members.resize(std::max(count, 1));
        if (!w.library(W_KSgetConeDatai(&st.KSMODEL, cone_number, &cone_type, &count, members.data()),
                       "KSgetConeDatai")) {
            status = w.status;
            return;
        }
        members.resize(count);
    }
    bool all_zero = true;
    for (int32_t p = first; p <= last; ++p) all_zero = all_zero && rows.values[p - 1] == 0.0;
    for (int k = 0; k < qcount; ++k) all_zero = all_zero && qv[k] == 0.0;
    if (objective && !nonlinear && all_zero) {
        status = 0;
        return;
    }
    // Name in brackets.
    if (cone) {
        char name[1024] = {0};
        // A failure here is not an error: the cone is then written without a name.
        if (W_KSgetConeNamei(&st.KSMODEL, cone_number, name) == 0 && name[0] != 0)
            w.add(static_cast<int32_t>(TEXT_LENGTH(name)) + 2, "[" + std::string(name) + "]");
    } else if (!rows.unnamed && !(objective && !nonlinear && rows.row_names.name(row).empty())) {
        // The name stands in brackets where the indent blank of the line ends.
        const std::string name = rows.row_names.name(row);
        w.add(static_cast<int32_t>(name.size()) + 2, "[" + name + "]");
    }
    if (objective) w.add(6, kind == REL_MIN ? " MIN=" : " MAX=");
    if (!nonlinear) {
        bool written = false;
        // A row whose coefficients are all zero is written "0 <= b", which compiles.
        if (!cone && all_zero) w.add(2, " 0");
        for (int32_t p = first; p <= last && w.status == 0; ++p) {
            const double v = rows.values[p - 1];
            if (v == 0.0) continue;
            // A coefficient of 1 or -1 is left out together with its " *". For X with -2.5 the
            // pieces are " - 2.5", " *" and " X"; need counts the sign and its blanks, here 3 + 3.
            const std::string coef = std::fabs(v) == 1.0 ? "" : real_text(std::fabs(v));
            const int32_t need = coef.empty() ? 2 : static_cast<int32_t>(coef.size()) + 3;
            std::string sign = v < 0 ? " -" : written ? " +" : "";
            if (!coef.empty()) sign += " " + coef;
            w.add(need, sign) && (coef.empty() || w.add(2, " *")) && w.name(variables, rows.columns[p - 1]);
            written = true;
        }
        for (int k = qcount - 1; k >= 0 && w.status == 0; --k) {
            double v = qv[k];
            if (v == 0.0) continue;
            const int32_t i = qi[k] + 1, j = qj[k] + 1;
            // A diagonal entry is halved and an off-diagonal one is not: 6 at (X, X) is written
            // with coefficient 3, 6 at (X, Y) with coefficient 6. This is the reading of one half
            // x'Qx with one triangle stored.
            if (i == j) v /= 2;
            const std::string coef = std::fabs(v) == 1.0 ? "" : real_text(std::fabs(v));
            std::string text = " ";
            if (v < 0) text += "- ";
            else if (written) text += "+ ";
            if (!coef.empty()) text += coef;
            w.add(coef.empty() ? 2 : static_cast<int32_t>(coef.size()) + 3, text) &&
                (coef.empty() || w.add(2, " *")) && w.name(variables, i) &&
                w.add(2, " *") && w.name(variables, j);
            written = true;
        }
        if (cone && !members.empty()) {
            if (cone_type == 'Q') {
                const size_t k = members.size();
                for (size_t m = 1; m <= k && w.status == 0; ++m) {
                    // Taking m modulo k puts the first member last, with the minus sign. Members
                    // A, B, C become B ^ 2 + C ^ 2 - A ^ 2, and the relation and right side below
                    // add "<= 0".
                    const size_t at = m % k;  // m(2), m(3), ..., m(k), m(1)
                    if (m > 1) w.add(2, at == 0 ? " -" : " +");
                    w.name(variables, members[at] + 1) && w.add(4, " ^ 2");
                }
            } else if (cone_type == 'R' && members.size() >= 2) {
                // The squares start at the third member; the first two form the product that is
                // subtracted. Members A, B, C, D become C ^ 2 + D ^ 2 - 2 * A * B <= 0.
                for (size_t m = 2; m < members.size() && w.status == 0; ++m) {
                    if (m > 2) w.add(3, " + ");
                    w.name(variables, members[m] + 1) && w.add(4, " ^ 2");
                }
                w.add(6, " - 2 *") && w.name(variables, members[0] + 1) && w.add(2, " *") &&
                    w.name(variables, members[1] + 1);
            } else {
                st.ERRIA1 = 0;
                SET_ERRTXT(st, "KSgetConeDatai");
                status = 2;
                return;
            }
        }
        if (!objective && w.status == 0) {
            int property = 0;
            const int rc = W_KSgetConstraintProperty(&st.KSMODEL, row - 1, &property);
            // A row without a property counts as property 0. For a cone an index out of range
            // means the same, because row - 1 lies beyond the library's rows.
            if (rc == KSERR_NO_PROPERTY || (cone && rc == KSERR_INDEX_OUT_OF_RANGE)) property = 0;
            else if (!w.library(rc, "KSgetConstraintProperty")) {
                status = w.status;
                return;
            }
            if (type == 'L') w.add(4, std::string(" <") + (property == 3 ? "C" : "") + "=");
            else if (type == 'G') w.add(4, std::string(" >") + (property == 4 ? "C" : "") + "=");
            else if (type == 'E') w.add(4, property == 3 ? " =C=" : " =");
        }
        const double v = cone ? 0.0 : rows.rhs[row - 1];
        if (!(objective && v == 0.0) && w.status == 0) {
            const std::string t = real_text(std::fabs(v));
            std::string text = " ";
            if (v < 0) text += "- ";
            else if (objective) text += "+ ";
            w.add(static_cast<int32_t>(text.size() + t.size()), text + t);
        }
    } else {
        intptr_t text = 0;
        int32_t text_length = 0, s = 0;
        const int32_t begin = rows.code_begins[row - 1], length = rows.code_lengths[row - 1];
        // The unparser takes the objective as row 1 and library row r as r + 1, and wants the
        // first code word counted from 1, hence begin + 1.
        UNPARSE_ROW(work, st, objective ? 1 : row + 1, code, constants, begin + 1, length, text, text_length, kind, 1, 0,
                    0, variables.text.data(), variables.ends.data(), s);
        if (s != 0) {
            // Translates the unparser's status into this function's: 1 and 4 become 2, 2 becomes
            // 4, while 3 and 5 stay. A value outside 1 to 5 is reported as 2.
            static constexpr int32_t kMap[] = {0, 2, 4, 3, 2, 5};
            if (s == 1) st.ERRIA1 = 1;
            status = s >= 1 && s <= 5 ? kMap[s] : 2;
            return;
        }
        const char* t = reinterpret_cast<const char*>(text);
        int32_t at = 0;
        std::vector<char> word(static_cast<size_t>(text_length) + 1);
        for (;;) {
            int32_t wl = 0;
            NEXT_TEXT_WORD(t, text_length, at, word.data(), wl);
            if (wl == 0 || w.status != 0) break;
            const bool was_empty = b.line_length == 0;
            FLUSH_TEXT_LINE(work, st, wl, b, true, w.status);
            if (w.status != 0) break;
            // A line that was filled before the flush and is empty after it has just been moved
            // out, so this word opens a continuation line and gets a blank besides the indent.
            if (b.line_length == 0 && !was_empty) APPEND_TO_LINE(st, b, " ");
            APPEND_TO_LINE(st, b, std::string(word.data(), static_cast<size_t>(wl)));
        }
        FREE_HEAP_ARRAY(text);
    }
    w.add(1, ";");
    // A need of LINLEN + 1 is above the limit whatever the line holds, so the rest of the
    // statement is moved out.
    if (w.status == 0) FLUSH_TEXT_LINE(work, st, st.LINLEN + 1, b, true, w.status);
    status = w.status;
}
