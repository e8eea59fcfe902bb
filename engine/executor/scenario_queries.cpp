// The scenario functions of both interpreters: @SPNUMSCENE, @SPPRBSCENE,
// @SPLOADSCENE and (executor only) the statistics of a variable or row over
// the scenarios of the solved stochastic program, @SPMEAN, @SPSTDDEV,
// @SPMIN and @SPMAX. The language numbers scenarios from 1, the solver
// library from 0.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Run statuses of the scenario functions (their messages: CALC_RUN_STATUS_MESSAGE).
constexpr int32_t kNoStages = 8;            // 71
constexpr int32_t kBadScenarioIndex = 97;   // 313
constexpr int32_t kScenarioOutOfRange = 98; // 314
constexpr int32_t kScenarioNotLoaded = 99;  // 320
constexpr int32_t kLibraryError = 121;      // 191
constexpr double kIntegral = 1e-6;

void make_plain(ExecFrame& f, int32_t pos, double v) {
    f.value[pos] = v;
    f.tag[pos] = TAG_VALUE;
    f.index[pos] = -1;
    f.flag[pos] = 0;
}

bool valid_scenario(const PRXTYPE& st, double s) {
    return st.NSTAGES > 0 && st.NSCEN > 0 && s >= 1 && s <= st.NSCEN && std::fabs(s - std::trunc(s)) <= kIntegral;
}

// The scenario index of messages 314 and 320. The run's record reaches the
// state only where it is not 0, so an index of 0 would show whatever an
// earlier message left there: the state's field is written too.
void set_scenario_index(PRXTYPE& st, ExecFrame& f, int32_t index) {
    set_message_int(st, f, 1, index);
    if (!f.evaluator) st.ERRIA1 = index;
}

int32_t truncated(double s) { return static_cast<int32_t>(std::trunc(std::clamp(s, -2147483647.0, 2147483647.0))); }

int32_t run_count(PRXTYPE& st, ExecFrame& f) {
    if (!f.evaluator && st.NSTAGES <= 0) {
        set_message_int(st, f, 3, f.IP);
        return kNoStages;
    }
    push_value(f, st.NSCEN);
    return 0;
}

int32_t run_probability(PRXTYPE& st, ExecFrame& f) {
    if (f.top < 1) return stack_underflow(f);
    const int32_t pos = f.top;
    if (has_frame(f, pos)) return 0;
    const double s = f.value[pos];
    if (!valid_scenario(st, s)) {
        if (f.evaluator) {
            make_plain(f, pos, 0.0);
            return 0;
        }
        set_scenario_index(st, f, truncated(s));
        return kScenarioOutOfRange;
    }
    double probability = 0.0;
    if (W_KSgetStocParOutcomes_PROB(&st.KSMODEL, truncated(s) - 1, &probability) > 0) {
        if (f.evaluator) {
            make_plain(f, pos, 0.0);
            return 0;
        }
        set_scenario_index(st, f, truncated(s));
        return kScenarioNotLoaded;
    }
    make_plain(f, pos, probability);
    return 0;
}

int32_t run_load(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 1) return stack_underflow(f);
    const int32_t pos = f.top;
    if (st.NSTAGES <= 0 || st.NSCEN <= 0) return kBadScenarioIndex;
    if (is_text(f, pos)) return RUN_TEXT_IN_ARITHMETIC;
    if (has_frame(f, pos)) return 0;
    fold_tags(work, st, f, pos, 1);
    const double s = f.value[pos];
    const int32_t t = truncated(s);
    pop_entries(f);
    if (std::fabs(s - t) > kIntegral) return kBadScenarioIndex;
    int32_t undefined = 0, status = 0;
    GET_SCENARIO_SOLUTIONS(work, st, t, undefined, status);
    refresh_code(work, st, f);
    if (status != 0 || undefined > 0) {
        set_scenario_index(st, f, t);
        return status != 0 ? kScenarioOutOfRange : kScenarioNotLoaded;
    }
    st.SPLOADSCEN = t;  // @SOLU reports this scenario
    return 0;
}

int32_t run_statistic(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    if (f.top < 1) return stack_underflow(f);
    const int32_t pos = f.top;
    const int32_t m = opcode - OP_SPMEAN + 1;
    set_message_int(st, f, 1, m + 4);
    if (is_text(f, pos)) return raise_error(work, st, f, pos, RUN_ROW_NOT_FOUND, true);
    if (has_frame(f, pos)) return 0;
    if (st.NSTAGES < 0) return raise_error(work, st, f, pos, RUN_ROW_NOT_FOUND, true);
    int32_t kind = 0;
    if (f.tag[pos] == TAG_VARIABLE) kind = 1;
    else if (f.tag[pos] == TAG_ROW) kind = 2;
    else return RUN_ROW_NOT_FOUND;
    double results[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t status = 0;
    SP_STATISTICS(work, st, kind, f.index[pos], 0, results, status);
    refresh_code(work, st, f);
    if (status != 0) {
        const char* routine = "KSgetSPStats";
        std::memset(f.runstat->text1, ' ', sizeof f.runstat->text1);
        std::memcpy(f.runstat->text1, routine, std::strlen(routine));
        if (status == 1) return RUN_OUT_OF_MEMORY;
        if (status == 2) return kLibraryError;
        set_message_int(st, f, 1, f.IP);
        set_message_int(st, f, 3, f.IP);
        return RUN_UNDEFINED_ARITHMETIC;
    }
    make_plain(f, pos, results[m - 1]);
    return 0;
}

}  // namespace

bool dispatch_scenario_queries(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_SPNMSCEN: status = run_count(st, f); return true;
        case OP_SPPRSCEN: status = run_probability(st, f); return true;
        case OP_SPLDSCEN:
        case OP_SPMEAN:
        case OP_SPSTDDEV:
        case OP_SPMIN:
        case OP_SPMAX:
            // Not functions of a single expression: the evaluator does not run them.
            if (f.evaluator) {
                report_unsupported(st, f, opcode);
                status = EVAL_UNSUPPORTED_OPCODE;
                return true;
            }
            status = opcode == OP_SPLDSCEN ? run_load(work, st, f) : run_statistic(work, st, f, opcode);
            return true;
        default: return false;
    }
}
