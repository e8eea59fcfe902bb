// Data statements of CALC sections and procedures: the link statements
// (through the link statement hook), @VERSION, and the two @functions that
// need more than a value from the stack: @TABLE and @INTEGRAL. They run only
// in the executor; the evaluator reports them as unsupported.
#include "engine/executor/data_statements.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/numeric_execute.h"
#include "engine/executor/table_display.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/set_storage.h"

// Null until the data links register; dispatch_data_statements tests it before each link statement
// and falls back to not_built.
LinkStatementRunner link_statement_hook = nullptr;

namespace {

// Executor statuses of this family.
constexpr int32_t RUN_INTEGRAL_USAGE = 120;        // message 361
constexpr int32_t RUN_TABLE_DIMENSIONS = 125;      // message 238
constexpr int32_t RUN_TABLE_WIDTH = 126;           // message 239
constexpr int32_t RUN_TABLE_USAGE = 127;           // message 240

// The number that @VERSION pushes on the value stack.
constexpr double kVersion = 19.0;

// Ends a statement whose argument at pos carries a deferred error; 0 when
// none of the entries from..to carries one.
int32_t deferred_errors(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t from, int32_t to) {
    // Scans upward, so the leftmost argument with a deferred error decides the status.
    for (int32_t pos = from; pos <= to; ++pos)
        if (has_frame(f, pos)) return consume_error(work, st, f, pos);
    return 0;
}

// ---- @TABLE ----

// Position (1..d) of primitive set p among the index sets of set s; 0 when
// it is none of them.
int32_t PRIMITIVE_SET_POSITION(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t p) {
    // SETIXBEGH holds start offsets: the index sets of s sit in IXSETLSTH from its own start up to
    // just before the start of s + 1. The set after s therefore needs a start entry too.
    const int32_t first = get_int(work, st, st.SETIXBEGH, s);
    const int32_t end = get_int(work, st, st.SETIXBEGH, s + 1);
    // An empty range means s has no index list; such a set counts as its own single dimension.
    if (end == first) return p == s ? 1 : 0;
    // With a start of 5 and an end of 8, a match at k = 6 gives position 2. The first match wins.
    for (int32_t k = first; k < end; ++k)
        if (get_int(work, st, st.IXSETLSTH, k) == p) return k - first + 1;
    return 0;
}

// Decodes the @TABLE arguments at entries base..base+n-1; false for a form
// the function does not take.
bool TABLE_ARGS(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t base, int32_t n, int32_t& set,
                int32_t& attribute, int32_t& across, std::vector<int32_t>& order) {
    if (f.tag[base] == TAG_ATTRIBUTE) {
        const int32_t a = f.index[base];
        set = get_int(work, st, st.ATTRSETH, a);
        // Numbers the attribute within its set from 1: attribute 12 of a set whose attributes
        // start at 10 becomes 3. The set form below uses 0 instead.
        attribute = a - get_int(work, st, st.SETATTRH, set) + 1;
    } else if (f.tag[base] == TAG_SET) {
        set = f.index[base];
        attribute = 0;
    } else {
        return false;
    }
    // At least one dimension is assumed, so order is never empty.
    const int32_t d = std::max(SET_ARITY(work, st, set), 1);
    order.resize(static_cast<size_t>(d));
    // Starts with the natural order 1..d, which the one- and two-argument forms keep.
    for (int32_t i = 0; i < d; ++i) order[static_cast<size_t>(i)] = i + 1;
    if (n == 1) {
        across = d == 1 ? 0 : 1;
        return true;
    }
    // Tested before the permutation form, so for a one-dimensional set a single number after the
    // set is read as the across count and not as a position.
    if (n == 2 && f.tag[base + 1] == TAG_VALUE) {
        across = static_cast<int32_t>(std::trunc(f.value[base + 1]));
        return true;
    }
    // The long forms list all d dimensions, optionally followed by the across count; a
    // three-dimensional set takes 4 or 5 arguments here.
    if (n != d + 1 && n != d + 2) return false;
    // Marks the dimensions already listed, which makes order a true permutation: for d = 3, the
    // list 2, 3, 1 is accepted, while 2, 2, 1 stops at the second 2.
    std::vector<bool> used(static_cast<size_t>(d), false);
    for (int32_t i = 0; i < d; ++i) {
        const int32_t pos = base + 1 + i;
        int32_t position = 0;
        // A dimension can be given by set or by number. For a set indexed twice by the same
        // primitive set, naming it twice yields position 1 both times and is refused; the numbers
        // 1 and 2 tell the two apart.
        if (f.tag[pos] == TAG_SET) position = PRIMITIVE_SET_POSITION(work, st, set, f.index[pos]);
        else if (f.tag[pos] == TAG_VALUE) position = static_cast<int32_t>(std::trunc(f.value[pos]));
        else return false;
        if (position < 1 || position > d || used[static_cast<size_t>(position - 1)]) return false;
        used[static_cast<size_t>(position - 1)] = true;
        order[static_cast<size_t>(i)] = position;
    }
    if (n == d + 1) {
        across = 1;
        return true;
    }
    const int32_t last = base + d + 1;
    if (f.tag[last] != TAG_VALUE) return false;
    across = static_cast<int32_t>(std::trunc(f.value[last]));
    return across >= 1 && across <= d;
}

int32_t table_function(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    // Unlike the chart statements, a count that exceeds the stack is an error here and is not
    // clamped.
    if (n < 1 || n > f.top) return RUN_TABLE_USAGE;
    const int32_t base = f.top - n + 1;
    if (const int32_t s = deferred_errors(work, st, f, base, f.top)) return s;
    int32_t set = 0, attribute = 0, across = 0;
    std::vector<int32_t> order;
    if (!TABLE_ARGS(work, st, f, base, n, set, attribute, across, order)) return RUN_TABLE_USAGE;
    int32_t status = 0;
    PACK_VAR_ARRAYS(work, st, 0, status);
    if (status != 0) return RUN_OUT_OF_MEMORY;
    int32_t lines = 0;
    TABLE_DISPLAY(work, st, set, attribute, order.data(), across, st.SCRUNIT, lines, status);
    refresh_code(work, st, f);
    if (status == TABLE_TOO_MANY_DIMENSIONS) {
        // Puts the largest permitted number of dimensions into the message that goes with this
        // status.
        set_message_int(st, f, 1, TABLE_MAX_DIMENSIONS);
        return RUN_TABLE_DIMENSIONS;
    }
    if (status != 0) return RUN_TABLE_WIDTH;
    pop_entries(f, n);
    // The count word is skipped on success only; the error exits leave both IP and the arguments
    // where they were.
    f.IP += 1;
    return 0;
}

// ---- @INTEGRAL ----

// Y's value with X set to x and the procedure run; X and Y get their old
// values back.
double EVAL_ROW_AT_POINT(WORKWORD* work, PRXTYPE& st, int32_t procedure, double x, int32_t xvar, int32_t yvar,
                         int32_t& status) {
    const double old_x = get_real(work, st, st.VARVALH, xvar);
    const double old_y = get_real(work, st, st.VARVALH, yvar);
    put_real(work, st, st.VARVALH, xvar, x);
    EVAL_ROW_NUMERIC(work, st, procedure, status);
    // Y must be read before the old values go back in below; a failed run yields 0.0, and callers
    // go by status.
    const double y = status == 0 ? get_real(work, st, st.VARVALH, yvar) : 0.0;
    // Restoring is not conditional on status, so a failed run also leaves X and Y as they were.
    put_real(work, st, st.VARVALH, xvar, old_x);
    put_real(work, st, st.VARVALH, yvar, old_y);
    return y;
}

// Composite Simpson rule with successive halving of the step: at most 12
// estimates, stopping when two in a row agree to a relative 1e-8.
double INTEGRATE_SIMPSON(WORKWORD* work, PRXTYPE& st, int32_t procedure, double a, double b, int32_t xvar,
                         int32_t yvar, int32_t& status) {
    // The step width is left out of the estimates, which are thus mean values of the integrand; it
    // is multiplied in at the end. Equal bounds give 0, and b < a flips the sign.
    const double h = b - a;
    auto fx = [&](double x) { return EVAL_ROW_AT_POINT(work, st, procedure, x, xvar, yvar, status); };
    const double fa = fx(a);
    if (status != 0) return 0.0;
    const double fb = fx(b);
    if (status != 0) return 0.0;
    // mid holds the sum of the integrand at the panel midpoints, which at first is a single point.
    double mid = fx((a + b) / 2);
    if (status != 0) return 0.0;
    const double ends = fa + fb;
    double inner = 0.0, previous = 0.0, estimate = 0.0;
    int64_t panels = 1;
    constexpr double kTolerance = 9.99999993922529e-9;
    for (int32_t i = 1; i <= 12; ++i) {
        // Ends weigh 1, inner panel borders 2, midpoints 4. For x squared on 0..2 the first
        // estimate is (4 + 0 + 4) / 6 = 4/3, the second (4 + 2 + 10) / 12 = 4/3, so the loop stops
        // and returns 2 * 4/3 = 8/3.
        estimate = (ends + 2 * inner + 4 * mid) / (6.0 * static_cast<double>(panels));
        if (i >= 2) {
            const double scale = std::max(std::fabs(estimate), std::fabs(previous));
            // The zero test comes first because two zero estimates would otherwise give 0 / 0.
            if (scale == 0.0 || std::fabs(estimate - previous) / scale <= kTolerance) break;
        }
        // Leaves before sampling points that no later estimate would use. With 2048 panels at the
        // twelfth estimate, at most 4097 procedure runs are made.
        if (i == 12) break;
        previous = estimate;
        // After halving, the old midpoints are borders between panels, so their sum moves to inner
        // and only the new midpoints need evaluating.
        inner += mid;
        panels *= 2;
        mid = 0.0;
        for (int64_t j = 1; j <= panels; ++j) {
            // Midpoint of panel j: with a = 0, h = 2 and 2 panels, the points are 0.5 and 1.5.
            mid += fx(a + (static_cast<double>(j) - 0.5) * h / static_cast<double>(panels));
            if (status != 0) return 0.0;
        }
    }
    return h * estimate;
}

int32_t integral_function(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 5) return RUN_INTEGRAL_USAGE;
    // From base upward the entries are the procedure, X, the lower bound, the upper bound and Y.
    const int32_t base = f.top - 4;
    if (const int32_t s = deferred_errors(work, st, f, base, f.top)) return s;
    auto bound_ok = [&](int32_t pos) { return f.tag[pos] == TAG_VARIABLE || f.tag[pos] == TAG_VALUE; };
    // X and Y must be variables because the integration writes to them; a bound may also be a
    // plain number.
    if (f.tag[base] != TAG_PROCEDURE || f.tag[base + 1] != TAG_VARIABLE || !bound_ok(base + 2) ||
        !bound_ok(base + 3) || f.tag[base + 4] != TAG_VARIABLE)
        return RUN_INTEGRAL_USAGE;
    const int32_t procedure = f.index[base], xvar = f.index[base + 1], yvar = f.index[base + 4];
    const double a = f.value[base + 2], b = f.value[base + 3];
    const int32_t before = st.MAXVARS;
    int32_t status = 0;
    const double integral = INTEGRATE_SIMPSON(work, st, procedure, a, b, xvar, yvar, status);
    refresh_code(work, st, f);
    if (status != 0) return RUN_INTEGRAL_USAGE;
    // The procedure runs may have changed MAXVARS, so the references still on the stack are moved
    // by the difference before the five arguments are popped.
    if (st.MAXVARS != before) SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - before);
    pop_entries(f, 5);
    push_value(f, integral);
    return 0;
}

}  // namespace

bool dispatch_data_statements(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    // This first switch only filters, so that opcodes outside the family return false whatever
    // f.evaluator says, and the default of the second switch can be taken as a link statement.
    switch (opcode) {
        case OP_OLE: case OP_ODBC: case OP_TEXT: case OP_POINTER: case OP_R: case OP_RCMD: case OP_READLN:
        case OP_READRM: case OP_GET: case OP_VERSION: case OP_TABLE: case OP_INTEGRAL: break;
        default: return false;
    }
    if (f.evaluator) return false;
    switch (opcode) {
        case OP_VERSION: push_value(f, kVersion); break;
        case OP_TABLE: status = table_function(work, st, f); break;
        case OP_INTEGRAL: status = integral_function(work, st, f); break;
        default:  // a link statement
            status = link_statement_hook != nullptr ? link_statement_hook(work, st, f, opcode)
                                                    : not_built(st, f, opcode);
            break;
    }
    return true;
}
