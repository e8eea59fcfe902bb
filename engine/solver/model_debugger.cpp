// The model debugger. It generates the current model, solves it silently
// when its status is not yet known, asks the solver library for an
// irreducibly infeasible set of rows and bounds (IIS) or an irreducibly
// unbounded set of variables (IUS), and reports the set in two groups: the
// sufficient members (dropping any one of them removes the infeasibility or
// the unboundedness) and the necessary ones. With TERSEO 0 the report is
// model text: comment headers, rows as model statements, bounds as bound
// statements, so that it reads back as an infeasible model.
//
// Settled here: a library row or column with no model row or variable (the
// dummy row of an empty model) prints its 0-based library index; the run
// removes its progress bar when it ends.
#include "engine/solver/model_debugger.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/generator/api_params.h"
#include "engine/generator/option_transfer.h"
#include "engine/generator/slide_vectors.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/modelfiles/row_text.h"
#include "engine/solver/solve_command.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int32_t kLowestLevel = 1, kHighestLevel = 15;
// Search results that end the search early; the set found so far is reported.
constexpr int kStoppedAtLimit = 2016, kStoppedAtTimeLimit = 2017, kStoppedByCallback = 2023;

bool is_interruption(int code) {
    return code == kStoppedAtLimit || code == kStoppedAtTimeLimit || code == kStoppedByCallback;
}

class Debugger {
public:
    Debugger(WORKWORD* work, PRXTYPE& st, int32_t flags, int32_t count, const int32_t* list)
        : work_(work), st_(st), in_model_code_((flags & 1) != 0), count_(count), list_(list) {}

    void run() {
        entry();
        search();
        exit_steps();
    }

private:
    void entry() {
        if (!in_model_code_) CLOCK_START(st_);
        saved_level_ = st_.DBGLVL;
        saved_keep_ = st_.LOGKEEP;
        st_.LOGKEEP = -1;
    }

    // Steps 2 to 11; every return goes on to the exit steps.
    void search() {
        if (st_.MODLINES < 1) return message(ERR_NO_CURRENT_MODEL);
        if (!generate()) return;
        if (!known_status()) return;
        const int32_t status = st_.SOLUTION_STATUS;
        if (status == STATUS_INFEASIBLE || status == STATUS_LOCALLY_INFEASIBLE) {
            infeasible_ = true;
        } else if (status == STATUS_NUMERIC_ERROR || status == STATUS_UNKNOWN) {
            // The solve ended without a verdict (a numeric failure, often of
            // the objective alone, which plays no part in infeasibility): the
            // search for an infeasible set, which leaves the objective out,
            // tells whether the rows and bounds can be met.
            infeasible_ = undecided_ = true;
        } else if (status != STATUS_UNBOUNDED) {
            return message(ERR_MODELS_MUST_EITHER_INFEASIBLE);
        }
        if (st_.NSTAGES >= 0) return message(ERR_DEBUGGING_CURRENTLY_NOT_SUPPORTED);
        if (!prepare()) return;
        find_set();
    }

    // The solve command with the debugger's settings; the solver log stays
    // open across the debugger's own solves.
    int32_t call_solver(int32_t mode, int32_t count, const int32_t* list, int32_t clock) {
        st_.LOGKEEP = -1;
        const int32_t result = SOLVER(work_, st_, mode, count, list, 0, 0, " ", 1, clock);
        st_.LOGKEEP = -1;
        return result;
    }

    int32_t generation_call(int32_t clock) {
        const int32_t terse = st_.TERSEO;
        if (in_model_code_) st_.TERSEO = std::max(st_.TERSEO, 1);
        st_.LASTERR = -1;
        const int32_t result = call_solver(in_model_code_ ? SOLVER_MODE_SUBMODEL_SOLVE : SOLVER_MODE_GENERATE_ONLY,
                                           count_, list_, clock);
        st_.TERSEO = terse;
        return result;
    }

    // Steps 3 to 5: generation (once more without fixed-variable reduction
    // when a fixed variable could not be solved for).
    bool generate() {
        const int32_t regen = st_.MREGEN, linearize = st_.LNRISE;
        st_.MREGEN = 2;
        st_.LNRISE = 1;
        int32_t generated = generation_call(in_model_code_ ? 0 : 1);
        CLOCK_CLEAR_STOP(st_);
        st_.LNRISE = linearize;
        if (!is_true(generated) && st_.SUBOUT > 0 && st_.LASTERR == ERR_UNABLE_SOLVE_FIXED_VARIABLE) {
            const int32_t subout = st_.SUBOUT;
            st_.SUBOUT = 0;
            generated = generation_call(0);
            st_.SUBOUT = subout;
            CLOCK_CLEAR_STOP(st_);
        }
        st_.MREGEN = regen;
        if (!is_true(generated)) return message(ERR_SOLUTION_CURRENTLY_UNDEFINED), false;
        if (st_.SMROWS == 0 && st_.SMCOLS == 0) return message(ERR_MODELS_MUST_EITHER_INFEASIBLE), false;
        if (st_.KSMODEL == 0) return message(ERR_SOLUTION_CURRENTLY_UNDEFINED), false;
        return true;
    }

    // Step 6: the status, from a silent solve unless it is already known to
    // be infeasible or unbounded.
    bool known_status() {
        if (GET_SOLVE_STATUS(st_) == 0 &&
            (st_.SOLUTION_STATUS == STATUS_INFEASIBLE || st_.SOLUTION_STATUS == STATUS_UNBOUNDED))
            return true;
        st_.LASTERR = -1;
        call_solver(SOLVER_MODE_SILENT, 0, nullptr, 0);
        const int32_t code = GET_SOLVE_STATUS(st_);
        CLOCK_CLEAR_STOP(st_);
        // The solve command ends by clearing the interrupt status when it is
        // the outermost run; the run's message tells what stopped it then.
        int32_t interrupt = st_.INTERRUPT_STATUS;
        if (interrupt <= 0) {
            if (st_.LASTERR == ERR_USER_INTERRUPT) interrupt = INTERRUPT_BY_USER;
            if (st_.LASTERR == ERR_TIME_LIMIT_EXCEEDED) interrupt = INTERRUPT_TIME_LIMIT;
            if (st_.LASTERR == ERR_ITERATION_LIMIT_EXCEEDED) interrupt = INTERRUPT_LIBRARY_LIMIT;
            if (interrupt > 0) st_.INTERRUPT_STATUS = interrupt;
        }
        int32_t stop = 0;
        if (interrupt == INTERRUPT_BY_USER || interrupt == INTERRUPT_SOLVER_ONLY) stop = ERR_USER_INTERRUPT;
        if (interrupt == INTERRUPT_TIME_LIMIT) stop = ERR_TIME_LIMIT_EXCEEDED;
        if (interrupt == INTERRUPT_LIBRARY_LIMIT) stop = ERR_ITERATION_LIMIT_EXCEEDED;
        if (stop != 0) return message(stop), false;
        refused_number_ = st_.LASTERR == ERR_NUMERIC_ERROR_SOLVER_CHECK;
        if (code > 0) return library_failure("KSgetInfoI", code), false;
        return true;
    }

    // Step 8: the lists, the callback, the front end's run display, the limits.
    bool prepare() {
        int nv = 0, nc = 0, unused[8] = {};
        const int code = W_KSgetDimensions(&st_.KSMODEL, &nv, &nc, &unused[0], &unused[1], &unused[2], &unused[3],
                                           &unused[4], &unused[5], &unused[6], &unused[7]);
        if (code != 0) return library_failure("KSgetDimensions", code), false;
        variables_ = nv;
        // A column may stand in the set with both of its bounds.
        if (!allocate(BLKINT, std::max(nc, 1), rows_) || !allocate(BLKINT, std::max(2 * nv, 1), columns_) ||
            !allocate(BLKINT, std::max(2 * nv, 1), bound_types_))
            return false;
        W_KSsetCallback(&st_.KSMODEL, SOLVE_PROGRESS_CALLBACK, &st_);
        st_.SOLVER_STATUS_INTS[SB_USERSTOP] = 0;
        host().STATUPD(st_.APILINK, 0, 0);
        host().SETINTBUTTON(1);
        host().UPDATESOLVEBUTTONS(1);
        st_.SOLVER_STATUS_INTS[SB_FORCE] = 0;
        SLIDE_VECTORS(work_, st_);
        PASS_LIMITS(st_, -1);
        if (st_.TRACELV > 1) W_KSwriteModelParameter(&st_.KSMODEL, "PRAXO.PAR");
        const int32_t steps = 1;
        host().KSBPOST(&st_, &steps, " Debugging ...");
        st_.SOLVECLASS = SOLVECLASS_DEBUGGER;
        PASS_SOLVER_OPTIONS(st_);
        APPLY_API_PARAMS(work_, st_);
        return true;
    }

    bool allocate(int32_t kind, int32_t count, BLOCK_HANDLE& handle) {
        int32_t n = count, status = 0;
        SETBLK(kind, n, work_, st_, handle, status);
        if (status == 0 && n >= count) return true;
        RLSBLK(st_, handle);
        message(ERR_GENERATOR_OUT_OF_MEMORY);
        return false;
    }

    int* ints(BLOCK_HANDLE h) { return reinterpret_cast<int*>(block_addr(work_, st_, h)); }
    double* reals(BLOCK_HANDLE h) { return reinterpret_cast<double*>(block_addr(work_, st_, h)); }

    // Steps 9 to 11.
    void find_set() {
        const int level = std::clamp(st_.DBGLVL, kLowestLevel, kHighestLevel);
        const int code = infeasible_ ? W_KSfindIIS(&st_.KSMODEL, &sufficient_rows_, &set_rows_, ints(rows_),
                                                   &sufficient_columns_, &set_columns_, ints(columns_),
                                                   ints(bound_types_), level)
                                     : W_KSfindIUS(&st_.KSMODEL, &sufficient_columns_, &set_columns_, ints(columns_),
                                                   level);
        const bool interrupted = is_interruption(code);
        if (code > 0 && !interrupted) return library_failure(infeasible_ ? "KSfindIIS" : "KSfindIUS", code);
        if (infeasible_ && set_rows_ > 0) {
            blank();
            line(terse() ? " Constraints and bounds that cause an infeasibility:"
                         : " !Constraints and bounds that cause an infeasibility:;");
            // The library searched a nonlinear model with a local solver.
            if (st_.SMNLVARS > 0)
                line(terse() ? " (Found with a local solver: the set may have a solution in another region.)"
                             : " !(Found with a local solver: the set may have a solution in another region.);");
        }
        if (!infeasible_ && set_columns_ > 0) {
            blank();
            line(" Variables that cause unboundedness:");
            blank();
        }
        READ_SOLVE_RESULTS(st_);
        host().SETPANE0LOCK2(&st_, "");
        if (interrupted) {
            message(ERR_DEBUGGING_PROCESS_INTERRUPTED_RESULTS);
            int32_t rc = code;
            INTERRUPT_FROM_SOLVER_CODE(st_, rc);
        }
        if (!in_model_code_) CLOCK_STOP(st_);
        if (infeasible_ ? !report_infeasible_set() : !report_unbounded_set()) return;
        if (set_rows_ > 0 || set_columns_ > 0) {
            blank();
        } else if (!interrupted) {
            // Nothing stopped the search, and it found no set. After a solve
            // without a verdict the rows can be met: the model may be
            // unbounded (the search for an unbounded set takes the
            // objective's direction, not its size); when it is not, the
            // solve's refusal of a number too large for the solver stands,
            // else the model is not known to be infeasible or unbounded.
            if (undecided_ && infeasible_) {
                infeasible_ = false;
                set_columns_ = sufficient_columns_ = 0;
                return find_set();
            }
            if (undecided_ && refused_number_) return message(ERR_NUMERIC_ERROR_SOLVER_CHECK);
            message(undecided_ ? ERR_MODELS_MUST_EITHER_INFEASIBLE : ERR_MODEL_FOUND_FEASIBLE_CANNOT);
        }
    }

    bool report_infeasible_set() {
        for (int32_t k = 0; k < set_rows_; ++k) {
            if (k == 0 && sufficient_rows_ > 0) {
                blank();
                line(terse() ? " Sufficient Rows:" : " !Sufficient Rows:");
                line(terse() ? " (Dropping any sufficient row will make the model feasible.)"
                             : " (Dropping any sufficient row will make the model feasible.);");
            }
            if (k == sufficient_rows_) {
                blank();
                line(terse() ? " Necessary Rows:" : " !Necessary Rows:");
                if (st_.SMINTVARS > 0) {
                    line(" (If none of the necessary and sufficient rows, or integrality");
                    line(terse() ? "  requirements are dropped, then the model remains infeasible.)"
                                 : "  requirements are dropped, then the model remains infeasible.);");
                } else {
                    line(" (If none of the necessary and sufficient rows are dropped,");
                    line(terse() ? "  then the model remains infeasible.)" : "  then the model remains infeasible.);");
                }
            }
            if (!row_entry(ints(rows_)[k])) return false;
        }
        if (set_columns_ <= 0) return true;
        if (!allocate(BLKREAL8, std::max(variables_, 1), lower_) ||
            !allocate(BLKREAL8, std::max(variables_, 1), upper_))
            return false;
        if (const int code = W_KSgetLPData_BOUNDS(&st_.KSMODEL, reals(lower_), reals(upper_)); code != 0)
            return library_failure("KSgetLPBounds", code), false;
        for (int32_t k = 0; k < set_columns_; ++k) {
            if (k == 0 && sufficient_columns_ > 0) {
                blank();
                line(terse() ? " Sufficient Variable Bounds:" : " !Sufficient Variable Bounds:");
                line(terse() ? " (Dropping any sufficient bound will make the model feasible.)"
                             : " (Dropping any sufficient bound will make the model feasible.);");
            }
            if (k == sufficient_columns_) {
                blank();
                line(terse() ? " Necessary Variable Bounds:" : " !Necessary Variable Bounds:");
                line(" (If none of the necessary and sufficient bounds are dropped,");
                line(terse() ? "  then the model remains infeasible.)" : "  then the model remains infeasible.);");
            }
            bound_entry(ints(columns_)[k], ints(bound_types_)[k]);
        }
        return true;
    }

    bool report_unbounded_set() {
        for (int32_t k = 0; k < set_columns_; ++k) {
            if (k == 0 && sufficient_columns_ > 0) {
                line(" Sufficient Variables:");
                line("  (Dropping any sufficient variable will make the model bounded.)");
            }
            if (k == sufficient_columns_) {
                blank();
                line(" Necessary Variables:");
                line(" (If none of the necessary and sufficient variables are dropped,");
                line("  then the model remains unbounded.)");
            }
            line("   " + variable_text(ints(columns_)[k]));
        }
        return true;
    }

    // One row of the set: its statement (TERSEO 0) or its name.
    bool row_entry(int q) {
        if (!terse()) {
            // The two blanks (kept by the terminator after them) begin the statement's line.
            const char indent[3] = {' ', ' ', TXTSENTINEL};
            WRITE_LINE(st_, st_.OUTUNIT, indent, 3, 0);
            int32_t status = ROWTEXT_DONE;
            WRITE_ROW_TEXT(work_, st_, q + 2, status);
            switch (status) {
                case ROWTEXT_DONE: return true;
                case ROWTEXT_NO_BLOCK: message(ERR_GENERATOR_OUT_OF_MEMORY); return false;
                case ROWTEXT_LIBRARY: st_.ERRIA1 = 2; message(ERR_KORVA_API_ERROR); return false;
                case ROWTEXT_NO_HEAP: message(ERR_NOT_ENOUGH_VIRTUAL_SYSTEM); return false;
                case ROWTEXT_UNWRITABLE: message(ERR_UNSUPPORTED_MPI_INSTRUCTION_CODE); return false;
                default: message(ERR_STACK_OVERFLOW_EXPRESSION_TOO); return false;
            }
        }
        const int32_t r = SOLVER_ROW_TO_MODEL_ROW(work_, st_, q);
        std::string name;
        if (r >= 1) {
            char buf[801];
            int32_t len = 800;
            ROW_NAME(work_, st_, r, buf, len);
            name.assign(buf, static_cast<size_t>(std::clamp(len, 0, 800)));
        }
        if (name.empty()) name = std::to_string(q);
        line("   " + name);
        return true;
    }

    // The printable name of library column j (its index when it has no
    // model variable), at most 200 characters.
    std::string variable_text(int j) {
        const int32_t v = SOLVER_COLUMN_TO_MODEL_VARIABLE(work_, st_, j);
        if (v < 1) return std::to_string(j);
        char buf[201];
        int32_t len = 200;
        VARIABLE_NAME(work_, st_, v, buf, len);
        std::string name(buf, static_cast<size_t>(std::clamp(len, 0, 200)));
        return name.empty() ? std::to_string(j) : name;
    }

    // The scalar name of a variable in the generated model: X( A, B) is X_A_B.
    static std::string scalar_name(std::string name) {
        if (!name.empty() && name.back() == ')') name.pop_back();
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        char buf[NAMELEN + 2] = {};
        int32_t n = static_cast<int32_t>(std::min<size_t>(name.size(), NAMELEN));
        std::memcpy(buf, name.data(), static_cast<size_t>(n));
        int32_t unchanged = 0;
        MAKE_VALID_NAME(buf, n, LTRUE, unchanged);
        return std::string(buf, static_cast<size_t>(std::clamp(n, 0, NAMELEN)));
    }

    // One bound of the set: "X <=  5;", "X >= -2;", or "@BIN( X);"; a
    // semicontinuous condition as its declaration, "@SEMIC( 1, X, 3);".
    void bound_entry(int j, int type) {
        const int32_t v = SOLVER_COLUMN_TO_MODEL_VARIABLE(work_, st_, j);
        std::string name = variable_text(j);
        if (!terse() && v >= 1) name = scalar_name(name);
        if (type == 2) return line("   @SEMIC( " + semicontinuous_limits(j, name) + ");");
        const bool lower = type == -1;
        const double x = lower ? reals(lower_)[j] : reals(upper_)[j];
        const bool binary = v >= 1 && get_int(work_, st_, st_.VARTYPH, v) == 1 &&
                            get_real(work_, st_, st_.VARLBH, v) == 0.0 && get_real(work_, st_, st_.VARUBH, v) == 1.0 &&
                            (x == 0.0 || x == 1.0);
        if (binary) return line("   @BIN( " + name + ");");
        line("   " + name + " " + (lower ? ">=" : "<=") + " " + (x < 0.0 ? "-" : " ") + magnitude(x) + ";");
    }

    // |x| as the report's number field writes it.
    std::string magnitude(double x) {
        char field[25] = {};
        int32_t length = 0;
        const int32_t offset = REAL_TO_FIELD24(st_, x, field, length);
        return std::string(field + offset, static_cast<size_t>(length));
    }

    // "L, NAME, U" of column j's semicontinuous declaration.
    std::string semicontinuous_limits(int j, const std::string& name) {
        auto number = [this](double x) { return std::string(x < 0.0 ? "-" : "") + magnitude(x); };
        int count = 0;
        if (W_KSgetSemiContData_COUNT(&st_.KSMODEL, &count) == 0 && count > 0) {
            std::vector<int> columns(count);
            std::vector<double> lower(count), upper(count);
            if (W_KSgetSemiContData(&st_.KSMODEL, &count, columns.data(), lower.data(), upper.data()) == 0)
                for (int k = 0; k < count; ++k)
                    if (columns[k] == j) return number(lower[k]) + ", " + name + ", " + number(upper[k]);
        }
        return name;
    }

    // Step 12, on every path.
    void exit_steps() {
        RLSBLK(st_, rows_);
        RLSBLK(st_, columns_);
        RLSBLK(st_, bound_types_);
        RLSBLK(st_, lower_);
        RLSBLK(st_, upper_);
        host().STATUPD(st_.APILINK, 0, 1);
        host().SETINTBUTTON(0);
        host().UPDATESOLVEBUTTONS(-1);
        host().KSBREMV();
        if (st_.KSMODEL != 0) W_KSsetCallback(&st_.KSMODEL, nullptr, nullptr);
        st_.DBGLVL = saved_level_;
        st_.LOGKEEP = saved_keep_;
        CLOSE_SOLVER_LOG(st_);
        if (!in_model_code_) CLOCK_STOP(st_);
    }

    bool terse() const { return st_.TERSEO > 0; }
    void line(const std::string& text) {
        WRITE_LINE(st_, st_.OUTUNIT, text.data(), static_cast<int32_t>(text.size()));
    }
    void blank() { WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1); }
    void message(int32_t code) { ERRMSH(work_, st_, code); }
    void library_failure(const char* routine, int code) {
        SET_ERRTXT(st_, routine);
        st_.ERRIA1 = code;
        message(ERR_KORVA_API_ERROR);
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    const bool in_model_code_;
    const int32_t count_;
    const int32_t* list_;
    int32_t saved_level_ = 0, saved_keep_ = 0;
    bool infeasible_ = false;
    bool undecided_ = false;  // the solve ended without a verdict; the IIS search decides
    bool refused_number_ = false;  // that solve refused a number too large for the solver (173)
    int32_t variables_ = 0;
    BLOCK_HANDLE rows_ = 0, columns_ = 0, bound_types_ = 0, lower_ = 0, upper_ = 0;
    int sufficient_rows_ = 0, set_rows_ = 0, sufficient_columns_ = 0, set_columns_ = 0;
};

}  // namespace

void DODEBUG(WORKWORD* work, PRXTYPE& st, int32_t flags, int32_t count, const int32_t* list) {
    Debugger(work, st, flags, count, list).run();
}

int32_t SOLVER_ROW_TO_MODEL_ROW(WORKWORD* work, PRXTYPE& st, int32_t solver_row) {
    if (st.ROWI2H <= 0) return -1;
    // The objective, when there is one, is the first explicit row.
    const int32_t objective = st.OBJROW != 0 ? 1 : 0;
    if (solver_row == -1) return objective == 1 ? st.OBJROW : -1;
    const int32_t p = solver_row + st.COLMAPOFF + 1 + objective;
    if (solver_row < 0 || p > st.NUMCON) return -1;
    return get_int(work, st, st.ROWI2H, p);
}

int32_t SOLVER_COLUMN_TO_MODEL_VARIABLE(WORKWORD* work, PRXTYPE& st, int32_t solver_column) {
    if (st.COLMAPH <= 0 || solver_column < 0 || solver_column >= st.NEXPVARS) return -1;
    return get_int(work, st, st.COLMAPH, solver_column + st.COLMAPOFF + 1);
}
