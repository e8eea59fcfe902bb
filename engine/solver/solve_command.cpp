#include "engine/solver/solve_command.h"
#include "xlsxlink.h"

#include <string>

#include "engine/compiler/model_text_handover.h"
#include "engine/datalinks/database_link.h"
#include "engine/datalinks/run_output_ops.h"
#include "engine/generator/generation_driver.h"
#include "engine/generator/scalar_model.h"
#include "engine/generator/slide_vectors.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/model_outline.h"
#include "engine/kernel/model_text.h"
#include "engine/modelfiles/formulation_report.h"
#include "engine/modelfiles/model_export.h"
#include "engine/reports/fixed_var_report.h"
#include "engine/reports/model_statistics.h"
#include "engine/reports/object_view.h"
#include "engine/reports/solution_report.h"
#include "engine/solver/derived_models.h"
#include "engine/solver/generate_if_needed.h"
#include "engine/solver/kbest_store.h"
#include "engine/solver/matrix_picture.h"
#include "engine/solver/result_summary.h"
#include "engine/solver/solver_run.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"

namespace {

bool in(int32_t mode, std::initializer_list<int32_t> modes) {
    for (int32_t m : modes)
        if (m == mode) return true;
    return false;
}

// Modes that generate the whole model first, and those among them whose
// generation forces the linearization setting (a display of the model).
bool generates(int32_t mode) {
    return in(mode, {SOLVER_MODE_SOLVE, SOLVER_MODE_GEN, SOLVER_MODE_GENERATE, SOLVER_MODE_SMPS, SOLVER_MODE_STATS,
                     SOLVER_MODE_GENERATE_ONLY, SOLVER_MODE_PICTURE, SOLVER_MODE_SMPI, SOLVER_MODE_DUAL,
                     SOLVER_MODE_GENERATE_COMPILED, SOLVER_MODE_VECTOR, SOLVER_MODE_DETEQ, SOLVER_MODE_SCENARIO,
                     SOLVER_MODE_SHOWNL, SOLVER_MODE_PICTURE_LTF, SOLVER_MODE_PICTURE_BLOCKS,
                     SOLVER_MODE_GENERATE_DISPLAY, SOLVER_MODE_LISTFIX});
}
bool displays(int32_t mode) {
    return in(mode, {SOLVER_MODE_GEN, SOLVER_MODE_SMPS, SOLVER_MODE_PICTURE, SOLVER_MODE_SMPI, SOLVER_MODE_DUAL,
                     SOLVER_MODE_VECTOR, SOLVER_MODE_DETEQ, SOLVER_MODE_SCENARIO, SOLVER_MODE_SHOWNL,
                     SOLVER_MODE_PICTURE_LTF, SOLVER_MODE_PICTURE_BLOCKS, SOLVER_MODE_GENERATE_DISPLAY,
                     SOLVER_MODE_LISTFIX});
}
bool submodel_action(int32_t mode) {
    return in(mode, {SOLVER_MODE_SUBMODEL_GEN, SOLVER_MODE_SUBMODEL_PICTURE, SOLVER_MODE_SUBMODEL_SMPI,
                     SOLVER_MODE_SUBMODEL_DETEQ, SOLVER_MODE_SUBMODEL_DUAL, SOLVER_MODE_SUBMODEL_SMPS,
                     SOLVER_MODE_SUBMODEL_SCENARIO, SOLVER_MODE_SUBMODEL_STATS, SOLVER_MODE_LISTFIX});
}

bool no_report_status(const PRXTYPE& st) {
    const int32_t s = st.SOLUTION_STATUS;
    return s == STATUS_UNKNOWN || s == STATUS_INFEASIBLE_OR_UNBOUNDED || s == STATUS_NUMERIC_ERROR;
}

// The output operations write the values of a solution: of a solve that
// ended at a feasible point (optimal, locally optimal, feasible, or cut
// short at one). Without one (the generation failed, the model is
// infeasible or unbounded, the solve failed) none of those runs, so the
// files, tables and caller memory they fill keep the last good results
// instead of a point that is no solution; one line says why. Those that
// write no value of a solution (the status above all, which a batch job
// reads, texts, set members, data) run all the same, with this run's
// figures; the line then says that those of values did not.
// After an input that failed the sets and data are not whole (the compile
// went on only to find the operations): only the run results are written.
void hold_output_ops(WORKWORD* work, PRXTYPE& st, bool generated) {
    const OutputOps which = st.INPUTFAILED != 0 ? OutputOps::kRunResults : OutputOps::kWithoutValues;
    int32_t held = 0, ran = 0;
    COUNT_OUTPUT_OPS(work, st, held, ran, which);
    // (nothing to run: no progress bar, no blank line)
    int32_t status = 0;
    if (ran > 0) RUN_OUTPUT_OPS(work, st, status, which);
    if (held < 1 || st.TERSEO >= 2) return;
    // The line fits the default line length.
    const std::string line =
        !generated ? std::string(ran > 0 ? " The output operations of values were not run: "
                                         : " The output operations were not run: ") +
                         "the model was not generated."
        : ran > 0  ? " The output operations of values were not run: the solve left no solution to write."
                   : " The output operations were not run: the solve ended without a solution to write.";
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    host().PRINTB();
}

// A solve that ended at a point that satisfies the model.
bool solution_to_write(const PRXTYPE& st) {
    if (!is_true(st.HASPRIMAL)) return false;
    switch (st.SOLUTION_STATUS) {
        case STATUS_OPTIMAL:
        case STATUS_BASIC_OPTIMAL:
        case STATUS_FEASIBLE:
        case STATUS_CUTOFF:  // reported as a feasible solution
        case STATUS_NEAR_OPTIMAL:
        case STATUS_LOCAL_OPTIMAL: return true;
        default: return false;
    }
}

// A generation that failed leaves no status but the undetermined one, and
// no iterations.
void generation_failed(WORKWORD* work, PRXTYPE& st) {
    st.SOLUTION_STATUS = STATUS_UNKNOWN;
    st.SOLSTATE = 0;
    hold_output_ops(work, st, false);
}

class SolveCommand {
public:
    SolveCommand(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t count, const int32_t* list, int32_t outline,
                 int32_t option, const char* name, int32_t flags)
        : work_(work), st_(st), mode_(mode), count_(count), list_(list), outline_request_(outline),
          option_(option), name_(name), flags_(flags) {}
    int32_t run();

private:
    bool entry();
    bool outermost_setup();
    void per_call();
    bool generation();
    void action();
    void solve_and_report(bool stop_clock);
    void solution_report();
    void kbest_loop();
    void kbest_output_ops(int32_t found);
    // Columns, rows and nonzeros of the solver library's model (0 when it
    // cannot tell).
    void kbest_dimensions(int counts[3]);
    bool submodels();
    void common_exit();
    void teardown();
    void memory_failure();

    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t mode_, count_;
    const int32_t* list_;
    int32_t outline_request_, option_;
    const char* name_;
    int32_t flags_;
    int32_t result_ = LFALSE;
    int32_t outline_current_ = LTRUE;
    // The model was generated already and stayed so (the generation was skipped).
    bool generation_skipped_ = false;
    BLOCK_HANDLE saved_ints_ = 0, saved_reals_ = 0;
    int32_t saved_napipars_ = 0;
    BLOCK_HANDLE saved_apipars_ = 0;
    bool api_list_saved_ = false;
    BLOCK_HANDLE ilist_on_entry_ = 0;
    bool ilist_taken_ = false;
    bool memory_failed_ = false;
    bool outermost_ = false;
};

int32_t SolveCommand::run() {
    ++st_.SOLVEDEPTH;
    outermost_ = st_.SOLVEDEPTH == 1;
    ilist_on_entry_ = st_.ILISTH;
    if (entry() && (!outermost_ || outermost_setup())) {
        per_call();
        if (!is_true(NO_CURRENT_MODEL(work_, st_, true))) {
            host().CLRSTS(0);
            const int32_t lnrise = st_.LNRISE;
            if (displays(mode_) && st_.TRACELV == 0) st_.LNRISE = 1;
            const bool go_on = generation();
            st_.LNRISE = lnrise;
            if (go_on && mode_ != SOLVER_MODE_GENERATE_ONLY) {
                st_.INPOS = 1;
                st_.INLEN = 0;
                if (st_.FORCEB <= 0 || is_true(CHECK_INTEGRALITY(work_, st_))) action();
            }
        }
    }
    common_exit();
    return result_;
}

bool SolveCommand::entry() {
    if ((flags_ & 1) != 0)
        CLOCK_START(st_);
    else
        CLOCK_CLEAR_STOP(st_);
    int32_t status = 0;
    PACK_VAR_ARRAYS(work_, st_, 0, status);
    if (status > 0) {
        memory_failure();
        return false;
    }
    st_.NVARS = st_.NSCLVARS + st_.NVECVARS;
    st_.PARFILESEEN = 0;
    st_.CONVEXFLAG = 0;
    st_.MSBESTSTEP = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (list_[i] < 1 || list_[i] > st_.NSUBMODELS) {
            ERRMSH(work_, st_, ERR_OPTIMIZER_FAILURE);
            return false;
        }
    }
    st_.NKBEST = 0;
    st_.KSOBJ = st_.KSINF = st_.KSBOUND = -st_.PINF;
    return true;
}

bool SolveCommand::outermost_setup() {
    st_.INTERRUPT_STATUS = INTERRUPT_NONE;
    st_.ONCECOUNT = 0;
    st_.SUMBANNERDONE = 0;
    st_.SUBGENFAILED = 0;
    host().STATUPD(st_.APILINK, 0, 0);
    if (st_.ILISTH <= 0) {
        st_.MAXINS = 1000;
        int32_t count = 1000, status = 0;
        SETBLK(BLKINT, count, work_, st_, st_.ILISTH, status);
        if (status != 0) {
            memory_failure();
            return false;
        }
        ilist_on_entry_ = st_.ILISTH;
    }
    st_.MAINILISTH = st_.ILISTH;
    SAVE_PARAMETER_VALUES(work_, st_, saved_ints_, saved_reals_);
    saved_napipars_ = st_.NAPIPARS;
    int32_t status = 0;
    DUPLICATE_BLOCK(work_, st_, st_.APIPARSH, saved_apipars_, status);
    if (status != 0) saved_napipars_ = 0, saved_apipars_ = 0;
    api_list_saved_ = true;
    if (st_.SOLVLG > 0) {
        const int32_t opened = OPEN_SOLVER_LOG(st_, "CON", 4, 0, st_.SOLVLG);
        if (opened == SOLVER_LOG_LIBRARY_FAILED) {
            ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
            return false;
        }
        if (opened > 0) {
            ERRMSH(work_, st_, ERR_UNABLE_TO_OPEN_FILE);
            return false;
        }
    }
    INIT_INCLUDE_TABLE(st_);
    st_.SETHCOLL = st_.SETHLOOK = st_.SETHGROW = 0;
    return true;
}

void SolveCommand::per_call() {
    ilist_on_entry_ = st_.ILISTH;
    ilist_taken_ = true;
    if (st_.MAINILISTH > 0) st_.ILISTH = st_.MAINILISTH;
    if (mode_ == SOLVER_MODE_SMPI || mode_ == SOLVER_MODE_SUBMODEL_SMPI) RLSGENERATED(work_, st_);
}

// Generates the whole model for the modes that need it; false ends the call.
bool SolveCommand::generation() {
    if (!generates(mode_)) {
        // The submodel modes generate their submodels; SILENT and NEXT_BEST generate nothing.
        const bool submodel = submodel_action(mode_) || mode_ == SOLVER_MODE_SUBMODEL_SOLVE;
        return submodel ? submodels() : true;
    }
    st_.SOLVEPASS = 0;
    if (mode_ == SOLVER_MODE_SMPI) st_.MPIGENFLAG = 1;
    const int32_t compile_skip = mode_ == SOLVER_MODE_GENERATE_COMPILED ? -1 : 0;
    result_ = GENERATE_IF_NEEDED(work_, st_, 0, 0, compile_skip, outline_current_, outline_request_);
    generation_skipped_ = is_true(result_) && is_true(outline_current_);
    st_.MPIGENFLAG = 0;
    if (st_.LOWMEM > 0 && mode_ != SOLVER_MODE_GEN && mode_ != SOLVER_MODE_SHOWNL) RELEASE_SCALAR_MODEL(work_, st_);
    if (!is_true(result_)) {
        int32_t status = 0;
        if (mode_ == SOLVER_MODE_SOLVE) generation_failed(work_, st_);
        RLSCOMPANDGEN(work_, st_);
        RESET_MODEL_TABLES(work_, st_, status);
        return false;
    }
    if (st_.SOLVEPASS > 0) {
        // The model's own statements ran submodels: the main model is not
        // solved. Operations compiled after the last @SOLVE (a DATA section
        // after CALC) run now, for that solve; when its generation failed
        // the line says so.
        if (st_.NOUTOPS != st_.SUBNOUTOPS) {
            if (st_.SUBGENFAILED != 0) hold_output_ops(work_, st_, false);
            else RUN_SOLUTION_OUTPUT_OPS(work_, st_);
        }
        return false;
    }
    // LISTFIX from the command names no submodel: the model just generated
    // is the one to report on.
    if (mode_ == SOLVER_MODE_LISTFIX && count_ > 0) return submodels();
    return true;
}

// The submodel generation of the submodel modes (and LISTFIX).
bool SolveCommand::submodels() {
    if (mode_ == SOLVER_MODE_SUBMODEL_SOLVE) ++st_.SOLVEPASS;
    if (mode_ == SOLVER_MODE_SUBMODEL_SMPI) st_.MPIGENFLAG = 1;
    result_ = GENERATE_AND_LOAD_MODEL(work_, st_, count_, list_);
    st_.MPIGENFLAG = 0;
    if (mode_ == SOLVER_MODE_SUBMODEL_SOLVE) st_.SUBGENFAILED = is_true(result_) ? 0 : 1;
    if (!is_true(result_)) {
        if (mode_ == SOLVER_MODE_SUBMODEL_SOLVE) {
            // Said here, after the @SOLVE; the end of the run has nothing
            // more to say about these operations.
            generation_failed(work_, st_);
            st_.SUBNOUTOPS = st_.NOUTOPS;
        }
        return false;
    }
    st_.SUBSTMTEND = st_.NUMEXP >= 0 && st_.STMTH > 0 ? get_int(work_, st_, st_.STMTH, st_.NUMEXP + 1) - 1 : 0;
    st_.SUBNSETS = st_.NSETS;
    st_.SUBNOUTOPS = st_.NOUTOPS;
    return true;
}

void SolveCommand::solution_report() {
    if (no_report_status(st_) || st_.TERSEO != 0) return;
    OUTSOL(work_, st_, 1, " ", 1, 0, " ", 1, 0, -1, 0);
}

void SolveCommand::solve_and_report(bool stop_clock) {
    RESULTSUMMARY(work_, st_);
    RUN_SOLUTION_OUTPUT_OPS(work_, st_);
    if (no_report_status(st_) || st_.TERSEO != 0) return;
    if (stop_clock) CLOCK_STOP(st_);
    solution_report();
}

void SolveCommand::action() {
    switch (mode_) {
        case SOLVER_MODE_SILENT: {
            const int32_t reduce = st_.REDUCE, terse = st_.TERSEO, regen = st_.MREGEN, cores = st_.LCORES;
            st_.TERSEO = 3, st_.REDUCE = 0, st_.MREGEN = 0, st_.LCORES = 1;
            SOLVEIT(work_, st_);
            st_.REDUCE = reduce, st_.TERSEO = terse, st_.MREGEN = regen, st_.LCORES = cores;
            return;
        }
        case SOLVER_MODE_SOLVE:
            if (st_.KBESTS > 1 && st_.NVTYPED > 0) return kbest_loop();
            SOLVEIT(work_, st_);
            return solve_and_report(true);
        case SOLVER_MODE_NEXT_BEST: {
            const int32_t kbests = st_.KBESTS, nkbest = st_.NKBEST;
            st_.KBESTS = st_.NKBEST = 1;
            SOLVEIT(work_, st_);
            st_.KBESTS = kbests, st_.NKBEST = nkbest;
            return solve_and_report(false);
        }
        case SOLVER_MODE_SUBMODEL_SOLVE:
            SOLVEIT(work_, st_);
            return solve_and_report(false);
        case SOLVER_MODE_GEN:
        case SOLVER_MODE_SHOWNL:
            if (st_.SMROWS > 0 || st_.SMCOLS > 0) FORMULATION_REPORT(work_, st_, mode_ == SOLVER_MODE_GEN ? 0 : -1);
            return;
        case SOLVER_MODE_SMPS:
        case SOLVER_MODE_SMPI: return WRITE_SMPS(work_, st_, name_, 1, mode_ == SOLVER_MODE_SMPS ? 1 : 2);
        case SOLVER_MODE_STATS: return SHOW_MODEL_STATISTICS(work_, st_);
        case SOLVER_MODE_DUAL: return GENERATE_DUAL_MODEL(work_, st_);
        case SOLVER_MODE_VECTOR: result_ = GENERATE_VECTOR_MODEL(work_, st_); return;
        case SOLVER_MODE_DETEQ: return GENERATE_DETEQ(work_, st_);
        case SOLVER_MODE_SCENARIO: return GENERATE_SCENARIO_MODEL(work_, st_, option_);
        case SOLVER_MODE_PICTURE: return MATRIX_PICTURE(work_, st_, 0, option_);
        case SOLVER_MODE_PICTURE_LTF: return MATRIX_PICTURE(work_, st_, 1, option_);
        case SOLVER_MODE_PICTURE_BLOCKS: return MATRIX_PICTURE(work_, st_, 2, option_);
        default: break;
    }
    if (!submodel_action(mode_) || (st_.SMROWS <= 0 && st_.SMCOLS <= 0)) return;
    switch (mode_) {
        case SOLVER_MODE_SUBMODEL_GEN: FORMULATION_REPORT(work_, st_, 0); break;
        case SOLVER_MODE_SUBMODEL_PICTURE: MATRIX_PICTURE(work_, st_, 0, 0); break;
        case SOLVER_MODE_SUBMODEL_SMPI:
        case SOLVER_MODE_SUBMODEL_SMPS:
            WRITE_SMPS(work_, st_, name_, 1, mode_ == SOLVER_MODE_SUBMODEL_SMPS ? 1 : 2);
            break;
        case SOLVER_MODE_SUBMODEL_DETEQ: GENERATE_DETEQ(work_, st_); break;
        case SOLVER_MODE_SUBMODEL_DUAL: GENERATE_DUAL_MODEL(work_, st_); break;
        case SOLVER_MODE_SUBMODEL_SCENARIO: GENERATE_SCENARIO_MODEL(work_, st_, option_); break;
        case SOLVER_MODE_SUBMODEL_STATS: SHOW_MODEL_STATISTICS(work_, st_); break;
        case SOLVER_MODE_LISTFIX: FIXED_VAR_REPORT(work_, st_); return;
        default: break;
    }
    ++st_.SOLVEPASS;
}

void SolveCommand::kbest_loop() {
    st_.NKBEST = 0;
    st_.DUALCO = 0;  // no duals for K-best solutions
    SOLVEIT(work_, st_);
    int32_t locals = 0;
    while (is_true(IS_OPTIMAL_STATUS(st_)) && st_.NKBEST < st_.KBESTS) {
        const int32_t oroute = st_.OROUTE;
        st_.OROUTE = 1;
        RESULTSUMMARY(work_, st_);
        host().PRINTB();
        ++st_.NKBEST;
        st_.OROUTE = oroute;
        if (is_true(IS_API_BUILD())) {
            // The callable library reports every stored solution.
            solution_report();
        } else {
            // The desktop program offers the solutions for selection
            // afterwards: a report here only when tracing.
            if (st_.TRACELV > 0) solution_report();
            const std::string pane = " Solving for next best " + std::to_string(st_.NKBEST) + "...";
            host().SETPANE0LOCK2(&st_, pane.c_str());
        }
        int32_t status = 0;
        KBEST_STORE_SOLUTION(work_, st_, status);
        if (status > 0) return memory_failure();
        if (st_.SOLUTION_STATUS == STATUS_LOCAL_OPTIMAL) ++locals;
        // The rows and nonzeros that the search for the next solution adds
        // are counted into the status window's sizes.
        int before[3] = {}, after[3] = {};
        kbest_dimensions(before);
        if (st_.NKBEST < st_.KBESTS) SOLVEIT(work_, st_);
        kbest_dimensions(after);
        int32_t counters[7] = {};
        host().GETGENERATESTATUS(counters);
        host().STATUPD(st_.APILINK, -2, counters[1] + after[1] - before[1]);
        host().STATUPD(st_.APILINK, -3, counters[2] + after[2] - before[2]);
    }
    const int32_t found = st_.NKBEST;
    // A search for the next solution that the library refused for a number
    // too large for it: the refusal names the place.
    if (found >= 1 && found < st_.KBESTS && st_.SOLUTION_STATUS == STATUS_NUMERIC_ERROR)
        REPORT_NUMERIC_ERROR(work_, st_);
    int32_t last = 0;
    if (found > 1) {
        last = st_.SOLUTION_STATUS;
        int32_t status = 0;
        RESTOREMULTISOL(work_, st_, 1, status);
        if (status == 1) return memory_failure();
        st_.HASPRIMAL = LTRUE;
    }
    if (found == 0) {
        RESULTSUMMARY(work_, st_);
        return kbest_output_ops(found);
    }
    st_.OROUTE = 1;
    if (st_.TERSEO <= 1) {
        const char* cause = " K-Best termination cause: Solution not found.";
        if (found >= st_.KBESTS) {
            cause = " K-Best termination cause: Solution limit reached.";
        } else if (last == 9 || last == 3) {
            cause = " K-Best termination cause: No feasible solution found.";
        } else if (st_.OBJROW > 0) {
            if (last != 1 && last != 8 && last != 2) cause = " K-Best termination cause: Optimal solution not found.";
        } else if (st_.OBJROW == 0 && last != 5) {
            cause = " K-Best termination cause: No feasible solution found.";
        }
        WRITE_LINE(st_, st_.OUTUNIT, cause, static_cast<int32_t>(std::char_traits<char>::length(cause)));
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
        host().PRINTB();
    }
    if (locals > 0) {
        const char* box[2] = {" * Local optimal solutions found. The solution *", " * set may not be the true K-Best set.         *"};
        for (const char* l : box) WRITE_LINE(st_, st_.OUTUNIT, l, static_cast<int32_t>(std::char_traits<char>::length(l)));
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
        host().PRINTB();
    }
    kbest_output_ops(found);
    // The desktop program offers the stored solutions for selection.
    host().SELECTMULTIMIPSOLUTION(&st_);
}

// A K-best run writes no values (its solutions are stored for selection),
// but its status and what else writes no value of a solution are written
// once it ends: with the status of the best solution stored (a search for
// a further one that found none leaves its own status current), or, with
// none stored, as after a solve without K-best.
void SolveCommand::kbest_output_ops(int32_t found) {
    if (found == 0 && !solution_to_write(st_)) return hold_output_ops(work_, st_, true);
    int32_t held = 0, ran = 0;
    COUNT_OUTPUT_OPS(work_, st_, held, ran);
    if (ran < 1) return;
    const int32_t current = st_.SOLUTION_STATUS;
    if (found >= 1 && st_.KBSTATUSH != 0) st_.SOLUTION_STATUS = get_int(work_, st_, st_.KBSTATUSH, 1);
    int32_t status = 0;
    RUN_OUTPUT_OPS(work_, st_, status, OutputOps::kWithoutValues);
    st_.SOLUTION_STATUS = current;
}

void SolveCommand::kbest_dimensions(int counts[3]) {
    int unused[7] = {};
    if (W_KSgetDimensions(&st_.KSMODEL, &counts[0], &counts[1], &counts[2], &unused[0], &unused[1], &unused[2],
                          &unused[3], &unused[4], &unused[5], &unused[6]) != 0)
        counts[0] = counts[1] = counts[2] = 0;
}

void SolveCommand::memory_failure() {
    memory_failed_ = true;
    int32_t status = 0;
    SET_VAR_ARRAYS(work_, st_, st_.MAXVARS, status);
    ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
    result_ = LFALSE;
    if (status == 0) SLIDE_VECTORS(work_, st_);
}

void SolveCommand::common_exit() {
    host().STSMEM(-st_.POOLFREE, st_.POOLSIZE);
    host().DISPLAYSTATUSBAR(st_.STABAR);
    if (st_.NKBEST > 0) {
        // The stored solutions belong to this generation: the next solve
        // generates afresh.
        // The reports of the stored solutions, written when one is selected,
        // still show the sizes of the model they solve.
        const int32_t sizes[5] = {st_.SMINTVARS, st_.SMNONZ, st_.SMNLVARS, st_.SMNLROWS, st_.SMNLNONZ};
        RLSGENERATED(work_, st_);
        st_.SMINTVARS = sizes[0];
        st_.SMNONZ = sizes[1];
        st_.SMNLVARS = sizes[2];
        st_.SMNLROWS = sizes[3];
        st_.SMNLNONZ = sizes[4];
        COPY_STRING_BLOCK(work_, st_, st_.SOLVTEXTH, st_.SOLVTEXTLEN);
    }
    --st_.SOLVEDEPTH;
    if (outermost_) teardown();
    host().STATUPD(st_.APILINK, -8, st_.MODCLASS);
    // The compiled model survives every way out, also an early failure.
    st_.ILISTH = ilist_on_entry_;
    RLSBLK(st_, saved_ints_);
    RLSBLK(st_, saved_reals_);
}

void SolveCommand::teardown() {
    host().STATUPD(st_.APILINK, 0, 1);
    ODBC_CLOSE(st_);
    XLXEXIT(st_.XLLINKW);
    CLOSE_INCLUDE_LEVELS(st_, 0);
    RESTORE_PARAMETER_VALUES(work_, st_, saved_ints_, saved_reals_);
    if (api_list_saved_) {
        // A failure before the list was saved leaves the user's list alone.
        RLSBLK(st_, st_.APIPARSH);
        st_.NAPIPARS = saved_napipars_;
        st_.APIPARSH = saved_apipars_;
    }
    st_.ONCECOUNT = 0;
    // The browser's outline and object view after a run that generated the
    // model, and after one that found it generated already while the view is
    // missing: the run that generated it did not ask for one (the browser was
    // hidden then), and the browser asking now must get the model as it stands.
    const bool view_missing = generation_skipped_ && st_.NOBJVIEW == 0;
    if (outline_request_ > 0 && (!is_true(outline_current_) || view_missing)) {
        int32_t status = 0;
        INIT_OUTLINE(work_, st_);
        BUILD_OBJECT_VIEW(work_, st_, status);
        INIT_OBJECT_VIEW(work_, st_);
        if (st_.SYNTAXMODE == 0) host().NEWOUTLINESREADY();
    }
    CLOCK_STOP(st_);
    CLEAR_INTERRUPT(st_);
    st_.LOGKEEP = 0;
    CLOSE_SOLVER_LOG(st_);
}

}  // namespace

void RUN_SOLUTION_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st) {
    if (!solution_to_write(st)) return hold_output_ops(work, st, true);
    int32_t status = 0;
    RUN_OUTPUT_OPS(work, st, status);
}

int32_t SOLVER(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t count, const int32_t* list, int32_t outline_request,
               int32_t option, const char* name, int32_t, int32_t flags) {
    return SolveCommand(work, st, mode, count, list, outline_request, option, name, flags).run();
}
