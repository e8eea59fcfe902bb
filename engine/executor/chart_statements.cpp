// Chart statements of CALC and procedure code (numeric runs of the executor
// only): the older @CHART, which fills the host's chart description step by
// step, and the chart functions @CHARTBAR .. @CHARTGANTT, whose arguments go
// to the chart builders.
#include "engine/executor/chart_statements.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/operand_tags.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/chart_host.h"
#include "engine/kernel/classic_chart_host.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/text_utils.h"

// Both pointers stay null until the reports register themselves; run_chart_build and run_plot each
// test their own pointer and end with not_built when it is null.
ChartHooks chart_hooks;

namespace {

// Executor run statuses of the chart statements.
constexpr int32_t RUN_CHART_FAILED = 108;        // message 329
// Returned when the host refuses the type text of argument 2; an argument of the wrong kind gives
// RUN_CHART_ARGUMENT instead.
constexpr int32_t RUN_CHART_TYPE = 109;          // message 330
constexpr int32_t RUN_CHART_ARGUMENT = 110;      // message 331
constexpr int32_t RUN_CHART_PROCEDURE = RUN_CALC_NOT_ASSIGNMENT;  // message 225

constexpr int32_t kTextRoom = 800;    // a chart text and its terminator
constexpr int32_t kNameRoom = 64;
// Lies just below 2^31 - 1, so a capped count still fits the int32_t it is converted to.
constexpr double kMaxBins = 2147483640.0;
constexpr int32_t kPlotMinArguments = 9;

// The first deferred error among the n arguments (its status), or 0.
int32_t deferred_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n) {
    // Goes from the lowest entry up, so with several deferred errors the leftmost argument's is
    // reported. With n = 0 the loop starts above f.top and does nothing.
    for (int32_t pos = f.top - n + 1; pos <= f.top; ++pos)
        if (has_frame(f, pos)) return consume_error(work, st, f, pos);
    return 0;
}

// At most 799 characters of a text entry.
std::string chart_text(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos) {
    const BLOCK_HANDLE h = f.index[pos];
    // A handle of zero or less counts as an empty text, and no block is read for it.
    if (h <= 0) return std::string();
    char buffer[kTextRoom + 1];
    int32_t length = 0;
    COPY_BLOCK_TEXT(work, st, h, 1, buffer, length);
    // The reported length is held to 0..799 before it sizes the string: 1200 becomes 799, a
    // negative length an empty text.
    return std::string(buffer, static_cast<size_t>(std::clamp(length, 0, kTextRoom - 1)));
}

// Caps first and converts afterwards, because converting an out-of-range double to int32_t is
// undefined. 7.9 gives 7, 3e9 gives 2147483640, and zero, negative values and NaN give 0.
int32_t bins_of(double v) {
    v = std::min(v, kMaxBins);
    return v > 0.0 ? static_cast<int32_t>(std::trunc(v)) : 0;
}

// The template of @CHART: a text, or the name of an attribute, a row or a
// scalar variable. false for another kind (status 110) or an empty name
// (status 108).
int32_t chart_template(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos, std::string& out) {
    char name[kTextRoom];
    int32_t length = 0;
    switch (f.tag[pos]) {
        case TAG_DEFAULT_ARG: out = "*"; return 0;
        // Returns before the length test below, so an empty text goes to the host as it is, while
        // an empty attribute, row or variable name fails.
        case TAG_TEXT: out = chart_text(work, st, f, pos); return 0;
        case TAG_ATTRIBUTE: GTATTR(work, st, f.index[pos], name, kNameRoom, length); break;
        case TAG_ROWVEC: GTROWN(work, st, f.index[pos], name, kTextRoom, length); break;
        case TAG_VARIABLE: GTSCLR(work, st, f.index[pos], name, kNameRoom, length); break;
        default: return RUN_CHART_ARGUMENT;
    }
    if (length <= 0) return RUN_CHART_FAILED;
    out.assign(name, static_cast<size_t>(length));
    return 0;
}

// A legend or axis-label argument: mode 1 for an empty text or NONE, 3 for
// another text, 2 for a set (0 for a set without a name). false for another
// kind.
bool label_argument(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos, bool empty_set_name_is_0,
                    int32_t& mode, std::string& text) {
    if (f.tag[pos] == TAG_TEXT) {
        text = chart_text(work, st, f, pos);
        // An empty text or the NONE word gives mode 1, and "Sales" gives mode 3; the text itself
        // is handed back in both cases.
        mode = text.empty() || IS_NONE_WORD(text.c_str(), static_cast<int32_t>(text.size())) ? 1 : 3;
        return true;
    }
    if (f.tag[pos] == TAG_SET) {
        char name[kNameRoom];
        int32_t length = 0;
        GETSETNAME(work, st, f.index[pos], name, kNameRoom, length);
        text.assign(name, static_cast<size_t>(std::max(length, 0)));
        // The caller asks for mode 0 only for argument 5, the axis labels. A nameless set given as
        // the legend keeps mode 2 with an empty text.
        mode = text.empty() && empty_set_name_is_0 ? 0 : 2;
        return true;
    }
    return false;
}

// The steps of @CHART after the description exists; its status.
int32_t fill_classic_chart(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n, intptr_t& chart) {
    const ClassicChartCallbacks& c = classic_chart_host();
    const int32_t first = f.top - n + 1;
    // Turns a 1-based argument number into a stack position: with f.top = 12 and n = 3, first is
    // 10, so arg(1) is 10 and arg(3) is 12.
    auto arg = [&](int32_t k) { return first + k - 1; };
    // The host's callbacks report success in the lowest bit, so -1 and 1 pass while 0 and 2 fail.
    auto ok = [](int result) { return (result & 1) != 0; };
    std::string text = "*";
    if (n >= 1) {
        const int32_t status = chart_template(work, st, f, arg(1), text);
        if (status != 0) return status;
    }
    // Runs even without arguments; text is then still "*", the same value a defaulted first
    // argument gives.
    if (!ok(c.CHARTTEMPLATESTRING(&chart, text.c_str(), 1))) return RUN_CHART_FAILED;
    // The count is tested before the tag, since arg(2) would lie above the top of the stack when
    // only one argument was given.
    if (n >= 2 && f.tag[arg(2)] != TAG_DEFAULT_ARG) {
        if (!is_text(f, arg(2))) return RUN_CHART_ARGUMENT;
        text = chart_text(work, st, f, arg(2));
        if (!ok(c.CHARTTYPE(&chart, text.c_str(), 1))) return RUN_CHART_TYPE;
    }
    if (n >= 3 && f.tag[arg(3)] != TAG_DEFAULT_ARG) {
        if (!is_text(f, arg(3))) return RUN_CHART_ARGUMENT;
        text = chart_text(work, st, f, arg(3));
        // NONE as the header is sent to the host as an empty text, not as the word.
        if (IS_NONE_WORD(text.c_str(), static_cast<int32_t>(text.size()))) text.clear();
        if (!ok(c.CHARTHEADER(&chart, text.c_str(), 1))) return RUN_CHART_FAILED;
    }
    for (int32_t k = 4; k <= 5 && k <= n; ++k) {
        if (f.tag[arg(k)] == TAG_DEFAULT_ARG) continue;
        int32_t mode = 0;
        if (!label_argument(work, st, f, arg(k), k == 5, mode, text)) return RUN_CHART_ARGUMENT;
        const int result = k == 4 ? c.CHARTLEGEND(&chart, &mode, text.c_str(), 1)
                                  : c.CHARTAXISLABELS(&chart, &mode, text.c_str(), 1);
        if (!ok(result)) return RUN_CHART_FAILED;
    }
    // NUMBIN is the fallback when argument 6 is absent or defaulted; the host gets a bin count
    // either way.
    int32_t bins = st.NUMBIN;
    if (n >= 6 && f.tag[arg(6)] != TAG_DEFAULT_ARG) {
        if (f.tag[arg(6)] != TAG_VALUE && f.tag[arg(6)] != TAG_VARIABLE) return RUN_CHART_ARGUMENT;
        bins = bins_of(f.value[arg(6)]);
    }
    if (!ok(c.CHARTHISTOBINS(&chart, &bins))) return RUN_CHART_FAILED;
    // Comes last, after the template, type, header, labels and bins have all been handed over.
    if (!ok(c.CHARTDISPLAY(&chart))) return RUN_CHART_FAILED;
    return 0;
}

int32_t run_classic_chart(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n) {
    int32_t status = 0;
    PACK_VAR_ARRAYS(work, st, 0, status);
    refresh_code(work, st, f);
    if (status != 0) return RUN_OUT_OF_MEMORY;
    // Deferred errors are dealt with before the host is asked for a chart, so this exit has no
    // chart to delete.
    if ((status = deferred_error(work, st, f, n)) != 0) return status;
    if (!classic_chart_host_installed()) return RUN_NOT_BUILT;
    const ClassicChartCallbacks& c = classic_chart_host();
    intptr_t chart = 0;
    if ((c.CHARTCREATE(&st, &chart) & 1) == 0) return RUN_CHART_FAILED;
    status = fill_classic_chart(work, st, f, n, chart);
    // Runs whether or not filling succeeded, so a chart that was created is also given back on the
    // error paths. A filling error takes precedence over a failed delete.
    const int deleted = c.CHARTDELETE(&chart);
    refresh_code(work, st, f);
    if (status != 0) return status;
    if ((deleted & 1) == 0) return RUN_CHART_FAILED;
    // Reached on success only; the failure exits above leave the arguments on the stack.
    pop_entries(f, n);
    return 0;
}

int32_t run_chart_build(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t n) {
    int32_t status = 0;
    PACK_VAR_ARRAYS(work, st, 0, status);
    refresh_code(work, st, f);
    if (status != 0) return RUN_OUT_OF_MEMORY;
    if ((status = deferred_error(work, st, f, n)) != 0) return status;
    const int32_t first = f.top - n + 1;
    if (chart_hooks.build == nullptr) return not_built(st, f, opcode);
    // The three pointers address the lowest argument, so values[0], indexes[0] and tags[0] all
    // describe argument 1.
    chart_hooks.build(work, st, opcode, n, &f.value[first], &f.index[first], &f.tag[first], status);
    refresh_code(work, st, f);
    // Turns the builder's CHART_ codes into run statuses. CHART_ARGUMENT_MISFIT has no case of its
    // own and falls to the default, as would an unknown code.
    switch (status) {
        case CHART_DONE: break;
        case CHART_CALL_FAILED: return RUN_CHART_FAILED;
        case CHART_NO_MEMORY: return RUN_OUT_OF_MEMORY;
        default: return RUN_CHART_ARGUMENT;
    }
    RELEASE_ALL_TEXTS(st, f);
    pop_entries(f, n);
    return 0;
}

int32_t run_plot(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t n) {
    if (n < kPlotMinArguments) return RUN_CHART_ARGUMENT;
    int32_t status = deferred_error(work, st, f, n);
    if (status != 0) return status;
    if (chart_hooks.plot_function == nullptr) return not_built(st, f, opcode);
    const int32_t first = f.top - n + 1;
    // Kept so that a change of MAXVARS during the hook can be noticed afterwards.
    const int32_t before = st.MAXVARS;
    chart_hooks.plot_function(work, st, opcode, n, &f.value[first], &f.index[first], &f.tag[first], status);
    refresh_code(work, st, f);
    // If MAXVARS went from 100 to 150, the variable references on the stack are shifted by 50.
    // This precedes the status tests, so it also happens when the plot failed.
    if (st.MAXVARS != before) SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - before);
    // Unlike the build hook, this one is read as returning run statuses: these three pass
    // unchanged, and another nonzero value becomes RUN_CHART_PROCEDURE.
    if (status == RUN_OUT_OF_MEMORY || status == RUN_CHART_FAILED || status == RUN_CHART_ARGUMENT) return status;
    if (status != 0) return RUN_CHART_PROCEDURE;
    RELEASE_ALL_TEXTS(st, f);
    pop_entries(f, n);
    return 0;
}

}  // namespace

// Returns true when the opcode was handled here, with the outcome in status; on false, status is
// untouched and the caller must look elsewhere.
bool dispatch_charts(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    if (opcode != OP_CHART && (opcode < OP_CHARTBAR || opcode > OP_CHARTGANTT)) return false;
    if (f.evaluator) return false;  // the evaluator reports them as unsupported
    // The word after the opcode holds the argument count. Clamping it to the stack height keeps
    // the lowest argument at position 1 or above: a count of 5 with f.top = 3 is run as 3.
    const int32_t n = std::clamp(code_word(f, f.IP + 1), 0, f.top);
    // Steps over the count word before the statement runs, so IP has moved on even if the
    // statement fails.
    f.IP += 1;
    host().PRINTB();
    if (opcode == OP_CHART) {
        status = run_classic_chart(work, st, f, n);
    } else if (!is_true(IS_API_BUILD()) && !chart_host_installed()) {
        // The desktop program has not registered its chart window.
        status = RUN_NOT_BUILT;
    } else if (opcode >= OP_CHARTPCURVE && opcode <= OP_CHARTPSURFAC) {
        status = run_plot(work, st, f, opcode, n);
    } else {
        status = run_chart_build(work, st, f, opcode, n);
    }
    return true;
}
