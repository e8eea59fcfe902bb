/*
 * Runs the library on the generated model in KSMODEL and leaves status, objective and interrupt
 * state in the state record. A run picks a solver class, passes options and start point, installs
 * callbacks, starts the fitting library solve and reads the results back; stochastic models branch
 * off after the callbacks. The steps return a RunOutcome, and anything but Done ends the chain.
 * Library and memory failures become messages in one place, and the exit steps follow on every
 * path to undo what the run changed temporarily.
 */
#include "engine/solver/solver_run.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/generator/api_params.h"
#include "engine/generator/generation_driver.h"
#include "engine/generator/model_handoff.h"
#include "engine/generator/runtime_values.h"
#include "engine/generator/start_points.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/solver/model_class.h"
#include "engine/solver/new_solution.h"
#include "engine/solver/result_summary.h"
#include "engine/solver/solve_command.h"
#include "engine/solver/solver_driver.h"
#include "engine/solver/solver_race.h"
#include "engine/solver/stochastic_solve.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"

namespace {

// The two after-solve steps give these library codes messages of their own and release the
// generated model, instead of reporting a general library error.
constexpr int32_t kCodeNotConvex = 2018, kCodeGlobalUnsupported = 2038;
constexpr int kItemLpObjective = 11201, kItemBarrierIterations = 11209, kItemSimplexIterations = 11210;
constexpr int kItemBarrierMethodUsed = 11224;

bool has_integers(const PRXTYPE& st) { return st.SMINTVARS > 0; }
bool has_nonlinear(const PRXTYPE& st) { return st.SMNLVARS > 0; }

// A user stop and a solver-only stop share one message. A code without a case gives -1, so callers
// pass only a positive interrupt code.
int32_t interrupt_message(int32_t code) {
    switch (code) {
        case INTERRUPT_BY_USER:
        case INTERRUPT_SOLVER_ONLY: return ERR_USER_INTERRUPT;
        case INTERRUPT_TIME_LIMIT: return ERR_TIME_LIMIT_EXCEEDED;
        case INTERRUPT_LIBRARY_LIMIT: return ERR_ITERATION_LIMIT_EXCEEDED;
        default: return -1;
    }
}

// The solver class of the run.
void choose_class(WORKWORD* work, PRXTYPE& st) {
    // The class set here is a default that the tests below may replace. A linear model without
    // integers keeps it.
    if (!has_integers(st)) {
        st.SOLVECLASS = st.NSTAGES != 0 ? SOLVECLASS_CONTINUOUS : SOLVECLASS_STANDARD;
    } else {
        st.SOLVECLASS = SOLVECLASS_STANDARD;
        // Branch-and-price is taken only for linear integer models. With nonlinear variables
        // present BNPBLK is passed over, and the global and multistart tests decide.
        if (st.BNPBLK != 0 && !has_nonlinear(st)) {
            st.SOLVECLASS = SOLVECLASS_BRANCH_AND_PRICE;
            return;
        }
    }
    if (!has_nonlinear(st)) return;
    if (st.GLOBAL >= 1) {
        st.SOLVECLASS = SOLVECLASS_GLOBAL;
    } else if (st.MULTIS >= 2) {
        // With NSLPSV equal to 1 the multistart request only raises a message and the default
        // class stays. Integer variables also keep the standard class, whatever MULTIS asks for.
        if (st.NSLPSV == 1)
            ERRMSH(work, st, ERR_MULTISTART_OPTION_NOT_USED);
        else
            st.SOLVECLASS = has_integers(st) ? SOLVECLASS_STANDARD : SOLVECLASS_MULTISTART;
    } else if (st.MULTIS == 0 && !has_integers(st) && st.SMCOLS <= 5 && st.SMQCNONZ == 0) {
        // Small continuous nonlinear models get multistart unasked: with GLOBAL and MULTIS both 0
        // and no quadratic nonzeros, 5 columns lead here, while 6 columns keep the default class.
        st.SOLVECLASS = SOLVECLASS_MULTISTART;
    }
}

class SolverRun {
public:
    // The method name is a field of 32 blanks without a closing zero byte; it stays blank unless a
    // race of LP methods names its winner.
    SolverRun(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) { std::memset(run_.method, ' ', 32); }
    void run();

private:
    RunOutcome solve_nonempty();
    RunOutcome prepare();
    RunOutcome install_callbacks();
    RunOutcome dispatch(int32_t& rc);
    RunOutcome after_integer_solve(int32_t rc);
    RunOutcome after_continuous_solve(int32_t rc);
    RunOutcome clarify_infeasible_or_unbounded();
    RunOutcome race(int32_t& rc);
    RunOutcome ended_by_interrupt(int32_t code);
    RunOutcome library_error(int32_t code, const char* routine) {
        run_.failed_code = code;
        run_.failed_routine = routine;
        return RunOutcome::LibraryError;
    }
    // For failures that have their own message. Returning Ended keeps report from adding a second
    // message or changing the status set here.
    RunOutcome give(int32_t message, int32_t status, bool release) {
        ERRMSH(work_, st_, message);
        st_.SOLUTION_STATUS = status;
        if (release) RLSGENERATED(work_, st_);
        return RunOutcome::Ended;
    }
    void empty_model();
    void report(RunOutcome outcome);
    void exit_steps(bool pane);

    WORKWORD* work_;
    PRXTYPE& st_;
    SolverRunContext run_;
    int32_t saved_timlim_ = 0;
};

// TIMLIM is saved before the first possible exit, because exit_steps restores it on every path.
// INTERRUPT is cleared so that a stop flag left by an earlier race can't end this one.
void SolverRun::run() {
    RESET_SOLUTION_STATUS(st_);
    saved_timlim_ = st_.TIMLIM;
    st_.INTERRUPT = 0;
    if (st_.SMCOLS == 0 && st_.SMROWS == 0) {
        empty_model();
        exit_steps(true);
        return;
    }
    // Set before the library is called, so a run that ends early leaves an unknown status and no
    // claim to primal or dual values.
    st_.SOLUTION_STATUS = STATUS_UNKNOWN;
    st_.HASPRIMAL = st_.HASDUAL = LFALSE;
    int u[8] = {};
    const int32_t code =
        W_KSgetDimensions(&st_.KSMODEL, &run_.n, &run_.m, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]);
    if (code != 0) {
        report(library_error(code, "KSgetDimensions"));
        exit_steps(true);
        return;
    }
    if (st_.MODLINES <= 0) {
        exit_steps(false);
        return;
    }
    report(solve_nonempty());
    exit_steps(true);
}

void SolverRun::empty_model() {
    int32_t* ints = st_.SOLVER_STATUS_INTS;
    ints[SB_ITERS] = ints[SB_STEPS] = 0;
    // With no rows and no columns there is nothing to solve: the library's solve is skipped and
    // the model counts as feasible, with the same number in the status and the front end's block.
    // With stages the status stays unknown.
    if (st_.NSTAGES <= 0) {
        st_.SOLUTION_STATUS = ints[SB_STATE] = STATUS_FEASIBLE;
        st_.HASPRIMAL = st_.HASDUAL = LTRUE;
        COPY_STRING_BLOCK(work_, st_, st_.SOLVTEXTH, st_.SOLVTEXTLEN);
        host().CLRSTS(1);
        READ_SOLVE_RESULTS(st_);
    } else {
        st_.SOLUTION_STATUS = ints[SB_STATE] = STATUS_UNKNOWN;
        st_.HASPRIMAL = st_.HASDUAL = LFALSE;
    }
}

RunOutcome SolverRun::solve_nonempty() {
    choose_class(work_, st_);
    // BNPBLK -1 needs the names in the library model and 1 needs the block structure, both before
    // the solve. Values of 2 or more skip this step and are checked after the solve. On s = 2 the
    // library's code is already in ERRIA1, and the null routine name leaves the error text alone.
    if (st_.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE && (st_.BNPBLK == -1 || st_.BNPBLK == 1)) {
        int32_t s = 0;
        if (st_.BNPBLK == -1)
            LOADNAMES(work_, st_, 0, s);
        else
            PASS_BLOCK_STRUCTURE(work_, st_, s);
        if (s == 1) return RunOutcome::OutOfMemory;
        if (s == 2) return library_error(st_.ERRIA1, nullptr);
    }
    RunOutcome outcome = prepare();
    if (outcome != RunOutcome::Done) return outcome;
    if ((outcome = install_callbacks()) != RunOutcome::Done) return outcome;
    // Stochastic models end here: they use neither dispatch nor SOLUTION_READBACK, and their
    // results are stored by STORE_FINAL_RESULTS.
    if (st_.NSTAGES >= 0) {
        if ((outcome = STOCHASTIC_SOLVE(work_, st_, run_)) != RunOutcome::Done) return outcome;
        STORE_FINAL_RESULTS(work_, st_);
        return RunOutcome::Done;
    }
    int32_t rc = 0;
    if ((outcome = dispatch(rc)) != RunOutcome::Done) return outcome;
    outcome = has_integers(st_) ? after_integer_solve(rc) : after_continuous_solve(rc);
    if (outcome != RunOutcome::Done) return outcome;
    return SOLUTION_READBACK(work_, st_, run_);
}

RunOutcome SolverRun::prepare() {
    const int32_t keep_counters = 0;
    host().CLRSTAT(&keep_counters);
    // An interrupt that is already pending ends the run before any prompt or option transfer.
    const int32_t pending = CHECK_INTERRUPT(st_);
    if (pending > 0) {
        ERRMSH(work_, st_, interrupt_message(pending));
        return RunOutcome::Ended;
    }
    COPY_STRING_BLOCK(work_, st_, st_.SOLVTEXTH, st_.SOLVTEXTLEN);
    const int32_t no_steps = 0;
    host().KSBPOST(&st_, &no_steps, " Solving ...");
    if (st_.OBJROW > 0) {
        // The integer division folds row types in pairs: 0 and 1 give sense 0, 2 and 3 give sense
        // 1. Without an objective row both fields keep their initial values.
        run_.sense = get_int(work_, st_, st_.ROWTYPH, st_.OBJROW) / 2;
        run_.has_objective = 1;
    }
    if (st_.NRTINIT > 0) {
        int32_t s = 0;
        PROMPT_RUNTIME_VALUES(work_, st_, 2, s);
        if (s > 0) {
            // A cancelled prompt keeps the list, so the next solve asks again.
            ERRMSH(work_, st_, ERR_USER_INTERRUPT);
            return RunOutcome::Ended;
        }
        // Answered: the list goes, count and capacity with its block, so a
        // second run (K-best, the silent re-solve) does not ask again.
        RLSBLK(st_, st_.RTINITH);
        st_.NRTINIT = st_.MAXRTINIT = 0;
    }
    // The custom parameters follow the general options, so where both set the same one the custom
    // value stays. The model and parameter files are written further down, after these transfers,
    // so that they show what the solve will use.
    PASS_SOLVER_OPTIONS(st_);
    APPLY_API_PARAMS(work_, st_);
    int32_t s = 0;
    PASS_START_POINT(work_, st_, s);
    if (s == 1) return RunOutcome::OutOfMemory;
    if (st_.TRACELV >= 1) {
        W_KSwriteMPSFile(&st_.KSMODEL, "PRAXO.MPS", 1);
        W_KSwriteKORVAFile(&st_.KSMODEL, "PRAXO.KTX");
        W_KSwriteMPIFile(&st_.KSMODEL, "PRAXO.MPS");
        W_KSwriteModelParameter(&st_.KSMODEL, "PRAXO.PAR");
    }
    if (st_.SOLVER_PARAM_FILE[0] != '\0') W_KSwriteModelParameter(&st_.KSMODEL, st_.SOLVER_PARAM_FILE);
    return RunOutcome::Done;
}

RunOutcome SolverRun::install_callbacks() {
    void* user = &st_;
    st_.SOLVEDVALUES = LFALSE;  // the variables hold start values until an incumbent arrives
    // The library hands the state record back to the callbacks as a bare pointer, so the record
    // must outlive their use. Only positive codes count as failures here.
    if (int32_t code = W_KSsetCallback(&st_.KSMODEL, SOLVE_PROGRESS_CALLBACK, user); code > 0)
        return library_error(code, "KSsetCallback");
    if (int32_t code = W_KSsetMIPCallback(&st_.KSMODEL, NEW_SOLUTION_CALLBACK(), user); code > 0)
        return library_error(code, "KSsetMIPCallback");
    if (int32_t code = W_KSsetGOPCallback(&st_.KSMODEL, NEW_SOLUTION_CALLBACK(), user); code > 0)
        return library_error(code, "KSsetGOPCallback");
    return RunOutcome::Done;
}

RunOutcome SolverRun::dispatch(int32_t& rc) {
    int status = STATUS_UNKNOWN;
    const bool global = st_.SOLVECLASS == SOLVECLASS_GLOBAL;
    // Next-best solutions come first: an integer model with NKBEST above 0 takes this branch even
    // when its class is global.
    if (has_integers(st_) && st_.NKBEST > 0) {
        rc = W_KSgetNextBestMIPSol(&st_.KSMODEL, &status);
    } else if ((has_integers(st_) || has_nonlinear(st_)) && global) {
        rc = W_KSsolveGOP(&st_.KSMODEL, &status);
        // The model type is mapped only after a successful global solve; a failing solve keeps its
        // own code in rc for the after-solve steps to report.
        if (rc == 0) {
            const int32_t code = MAP_MODEL_TYPE(st_);
            if (code != 0) return library_error(code, nullptr);
        }
    } else if (!has_integers(st_) && !has_nonlinear(st_) && st_.LCORES >= 2) {
        return race(rc);
    } else {
        // Integer models pass -1 and continuous nonlinear ones 0; only a linear model passes the
        // user's choice in SOLVEL. The status returned here is dropped, since the after-solve
        // steps read it from the model again.
        int32_t method = has_integers(st_) ? -1 : has_nonlinear(st_) ? 0 : st_.SOLVEL;
        int32_t solver_status = 0;
        rc = RUN_SOLVER_BY_CLASS(st_, method, st_.KSMODEL, solver_status);
    }
    return RunOutcome::Done;
}

// The race of LP methods: each slot solves its own copy of the model; the
// first to succeed wins and its copy becomes the solver model.
RunOutcome SolverRun::race(int32_t& rc) {
    constexpr int32_t kSlots = 4;
    // LCORES 8 gives 4 slots, the same limit that the parallel region applies, so the arrays are
    // never overrun.
    const int32_t slots = std::min(st_.LCORES, kSlots);
    const int32_t codes[kSlots] = {st_.LCORE1, st_.LCORE2, st_.LCORE3, st_.LCORE4};
    int32_t methods[kSlots] = {-1, -1, -1, -1}, items[kSlots] = {-1, -1, -1, -1}, rcs[kSlots] = {};
    intptr_t models[kSlots] = {};
    int32_t primal2 = 0;
    bool barrier = false;
    for (int32_t l = 0; l < slots; ++l) {
        switch (codes[l]) {
            case 1: methods[l] = 1, items[l] = kItemSimplexIterations; break;
            case 3: methods[l] = 3, items[l] = kItemBarrierIterations, barrier = true; break;
            // Code 4 starts no method in its own slot, which stays at -1 and is skipped; it only
            // sets primal2 for a barrier slot. With LCORES 3 and codes 1, 4, 3 the methods are 1,
            // -1, 3. Codes without a case, such as 0 or 2, select dual simplex.
            case 4: primal2 = 1; break;
            default: methods[l] = 2, items[l] = kItemSimplexIterations; break;
        }
    }
    if (primal2 == 1 && !barrier) return give(ERR_PRIMAL2_NOT_RUN_WITHOUT, STATUS_UNKNOWN, true);
    KS_CALLBACK callback = STOP_SOLVERS_CALLBACK;
    void* user = &st_;
    int32_t copy_error = 0, call_code = 0, status = 0, winner = 0;
    CONCURRENT_SOLVE_REGION(st_, models, methods, copy_error, call_code, callback, user, primal2, rcs, status,
                            winner);
    // When no slot succeeded, slot 1 stands in for the winner, so its return code reaches the
    // normal error handling. The method name stays blank.
    if (winner == 0) {
        winner = 1;
    } else if (st_.TERSEO < 2) {
        const char* name = "PRIMAL SIMPLEX #2";
        if (methods[winner - 1] == 3) {
            name = "BARRIER";
            int used = 0;
            // With primal2 set, a winning barrier slot may have finished by another method, so the
            // library is asked which one it used. Any answer but 3 changes the name.
            if (primal2 == 1 && W_KSgetInfo(&models[winner - 1], kItemBarrierMethodUsed, &used) == 0 && used != 3)
                name = "PRIMAL SIMPLEX #2";
        } else if (methods[winner - 1] == 2) {
            name = "DUAL SIMPLEX";
        } else if (methods[winner - 1] == 1) {
            name = "PRIMAL SIMPLEX #1";
        }
        std::memset(run_.method, ' ', 32);
        std::memcpy(run_.method, name, std::strlen(name));
    }
    rc = rcs[winner - 1];
    INTERRUPT_FROM_SOLVER_CODE(st_, rc);
    // The swap makes the winner's copy the solver model and puts the original in the array, where
    // the loop below deletes it with the losing copies. If the slot has no copy, KSMODEL stays as
    // it is.
    if (models[winner - 1] != 0) std::swap(st_.KSMODEL, models[winner - 1]);
    int count = 0;
    if (items[winner - 1] > 0 && W_KSgetInfo(&st_.KSMODEL, items[winner - 1], &count) == 0)
        st_.SOLVER_STATUS_INTS[SB_ITERS] = count;
    for (intptr_t& m : models)
        if (m != 0) W_KSdeleteModel(&m);
    return RunOutcome::Done;
}

// Returns Done, not Ended, because an interrupted run goes on to read what the solver had found so
// far.
RunOutcome SolverRun::ended_by_interrupt(int32_t code) {
    ERRMSH(work_, st_, interrupt_message(code));
    return RunOutcome::Done;
}

RunOutcome SolverRun::after_integer_solve(int32_t rc) {
    READ_SOLVE_RESULTS(st_);
    // The calls that follow matter for what they leave in INTERRUPT_STATUS, which is tested below;
    // their return values are dropped.
    INTERRUPT_FROM_SOLVER_CODE(st_, rc);
    CHECK_INTERRUPT(st_);
    if (rc == kCodeNotConvex) return give(ERR_QUADRATIC_MODEL_NOT_CONVEX, STATUS_UNKNOWN, true);
    if (rc == kCodeGlobalUnsupported) return give(ERR_MODEL_CONTAINS_FUNCTIONS_NOT, STATUS_UNKNOWN, true);
    if (int32_t code = W_KSsetCallback(&st_.KSMODEL, nullptr, nullptr); code > 0)
        return library_error(code, "KSsetCallback");
    if (st_.INTERRUPT_STATUS > 0) {
        ended_by_interrupt(st_.INTERRUPT_STATUS);
        // Clearing rc keeps the code of a stopped solve from being taken for a library error.
        rc = 0;
    } else if (rc > 0) {
        const char* name = st_.SOLVECLASS == SOLVECLASS_GLOBAL              ? "KSsolveGOP"
                           : st_.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE ? "KSsolveMIPBNP"
                                                                           : "KSsolveMIP";
        return library_error(rc, name);
    }
    double d[10] = {};
    int i[15] = {};
    const int32_t code = W_KSgetCurrentMIPSolutionInfo(&st_.KSMODEL, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6],
                                                       &d[7], &d[8], &d[9], &i[0], &i[1], &i[2], &i[3], &i[4], &i[5],
                                                       &i[6], &i[7], &i[8], &i[9], &i[10], &i[11], &i[12], &i[13],
                                                       &i[14]);
    if (code != 0) return library_error(code, "KSgetCurrentMipSolutionInfo");
    // The library fills its outputs by position, so the order of the arguments above must not
    // change. Only two of them are kept.
    st_.KSOBJ = d[1];
    st_.KSINF = d[2];
    if (st_.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE && st_.BNPBLK >= 2) {
        int blocks = 0;
        // A count of 1 gives the message and 2 passes. The message doesn't end the run, and the
        // solution is still read back.
        if (W_KSgetBlockStructure_COUNT(&st_.KSMODEL, &blocks) != 0 || blocks - 1 < 1) {
            st_.ERRIA1 = st_.BNPBLK;
            ERRMSH(work_, st_, ERR_UNABLE_FIND_BLOCK_PARTITIONING);
        }
    }
    return RunOutcome::Done;
}

RunOutcome SolverRun::after_continuous_solve(int32_t rc) {
    READ_SOLVE_RESULTS(st_);
    // An interrupt known to the engine comes first; the library's code is consulted only when
    // there is none.
    int32_t interrupt = CHECK_INTERRUPT(st_);
    if (interrupt <= 0) interrupt = INTERRUPT_FROM_SOLVER_CODE(st_, rc);
    if (interrupt > 0) {
        // The code asked for a stop but no interrupt was recorded, so it is reported as a library
        // error.
        if (st_.INTERRUPT_STATUS <= 0)
            return library_error(rc, st_.SOLVECLASS == SOLVECLASS_GLOBAL ? "KSsolveGOP" : "KSoptimize");
        ended_by_interrupt(st_.INTERRUPT_STATUS);
        rc = 0;
        // Read before the stop was known: a stopped solve's status is no verdict.
        GET_SOLVE_STATUS(st_);
    }
    if (rc == kCodeNotConvex) return give(ERR_QUADRATIC_MODEL_NOT_CONVEX, STATUS_UNKNOWN, true);
    if (rc == kCodeGlobalUnsupported) return give(ERR_MODEL_CONTAINS_FUNCTIONS_NOT, STATUS_UNKNOWN, true);
    if (rc > 0) return library_error(rc, "KSsolve");
    // The library can't say here which of the two holds, so a second, silent solve is run to
    // settle it before the objective and status are read.
    int s = 0;
    if (W_KSgetSolutionStatus(&st_.KSMODEL, &s) == 0 && s == STATUS_INFEASIBLE_OR_UNBOUNDED) {
        const RunOutcome outcome = clarify_infeasible_or_unbounded();
        if (outcome != RunOutcome::Done) return outcome;
    }
    // A solve that found no solution has no objective to read; its status
    // tells the user why, so a missing objective is no error of its own.
    double objective = 0.0;
    if (W_KSgetInfo(&st_.KSMODEL, kItemLpObjective, &objective) == 0) st_.KSOBJ = objective;
    int32_t status = 0;
    if (int32_t code = GET_STATUS_BY_CLASS(st_, st_.KSMODEL, status); code != 0)
        return library_error(code, "KSgetInfoI");
    // REPORT_NUMERIC_ERROR handles this case, and Ended keeps the readback from running on such a
    // result.
    if (status == STATUS_NUMERIC_ERROR) {
        REPORT_NUMERIC_ERROR(work_, st_);
        return RunOutcome::Ended;
    }
    return RunOutcome::Done;
}

// Solves the whole model again through the solve command, which may replace KSMODEL, so the status
// is read afresh afterwards. MREGEN is 0 only during that call and is restored before the first
// return. The stop state of the clock is cleared so that the inner run's end doesn't count against
// this one.
RunOutcome SolverRun::clarify_infeasible_or_unbounded() {
    const int32_t saved = st_.MREGEN;
    st_.MREGEN = 0;
    const int32_t none = 0;
    SOLVER(work_, st_, SOLVER_MODE_SILENT, 0, &none, 0, 0, " ", 1, 0);
    CLOCK_CLEAR_STOP(st_);
    st_.MREGEN = saved;
    if (GET_SOLVE_STATUS(st_) != 0) return library_error(KORVA_NOT_AVAILABLE, "KSgetInfoI");
    int s = 0;
    if (W_KSgetSolutionStatus(&st_.KSMODEL, &s) != 0 || s == 13) {
        ERRMSH(work_, st_, ERR_INTERNAL_SOLVER_ERROR);
        return RunOutcome::Ended;
    }
    return RunOutcome::Done;
}

// Done and Ended need nothing here, since an ended run has already given its message. Running out
// of memory also releases the generated model, while a library error keeps it.
void SolverRun::report(RunOutcome outcome) {
    if (outcome == RunOutcome::LibraryError) {
        st_.ERRIA1 = run_.failed_code;
        if (run_.failed_routine != nullptr) SET_ERRTXT(st_, run_.failed_routine);
        ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
        st_.SOLUTION_STATUS = STATUS_UNKNOWN;
    } else if (outcome == RunOutcome::OutOfMemory) {
        ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        st_.SOLUTION_STATUS = STATUS_UNKNOWN;
        RLSGENERATED(work_, st_);
    }
}

// Every path of run ends here, including failures. The progress callback is removed because it
// holds a pointer to the state record; KSMODEL is tested first, as it may be 0 by now.
void SolverRun::exit_steps(bool pane) {
    if (pane) {
        host().KSBREMV();
        host().STSMEM(-st_.POOLFREE, st_.POOLSIZE);
    }
    RLSBLK(st_, run_.temp[0]);
    RLSBLK(st_, run_.temp[1]);
    st_.SOLVER_STATUS_INTS[SB_FINAL] = 0;
    if (st_.KSMODEL != 0) W_KSsetCallback(&st_.KSMODEL, nullptr, nullptr);
    // The saved interrupt can only raise the status: saved 2 with current 0 gives 2, while saved 0
    // with current 1 leaves 1.
    if (run_.saved_interrupt > st_.INTERRUPT_STATUS) st_.INTERRUPT_STATUS = run_.saved_interrupt;
    st_.TIMLIM = saved_timlim_;
}

}  // namespace

// Each call builds its own SolverRun, so no context or saved time limit carries over from one run
// to another.
void SOLVEIT(WORKWORD* work, PRXTYPE& st) { SolverRun(work, st).run(); }
