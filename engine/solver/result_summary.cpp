/*
 * Puts the outcome of a solve into words on OUTUNIT, from the status, values and counts that the
 * solve left in st. RESULTSUMMARY drives it in a fixed order: banner, outcome with its value
 * lines, model notes, then the statistics of a stochastic program. Failures go through ERRMSH
 * while TERSEO is below 3, but plain lines need TERSEO 0 or 1. A value of -PINF means that none is
 * available: it is printed as N/A or its line is left out. The WRITE_ functions do not look at
 * TERSEO, so their callers decide.
 */
#include "engine/solver/result_summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/types.h"
#include "engine/reports/version_banner.h"
#include "engine/solver/model_class.h"
#include "engine/solver/model_debugger.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int32_t kRealField = 28;
constexpr char kNotAvailable[] = "                         N/A";

void write_text(PRXTYPE& st, UNIT unit, const std::string& line) {
    WRITE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()));
}

// Only the exact value -PINF stands for no value; +PINF counts as available and is formatted.
bool available(const PRXTYPE& st, double value) { return value != -st.PINF; }

// The 28-character field of a real, or N/A when it is not available.
std::string real_field(PRXTYPE& st, double value) {
    if (!available(st, value)) return kNotAvailable;
    char field[kRealField + 1];
    std::memset(field, ' ', kRealField);
    field[kRealField] = '\0';
    FORMAT_REAL_FIELD(st, value, field, kRealField, LFALSE);
    return field;
}

// An item line: the text (its own leading blank included), then the real's
// field, so that every value ends in the same column.
void item_line(PRXTYPE& st, const char* text, double value) {
    write_text(st, st.OUTUNIT, std::string(text) + real_field(st, value));
}

bool verbose(const PRXTYPE& st) { return st.TERSEO <= 1; }

void fixed_line(PRXTYPE& st, const char* text) {
    if (verbose(st)) write_text(st, st.OUTUNIT, text);
}

void objective_line(PRXTYPE& st) {
    if (st.OBJROW <= 0) return;
    // A stochastic program, also one with stage 0 only, shows its expected value SPEV; NSTAGES -1
    // marks a model that is not one, and its objective is KSOBJ.
    item_line(st, " Objective value:              ", st.NSTAGES != -1 ? st.SPEV : st.KSOBJ);
}

// Large coefficients on integer variables made the integer search take a
// tighter integrality tolerance than the one set (ABSINT): a variable that
// close to whole would otherwise have hidden a row's violation.
void integrality_tolerance_note(PRXTYPE& st) {
    double tolerance = 0.0;
    if (W_KSgetInfo(&st.KSMODEL, KORVA_INFO_TIGHTENED_INTEGER_TOLERANCE, &tolerance) != 0 || !(tolerance > 0.0)) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    write_text(st, st.OUTUNIT, "* Integrality tolerance tightened for large coefficients on integer variables. *");
}

// The lines that follow an outcome with a solution.
void solution_lines(PRXTYPE& st, bool notes) {
    if (!verbose(st)) return;
    objective_line(st);
    WRITE_OBJECTIVE_BOUND_LINE(st);
    WRITE_INFEASIBILITIES_LINE(st);
    WRITE_ITERATION_LINES(st);
    WRITE_RUNTIME_LINE(st);
    // Only the optimal outcomes ask for this note, since a feasible one claims no optimum that a
    // tolerance could weaken.
    if (notes) RELATIVE_OPTIMALITY_NOTE(st);
    integrality_tolerance_note(st);
}

// The lines that follow an outcome without a solution.
void progress_lines(PRXTYPE& st) {
    if (!verbose(st)) return;
    WRITE_INFEASIBILITIES_LINE(st);
    WRITE_ITERATION_LINES(st);
    WRITE_RUNTIME_LINE(st);
}

// Step 3: the outcome. Returns false when the block ends here.
bool status_part(WORKWORD* work, PRXTYPE& st) {
    // The ERRMSH calls stand outside the verbose tests so that a failure is still reported at
    // TERSEO 2. Each case listed returns true, even those without a solution, so the model notes
    // follow; only the default ends the block.
    switch (st.SOLUTION_STATUS) {
        case STATUS_OPTIMAL:
            fixed_line(st, "  Global optimal solution found.");
            solution_lines(st, true);
            return true;
        case STATUS_LOCAL_OPTIMAL:
            fixed_line(st, "  Local optimal solution found.");
            solution_lines(st, true);
            return true;
        case STATUS_FEASIBLE:
        case STATUS_CUTOFF:
            fixed_line(st, "  Feasible solution found.");
            solution_lines(st, false);
            return true;
        case STATUS_INFEASIBLE:
            ERRMSH(work, st, ERR_NO_FEASIBLE_SOLUTION_FOUND);
            fixed_line(st, "  No feasible solution found.");
            if (verbose(st) && st.NSTAGES > 0) {
                // A positive SPINFSCEN names the scenario, 0 puts the conflict in the rows that
                // tie scenarios together, and a negative value adds no line.
                if (st.SPINFSCEN > 0) {
                    write_text(st, st.OUTUNIT,
                               FmtLine().text("  Infeasible scenario index:          ").I(st.SPINFSCEN, 18).str());
                } else if (st.SPINFSCEN == 0) {
                    write_text(st, st.OUTUNIT, "  Infeasibilities found in non-anticipativity constraints.");
                }
            }
            progress_lines(st);
            return true;
        case STATUS_LOCALLY_INFEASIBLE:
            ERRMSH(work, st, ERR_MODEL_LOCALLY_INFEASIBLE_HOWEVER);
            if (verbose(st)) {
                fixed_line(st, "  Solution is locally infeasible");
                // The line is repeated on SCRUNIT only when that is a different unit, or it would
                // appear twice.
                if (st.SCRUNIT != st.OUTUNIT) write_text(st, st.SCRUNIT, "  Solution is locally infeasible");
            }
            progress_lines(st);
            return true;
        case STATUS_UNBOUNDED:
            ERRMSH(work, st, ERR_UNBOUNDED_SOLUTION);
            fixed_line(st, "  Model is unbounded");
            return true;
        case STATUS_INFEASIBLE_OR_UNBOUNDED:
            ERRMSH(work, st, ERR_SOLUTION_NOT_AVAILABLE_MODEL);
            return true;
        case STATUS_NUMERIC_ERROR:
            REPORT_NUMERIC_ERROR(work, st);
            return true;
        default:
            ERRMSH(work, st, ERR_SOLUTION_NOT_AVAILABLE_MODEL);
            return false;
    }
}

// Step 4: the model class and its decomposition.
void model_notes(PRXTYPE& st) {
    const bool quadratic = st.MODCLASS >= CLASS_QP && st.MODCLASS <= CLASS_MIQP;
    if (quadratic && (st.CONVEXFLAG & 1) != 0) {
        write_text(st, st.OUTUNIT, st.NPOSDROWS > 0 ? " Model is convex SDP." : " Model is convex quadratic");
    } else if (st.MODCLASS >= CLASS_CONE && st.MODCLASS <= CLASS_MICONE) {
        write_text(st, st.OUTUNIT, " Model is a second-order cone");
    }
    int32_t count = 0;
    if (W_KSgetBlockStructure_COUNT(&st.KSMODEL, &count) != 0) {
        if (st.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE)
            write_text(st, st.OUTUNIT, " Number of branch-and-price blocks:                 ???");
        return;
    }
    // The count is one more than the number of blocks shown. A count of 3 gives 2 and writes a
    // line; a count of 2 gives 1, which is no decomposition, so only branch-and-price still writes
    // it.
    const int32_t blocks = count - 1;
    if (st.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE) {
        write_text(st, st.OUTUNIT, FmtLine().text(" Number of branch-and-price blocks:        ").I(blocks, 12).str());
    } else if (blocks > 1) {
        write_text(st, st.OUTUNIT, FmtLine().text(" Number of decomposition blocks:           ").I(blocks, 12).str());
    }
}

// Step 5: the expected-value statistics of a stochastic program.
void stochastic_statistics(PRXTYPE& st) {
    if (st.NSTAGES <= 0 || st.SPEXPV <= 0) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    write_text(st, st.OUTUNIT, " Expected value of: ");
    item_line(st, "    Objective (EV):                         ", st.SPEV);
    item_line(st, "    Wait-and-see model's objective (WS):    ", st.SPWS);
    item_line(st, "    Perfect information (EVPI = |EV - WS|): ", st.SPEVPI);
    if (st.NSTAGES == 1) {
        item_line(st, "    Policy based on mean outcome (EM):      ", st.SPEM);
        item_line(st, "    Modeling uncertainty (EVMU = |EM - EV|):", st.SPEVMU);
    }
}

}  // namespace

void REPORT_NUMERIC_ERROR(WORKWORD* work, PRXTYPE& st) {
    // The flag is set before any query or message, so a second call returns at once; it must be 0
    // again before a later solve can report its own error.
    if (st.NUMERRSHOWN != 0) return;
    st.NUMERRSHOWN = 1;
    // A number too large for the solvers: 173 with the row and the variable
    // that hold it.
    int row = 0, column = 0;
    const bool row_known = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_LARGE_NUMBER_ROW, &row) == 0;
    const bool column_known = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_LARGE_NUMBER_COLUMN, &column) == 0;
    // A part that the library does not give, or that maps to a negative number, is passed as 0. If
    // only the column is known, ERRIA1 is 0, ERRIA2 holds the variable, and message 173 is still
    // sent.
    st.ERRIA1 = row_known ? std::max(SOLVER_ROW_TO_MODEL_ROW(work, st, row), 0) : 0;
    st.ERRIA2 = column_known ? std::max(SOLVER_COLUMN_TO_MODEL_VARIABLE(work, st, column), 0) : 0;
    if (row_known || column_known) {
        ERRMSH(work, st, ERR_NUMERIC_ERROR_SOLVER_CHECK);
        return;
    }
    // -1 is the objective; a library that names no row gets the message
    // without one, never an internal error.
    if (W_KSgetErrorRowIndex(&st.KSMODEL, &row) != 0 || row < -1) {
        // Neither the row nor the column was known on this path, so ERRIA1 and ERRIA2 are both 0
        // here.
        ERRMSH(work, st, ERR_NUMERIC_ERROR_SOLVER_CHECK);
        return;
    }
    st.ERRIA1 = -INTBIG;
    // This is the library's own row number, not mapped to a model row as above.
    st.ERRIA3 = row;
    ERRMSH(work, st, ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR);
}

void WRITE_INFEASIBILITIES_LINE(PRXTYPE& st) {
    // Without a value the whole line is left out; item_line alone would print N/A.
    if (available(st, st.KSINF)) item_line(st, " Infeasibilities:              ", st.KSINF);
}

void WRITE_OBJECTIVE_BOUND_LINE(PRXTYPE& st) {
    const int32_t c = st.SOLVECLASS;
    // Multistart has no bound line, although it does count among the classes with extended steps
    // below.
    const bool route = c == SOLVECLASS_GLOBAL || c == SOLVECLASS_STANDARD || c == SOLVECLASS_BRANCH_AND_PRICE;
    if (st.OBJROW > 0 && route && available(st, st.KSBOUND))
        item_line(st, " Objective bound:              ", st.KSBOUND);
}

void WRITE_ITERATION_LINES(PRXTYPE& st) {
    const int32_t c = st.SOLVECLASS;
    const bool extended = c == SOLVECLASS_GLOBAL || c == SOLVECLASS_MULTISTART || c == SOLVECLASS_STANDARD ||
                          c == SOLVECLASS_BRANCH_AND_PRICE;
    // A count of 0 steps is valid and is printed; a negative SOLSTATE2 leaves the line out.
    if (extended && st.SOLSTATE2 >= 0)
        write_text(st, st.OUTUNIT, FmtLine().text("  Extended solver steps:              ").I(st.SOLSTATE2, 18).str());
    if (c == SOLVECLASS_MULTISTART && st.MSBESTSTEP > 0)
        write_text(st, st.OUTUNIT,
                   FmtLine().text("  Best multistart solution found at step:").I(st.MSBESTSTEP, 15).str());
    write_text(st, st.OUTUNIT, FmtLine().text("  Total solver iterations:            ").I(st.SOLSTATE, 18).str());
}

void WRITE_RUNTIME_LINE(PRXTYPE& st) {
    write_text(st, st.OUTUNIT, FmtLine().text("  Elapsed runtime seconds:    ").F(CLOCKGETRUNTIME(st), 26, 2).str());
}

void RELATIVE_OPTIMALITY_NOTE(PRXTYPE& st) {
    if (st.OBJROW <= 0) return;
    bool first = false;
    // The start value of -1 fails the test below, so a class without a relative tolerance gets no
    // first note.
    double tolerance = -1.0;
    if (st.SOLVECLASS == SOLVECLASS_STANDARD || st.SOLVECLASS == SOLVECLASS_BRANCH_AND_PRICE) tolerance = st.IPTOLR;
    if (st.SOLVECLASS == SOLVECLASS_GLOBAL) tolerance = st.GLBOPT;
    if (tolerance > 1e-5) {
        const double gap = std::fabs(st.KSOBJ - st.KSBOUND);
        // The gap is measured against the smaller magnitude. With KSOBJ 100 and KSBOUND 101 the
        // gap of 1 exceeds 0.001 and the note appears; with KSBOUND 100.0005 the gap of 0.0005
        // does not. If one of them is 0 the limit is 0, so any difference counts.
        if (gap > 1e-5 * std::fmin(std::fabs(st.KSOBJ), std::fabs(st.KSBOUND))) {
            WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
            write_text(st, st.OUTUNIT, "* Relative optimality tolerance in effect. Better solutions may exist. *");
            // Records that the blank line is out, so that the two notes share one.
            first = true;
        }
    }
    if (st.SOLVECLASS == SOLVECLASS_STANDARD && st.XSOLVR == 4 && st.TIM2RL > 0) {
        if (!first) WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        write_text(st, st.OUTUNIT, "* Time to Relative Optimality tolerance not supported by chosen external solver. *");
    }
}

void RESULTSUMMARY(WORKWORD* work, PRXTYPE& st) {
    if (st.TERSEO >= 3) return;
    if (verbose(st) && st.SUMBANNERDONE == 0) {
        st.SUMBANNERDONE = 1;
        VERSION_BANNER(work, st);
    }
    if (!status_part(work, st)) return;
    // At TERSEO 2 the messages are out by now, and neither the notes nor the closing blank line
    // may follow.
    if (!verbose(st)) return;
    model_notes(st);
    stochastic_statistics(st);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
}
