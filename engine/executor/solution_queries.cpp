// Solution queries of CALC code and data-output expressions: @DUAL,
// @RANGEU, @RANGED, @STATUS, @ITERS, @OBJBND, @TIME and (executor only)
// @SOLU. They read what the last solve left; nothing here solves.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/range_values.h"
#include "engine/executor/service_texts.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/executor/solve_statements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"

namespace {

// Answers queries about a solved model by rewriting or pushing entries of the operand stack. The
// dual and range queries take the reference on top of the stack, use its tag and index to read a
// row or a variable, and overwrite that same entry with a plain number. The status, iteration,
// bound and time queries push one number and read no operand. The report statement consumes a
// counted group of arguments, calls the registered report hook and leaves no result. Failures come
// back as statuses, and these differ between the evaluator and the executor.
constexpr int32_t kNameWidth = 64;
constexpr int32_t kHeaderLength = 799;
// Message argument 1 of message 222: the function's line.
constexpr int32_t kFunctionDual = 1, kFunctionRangeU = 2, kFunctionRangeD = 3;

// Overwrites the entry in place, so the stack height does not change. Index -1 and flag 0 drop the
// old reference and any error frame, so a caller must read f.index[pos] before it calls this.
void make_plain(ExecFrame& f, int32_t pos, double v) {
    f.value[pos] = v;
    f.tag[pos] = TAG_VALUE;
    f.index[pos] = -1;
    f.flag[pos] = 0;
}

// A query that got neither a variable nor a row.
int32_t not_a_reference(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t function, int32_t evaluator_status) {
    set_message_int(st, f, 1, function);
    // The evaluator's status is chosen by the caller, while the executor reports
    // RUN_ROW_NOT_FOUND. run_dual can pass 0 because only its executor path gets here.
    return raise_error(work, st, f, f.top, f.evaluator ? evaluator_status : RUN_ROW_NOT_FOUND, true);
}

int32_t run_dual(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 1) return stack_underflow(f);
    const int32_t pos = f.top;
    if (is_text(f, pos)) return f.evaluator ? EVAL_TEXT_IN_ARITHMETIC : RUN_TEXT_IN_ARITHMETIC;
    if (has_frame(f, pos)) return 0;  // its deferred error travels on
    // The executor returns a status at once, while the evaluator attaches the error to the entry.
    if (st.DUALCO <= 0) {
        if (!f.evaluator) return RUN_NO_DUALS;
        return raise_error(work, st, f, pos, EVAL_DUALS_OFF, true);
    }
    double value = 0.0, price = 0.0;
    if (f.tag[pos] == TAG_ROW) {
        GET_ROW_SOLUTION(work, st, f.index[pos], value, price, 0);
    } else if (f.tag[pos] == TAG_VARIABLE) {
        GET_VAR_SOLUTION(work, st, f.index[pos], value, price, 0);
    } else {
        if (f.evaluator) return EVAL_TEXT_IN_ARITHMETIC;
        return not_a_reference(work, st, f, kFunctionDual, 0);
    }
    make_plain(f, pos, price);
    return 0;
}

int32_t run_range(WORKWORD* work, PRXTYPE& st, ExecFrame& f, bool up) {
    if (f.top < 1) return stack_underflow(f);
    const int32_t pos = f.top;
    // Integer variables rule out ranges before DUALCO is looked at. DUALCO must then be exactly 2:
    // with DUALCO 1, @DUAL still answers but both range queries raise an error.
    if (st.SMINTVARS > 0) return f.evaluator ? EVAL_RANGE_UNAVAILABLE : RUN_RANGE_ON_INTEGER;
    if (st.DUALCO != 2) return raise_error(work, st, f, pos, f.evaluator ? EVAL_RANGE_UNAVAILABLE : RUN_RANGES_OFF, true);
    double current = 0.0, increase = 0.0, decrease = 0.0;
    if (f.tag[pos] == TAG_VARIABLE) {
        GET_VAR_RANGE(work, st, f.index[pos], LTRUE, current, increase, decrease);
    } else if (f.tag[pos] == TAG_ROW) {
        GET_ROW_RANGE(work, st, f.index[pos], LTRUE, current, increase, decrease);
    } else {
        return not_a_reference(work, st, f, up ? kFunctionRangeU : kFunctionRangeD, EVAL_NOT_A_REFERENCE);
    }
    make_plain(f, pos, up ? increase : decrease);
    return 0;
}

// The name of a report object: an attribute, a row family or a scalar variable.
std::string object_name(WORKWORD* work, PRXTYPE& st, int32_t tag, int32_t index) {
    BLOCK_HANDLE names = 0;
    int32_t count = 0;
    if (tag == TAG_ATTRIBUTE) names = st.ATTRNAMEH, count = st.NATTRS;
    if (tag == TAG_ROWVEC) names = st.RNAMEH, count = st.NROWNAMES;
    if (tag == TAG_VARIABLE) names = st.SCLNAMEH, count = st.NSCLVARS;
    // A variable of an attribute has no entry of its own: the whole model is reported.
    if (names <= 0 || index < 1 || index > count) return std::string();
    char buffer[kNameWidth];
    int32_t length = 0;
    GET_PACKED_NAME(block_addr(work, st, names), index, kNameWidth, buffer, length);
    // A negative length would become a huge size_t, so it counts as an empty name.
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

int32_t run_solu(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (solve_driver_hooks.solution_report == nullptr) return not_built(st, f, OP_SOLU);
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    // As n is at most f.top, the first argument sits at position 1 or higher. That lets 0 mean
    // "not given" for header_pos and object.
    if (n < 0 || n > f.top) return stack_underflow(f);
    int32_t full = 1, object = 0;
    bool has_full = false;
    int32_t header_pos = 0;
    for (int32_t pos = f.top - n + 1; pos <= f.top; ++pos) {
        const int32_t tag = f.tag[pos];
        // A second number or a second text falls through to the usage error, whereas a later
        // object replaces an earlier one.
        if (tag == TAG_VALUE && !has_full) {
            has_full = true;
            // Clamped before the cast, because converting a double outside the int32_t range is
            // undefined. The fraction is dropped: 2.9 becomes 2.
            full = static_cast<int32_t>(std::trunc(std::clamp(f.value[pos], -2147483648.0, 2147483647.0)));
        } else if (tag == TAG_TEXT && header_pos == 0) {
            header_pos = pos;
        } else if (tag == TAG_ATTRIBUTE || tag == TAG_ROWVEC || tag == TAG_VARIABLE) {
            object = pos;
        } else {
            return RUN_SOLU_USAGE;
        }
    }
    std::string header;
    if (header_pos > 0) {
        header = ENTRY_TEXT(work, st, f, header_pos).substr(0, kHeaderLength);
        // The header characters are already copied, so the temporary block can go before the
        // report runs.
        RELEASE_NEWEST_TEXT(st, f, f.index[header_pos]);
    }
    const std::string name = object > 0 ? object_name(work, st, f.tag[object], f.index[object]) : std::string();

    const int32_t saved_terse = st.TERSEO;
    // TERSEO is zero only while the report runs; the saved value returns right after it.
    st.TERSEO = 0;
    const int32_t header_length = static_cast<int32_t>(header.size());
    const int32_t name_length = static_cast<int32_t>(name.size());
    solve_driver_hooks.solution_report(work, st, full, header.c_str(), header_length, name.c_str(), name_length);
    st.TERSEO = saved_terse;
    refresh_code(work, st, f);
    pop_entries(f, n);
    host().PRINTB();
    return 0;
}

}  // namespace

int32_t STATUS_QUERY_CODE(const PRXTYPE& st) {
    // 3 remains the answer when OUTPUT_VALUE_KIND leaves the code unset.
    int32_t code = 3;
    OUTPUT_VALUE_KIND(st, code);
    return code;
}

// Returns whether the opcode was handled here. The cases that only push a number leave status
// untouched, so the caller must set it beforehand.
bool dispatch_solution_queries(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_DUAL: status = run_dual(work, st, f); return true;
        case OP_RANGEU: status = run_range(work, st, f, true); return true;
        case OP_RANGED: status = run_range(work, st, f, false); return true;
        case OP_STATUS: push_value(f, STATUS_QUERY_CODE(st)); return true;
        case OP_ITERS: push_value(f, st.SOLSTATE); return true;
        case OP_OBJBND: push_value(f, st.KSBOUND); return true;
        case OP_TIME: push_value(f, CLOCKGETRUNTIME(st)); return true;
        case OP_SOLU:
            if (f.evaluator) return false;  // not an expression function
            status = run_solu(work, st, f);
            return true;
        default: return false;
    }
}
