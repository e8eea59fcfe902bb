/*
 * Solves the loaded stochastic model with the library's stochastic solver and brings back its
 * status and scenario results. A run first sets the solver choice and checks the scenario count,
 * then solves, and reads the scenario statistics and scenario 1 when the solve ended as Done.
 * Results pass through the state record, while a failing library call leaves its code and routine
 * in the run context. The expected-value parameter may be switched off for a second solve, so its
 * old value goes back as the last step, whether or not the scenarios could be read.
 */
#include "engine/solver/stochastic_solve.h"

#include <cmath>
#include <string>

#include "engine/generator/option_transfer.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"
#include "engine/solver/model_class.h"
#include "engine/solver/scenario_solutions.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int kParamSolverChoice = 6605, kParamSolverOption = 6604, kParamDebugLevel = 6619;
constexpr int kParamExpectedValues = 6609;
constexpr int kItemScenarios = 13221;

// Items of the deterministic equivalent: with more than two stages, then with one or two.
struct DeteqItems {
    // The values of the items in one list are summed into one count: if the two integers items
    // read 4 and 3, the count is 7. The array lengths must match the lengths deteq_counts passes
    // to items.
    int rows, columns, integers[2], nl_columns[2], nl_rows[2], nonzeros[2], nl_nonzeros[3];
};
constexpr DeteqItems kMultistage = {13236, 13234, {13260, 13261}, {13292, 13256}, {13293, 13252},
                                    {13259, 13329}, {13263, 13264, 13265}};
constexpr DeteqItems kSingleStage = {13313, 13312, {13320, 13321}, {13327, 13318}, {13326, 13314},
                                     {13319, 13328}, {13323, 13324, 13325}};

class StochasticSolve {
public:
    StochasticSolve(WORKWORD* work, PRXTYPE& st, SolverRunContext& run) : work_(work), st_(st), run_(run) {}
    RunOutcome run();

private:
    // Records the failure for the caller and yields the outcome, so a step can return it directly.
    // The routine is null where the code does not come from one named library call.
    RunOutcome library_error(int32_t code, const char* routine) {
        run_.failed_code = code;
        run_.failed_routine = routine;
        return RunOutcome::LibraryError;
    }
    // A refused parameter is reported but does not end the run.
    void set_parameter(int id, int value) {
        if (int32_t code = W_KSsetModelIntParameter(&st_.KSMODEL, id, value); code > 0) {
            SET_ERRTXT(st_, "KSsetModelIntParameter");
            REPORT_SOLVER_ERROR(st_, code, reported_);
        }
    }
    // The sum of the library's items, -1 when one cannot be read.
    int32_t items(const int* list, int n) {
        int32_t sum = 0;
        for (int k = 0; k < n; ++k) {
            int v = 0;
            // One unreadable item spoils the whole sum, so a partial total is not taken for a
            // count.
            if (W_KSgetInfo(&st_.KSMODEL, list[k], &v) != 0) return -1;
            sum += v;
        }
        return sum;
    }
    void deteq_counts();
    RunOutcome solve_loop();
    RunOutcome solve_once();
    RunOutcome load_scenarios();
    RunOutcome scenario_failure(int32_t status);

    WORKWORD* work_;
    PRXTYPE& st_;
    SolverRunContext& run_;
    int32_t reported_ = 0;
    // Set only once saved_ holds a value read from the library, so run() never writes back the
    // initial 0.
    bool restore_ = false;
    int saved_ = 0;
};

void StochasticSolve::deteq_counts() {
    const DeteqItems& t = st_.NSTAGES > 0 ? kMultistage : kSingleStage;
    const int32_t rows = items(&t.rows, 1);
    // The -1 has to be tested before 1 is added, since -1 + 1 would read as a count of 0. A
    // library count of 20 gives 21.
    st_.DECONS = rows < 0 ? -1 : rows + 1;
    st_.DEVARS = items(&t.columns, 1);
    st_.DEINTVARS = items(t.integers, 2);
    st_.DENLVARS = items(t.nl_columns, 2);
    st_.DENLCONS = items(t.nl_rows, 2);
    st_.DENONZ = items(t.nonzeros, 2);
    st_.DENLNONZ = items(t.nl_nonzeros, 3);
}

RunOutcome StochasticSolve::solve_once() {
    // Limits are passed here, not in run(), so that a re-solve gets them again.
    PASS_LIMITS(st_, 0);
    int status = 0;
    // The code is kept and not tested at once, because a nonzero code can also come from an
    // interrupt. It counts as a library error only when both interrupt checks below find none.
    int32_t rc = W_KSsolveSP(&st_.KSMODEL, &status);
    st_.PROGRESSBOX = 0;
    void* user = &st_;
    if (int32_t code = W_KSsetCallback(&st_.KSMODEL, INTERRUPT_CALLBACK, user); code > 0)
        return library_error(code, "KSsetCallback");
    if (int32_t code = MAP_MODEL_TYPE(st_); code != 0) return library_error(code, nullptr);
    deteq_counts();
    const int32_t a = CHECK_INTERRUPT(st_);
    const int32_t b = a == 0 ? INTERRUPT_FROM_SOLVER_CODE(st_, rc) : 0;
    if (a == 0 && b == 0) {
        if (rc > 0) return library_error(rc, "KSsolveSP");
    } else {
        // An interrupted solve is no failure: after the message the status is still read and Done
        // returned, so the scenario results are loaded as well.
        const int32_t i = st_.INTERRUPT_STATUS;
        ERRMSH(work_, st_, i == 2 ? ERR_TIME_LIMIT_EXCEEDED : i == 3 ? ERR_ITERATION_LIMIT_EXCEEDED : ERR_USER_INTERRUPT);
    }
    // This has to come before CLEAR_INTERRUPT, because GET_SOLVE_STATUS looks at INTERRUPT_STATUS
    // when it judges an unknown status.
    if (int32_t code = GET_SOLVE_STATUS(st_); code > 0) return library_error(code, "KSgetInfoI");
    CLEAR_INTERRUPT(st_);
    return RunOutcome::Done;
}

RunOutcome StochasticSolve::solve_loop() {
    bool resolved = false;
    while (true) {
        const RunOutcome outcome = solve_once();
        if (outcome != RunOutcome::Done) return outcome;
        // At most two solves take place: the second needs an unbounded first answer and SPEXPV of
        // at least 1, and resolved then ends the loop whatever the second answer is.
        if (st_.SOLUTION_STATUS != STATUS_UNBOUNDED || resolved || st_.SPEXPV < 1) return RunOutcome::Done;
        int p = 0;
        if (int32_t code = W_KSgetModelIntParameter(&st_.KSMODEL, kParamExpectedValues, &p); code != 0)
            return library_error(code, "KSgetModelIntParameter");
        // With the parameter already off, a second solve would only repeat the first.
        if (p < 1) return RunOutcome::Done;
        saved_ = p;
        restore_ = true;
        if (int32_t code = W_KSsetModelIntParameter(&st_.KSMODEL, kParamExpectedValues, 0); code != 0)
            return library_error(code, "KSsetModelIntParameter");
        host().SETPANE0LOCK2(&st_, "Re-solving due to unbounded Wait-and-See solution...");
        std::string line = "* Model was re-solved due to unbounded Wait-and-See solution. *";
        WRITE_LINE(st_, st_.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
        resolved = true;
    }
}

RunOutcome StochasticSolve::scenario_failure(int32_t status) {
    // Status 1 is lack of memory, 2 means the library's code is in ERRIA1, and 3 is an arithmetic
    // error whose message is given here. Other values are taken as library codes themselves.
    if (status == 1) return RunOutcome::OutOfMemory;
    if (status == 2) return library_error(st_.ERRIA1, nullptr);
    if (status == 3) {
        ERRMSH(work_, st_, ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR);
        st_.SOLUTION_STATUS = STATUS_UNKNOWN;
        RLSGENERATED(work_, st_);
        return RunOutcome::Ended;
    }
    return library_error(status, "KSsolveSP");
}

// The statistics over all scenarios, then scenario 1 as the model's solution.
RunOutcome StochasticSolve::load_scenarios() {
    int32_t status = 0;
    SCENARIO_STATISTICS(work_, st_, status);
    if (status != 0) return scenario_failure(status);
    int32_t availability = 0;
    GET_SCENARIO_SOLUTIONS(work_, st_, 1, availability, status);
    if (status != 0) return scenario_failure(status);
    return RunOutcome::Done;
}

RunOutcome StochasticSolve::run() {
    int choice = 0;
    // The choice follows the solve class; SOLVEL counts only for a continuous model without
    // nonlinear variables, and the remaining cases keep 0.
    if (st_.SOLVECLASS == SOLVECLASS_GLOBAL) choice = 7;
    else if (st_.SOLVECLASS == SOLVECLASS_MULTISTART) choice = 6;
    else if (st_.SOLVECLASS == SOLVECLASS_CONTINUOUS && st_.SMNLVARS < 1) choice = st_.SOLVEL;
    set_parameter(kParamSolverChoice, choice);
    set_parameter(kParamSolverOption, 0);
    double scenarios = 0.0;
    if (int32_t code = W_KSgetStocInfo(&st_.KSMODEL, kItemScenarios, 0, &scenarios); code != 0) {
        st_.NSCEN = -INTBIG;
        return library_error(code, "KSgetStocDInfo");
    }
    // The count arrives as a double because scenarios multiply quickly. It is compared before the
    // cast below, as casting a double outside the int32_t range is undefined.
    if (scenarios > INTBIG) {
        st_.ERRRA1 = scenarios;
        ERRMSH(work_, st_, ERR_NUMBER_SCENARIOS_EXCEEDS_MAXIMUM);
        return RunOutcome::Ended;
    }
    st_.NSCEN = static_cast<int32_t>(std::trunc(scenarios));
    if (st_.NSCEN < 2) {
        ERRMSH(work_, st_, ERR_STOCHASTIC_MODELS_MUST_LEAST);
        return RunOutcome::Ended;
    }
    if (st_.TRACELV >= 1) {
        set_parameter(kParamDebugLevel, 7);
        // Debug copies of the model in the working directory.
        // The stochastic file set is not written by this library yet: that
        // copy is refused as not supported, the solve goes on. The
        // parameters go beside the file set, never to KORVA.PAR: that name
        // is read before every later solve and would change it.
        if (int32_t code = W_KSwriteSMPIFile(&st_.KSMODEL, "SPMPS.CORE", "SPMPS.TIME", "SPMPS.STOC");
            code == W_NOT_AVAILABLE()) {
            ERRMSH(work_, st_, ERR_COMMAND_NOT_SUPPORTED);
        } else if (code > 0) {
            SET_ERRTXT(st_, "KSwriteSMPIFile");
            REPORT_SOLVER_ERROR(st_, code, reported_);
        }
        if (int32_t code = W_KSwriteModelParameter(&st_.KSMODEL, "SPMPS.PAR"); code > 0) {
            SET_ERRTXT(st_, "KSwriteModelParameter");
            REPORT_SOLVER_ERROR(st_, code, reported_);
        }
    }
    RunOutcome outcome = solve_loop();
    if (outcome == RunOutcome::Done) outcome = load_scenarios();
    // Reached after failed solves and failed scenario reads too, since both only set outcome and
    // do not return early.
    if (restore_) W_KSsetModelIntParameter(&st_.KSMODEL, kParamExpectedValues, saved_);
    return outcome;
}

}  // namespace

RunOutcome STOCHASTIC_SOLVE(WORKWORD* work, PRXTYPE& st, SolverRunContext& run) {
    return StochasticSolve(work, st, run).run();
}
