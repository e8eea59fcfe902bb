/*
 * Counts the rows, columns and coefficients of a generated model and prints them, and also writes
 * the summary of model class and size taken from the solver's counts. For the first,
 * SHOW_MODEL_STATISTICS calls MODEL_STATISTICS, which checks the model's blocks and makes two work
 * arrays, and WRITE_MODEL_STATISTICS counts in one pass before it prints a linear or a nonlinear
 * block. The pass leaves row weights in a work array that the GUB estimate reads afterwards, so
 * the counting must come first. MODEL_STATISTICS_REPORT is separate: it does no counting over the
 * coefficients and takes its figures from GET_SOLVER_MODEL_COUNTS and the state.
 */
#include "engine/reports/model_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/generator/coefficient_extremes.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/solverlib/solve_status.h"

// Indexed by the model class. Every word is padded on the left to 8 characters, the width at which
// the report prints it, so the words end in the same column.
const char* const MODEL_CLASS_WORDS[NUM_MODEL_CLASSES] = {
    "   . . .", "      LP", "    PILP", "    MILP", "      QP", "    PIQP", "    MIQP",
    "     NLP", "   PINLP", "   MINLP", "    CONE", "  PICONE", "  MICONE",
};

namespace {

void write(PRXTYPE& st, UNIT unit, const FmtLine& line) {
    WRITE_LINE(st, unit, line.str().data(), line.size());
}

// A plain count line: a blank, the label and the count in 12 columns.
void count_line(PRXTYPE& st, UNIT unit, const char* label, int64_t value) {
    ListLine line;
    line.text(label).integer(value);
    WRITE_LINE(st, unit, line.str().data(), line.size());
}

// Typed address of a block's first element, or null for a handle that is not positive. The arrays
// hold items numbered from 1, so item i is at index i - 1.
template <typename T>
const T* data_of(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h) {
    return h > 0 ? reinterpret_cast<const T*>(block_addr(work, st, h)) : nullptr;
}

// What the counting pass finds.
struct Counts {
    int32_t nonlinear_rows = 0;
    bool nonlinear_objective = false;
    int32_t less = 0, equal = 0, greater = 0;
    int64_t nonzeros = 0;
    int64_t constraint_nonzeros = 0;
    int64_t unit_coefficients = 0;
    int32_t single_columns = 0;
    int32_t nonlinear_columns = 0;
    int64_t fill = 0;
    double density = 0.0;
    double smallest = 0.0;
    double largest = 0.0;
};

// Gathers all figures in one pass over the rows and one over the columns. Row 1 is the objective
// and is kept out of the counts of constraints. The weights array is an output too: it needs
// SMROWS entries, and gub_estimate relies on what is left in it.
Counts count_model(WORKWORD* work, PRXTYPE& st, const double* values, const int32_t* rows, const int32_t* begins,
                   const int32_t* nonlinear_rows, const double* rhs, const int32_t* senses, double* weights) {
    Counts c;
    // Starts at infinity so that the first nonzero magnitude replaces it.
    c.smallest = st.PINF;
    for (int32_t i = 1; i <= st.SMROWS; ++i) weights[i - 1] = 0.0;
    if (st.SMROWS >= 1 && nonlinear_rows[0] > 0) {
        c.nonlinear_objective = true;
        c.nonlinear_rows = 1;
    }
    // The column starts count from 1, and the entry after the last column marks the end: with
    // starts 1, 3, 4, 6 three columns hold 6 - 1 = 5 coefficients. Stored zeros are included here,
    // unlike in constraint_nonzeros.
    c.nonzeros = begins[st.SMCOLS] - 1;
    if (st.SMROWS >= 1 && rhs[0] != 0.0) ++c.nonzeros;
    // Starts at row 2, because the objective's sense gives the direction of optimization and would
    // falsify the counts of the three constraint types.
    for (int32_t i = 2; i <= st.SMROWS; ++i) {
        if (nonlinear_rows[i - 1] > 0) ++c.nonlinear_rows;
        if (senses[i - 1] > 0) ++c.less;
        else if (senses[i - 1] == 0) ++c.equal;
        else ++c.greater;
        const double x = std::fabs(rhs[i - 1]);
        if (x != 0.0 && x < BIGREAL) {  // a free row's 1e30 is no bound
            ++c.nonzeros;
            c.smallest = std::min(c.smallest, x);
            c.largest = std::max(c.largest, x);
        }
    }
    for (int32_t j = 1; j <= st.SMCOLS; ++j) {
        const int32_t first = begins[j - 1];
        const int32_t end = begins[j];
        // Takes all stored entries, the objective's included, so a column with one constraint
        // entry and one objective entry is not single.
        if (end - first <= 1) ++c.single_columns;
        bool nonlinear = false;
        int64_t in_constraints = 0;
        for (int32_t k = first; k < end; ++k) {
            const double v = values[k - 1];
            // A negative row number marks a nonlinear entry. One such entry makes the column
            // nonlinear, and the row itself is the absolute value, as used below.
            if (rows[k - 1] < 0) nonlinear = true;
            if (v != 0.0) {
                c.smallest = std::min(c.smallest, std::fabs(v));
                c.largest = std::max(c.largest, std::fabs(v));
            }
            // Leaves out zeros and the objective row, whichever sign its number has. The extremes
            // above were taken before this line, so they do include objective coefficients.
            if (v == 0.0 || std::abs(rows[k - 1]) == 1) continue;
            ++in_constraints;
            if (std::fabs(v) == 1.0) ++c.unit_coefficients;
        }
        if (nonlinear) ++c.nonlinear_columns;
        c.constraint_nonzeros += in_constraints;
        // A column with n >= 2 constraint entries adds (n - 1) * w to the fill and w to the weight
        // of its rows, where w is n - 1 but at most 8. With 3 entries, w is 2, the fill grows by 4
        // and each row by 2; with 12 entries, w is 8 and the fill grows by 88.
        if (in_constraints >= 2) {
            const int64_t w = std::min<int64_t>(in_constraints - 1, 8);
            c.fill += (in_constraints - 1) * w;
            for (int32_t k = first; k < end; ++k) {
                const int32_t r = std::abs(rows[k - 1]);
                // The objective row can gain weight here too, without effect on the estimate,
                // whose heap begins at row 2.
                if (values[k - 1] != 0.0 && r >= 1 && r <= st.SMROWS) weights[r - 1] += static_cast<double>(w);
            }
        }
    }
    if (st.SMROWS >= 1 && st.SMCOLS >= 1) {
        int32_t lr = 0, lc = 0, sr = 0, sc = 0;
        FIND_COEF_EXTREMES(work, st, values, begins, rows, rhs, LFALSE, c.largest, lr, lc, c.smallest, sr, sc);
    }
    // The right-hand side counts as one more column, to match the nonzeros, which include it. With
    // 3 rows, 4 columns and 6 nonzeros the density is 6 / 15 = 0.4. The product is formed in
    // double, so large models do not overflow an integer.
    const double cells = static_cast<double>(st.SMROWS) * (st.SMCOLS + 1.0);
    c.density = cells > 0.0 ? static_cast<double>(c.nonzeros) / cells : 0.0;
    return c;
}

// Upper estimate of the GUB rows: the rows left after removing the heaviest
// rows until the fill is used up.
int32_t gub_estimate(PRXTYPE& st, int64_t fill, int32_t* order, const double* weights) {
    if (st.SMROWS <= 1) return st.SMROWS - 1;
    int32_t n = st.SMROWS - 1;
    // The heap holds row numbers from 2 on, n = SMROWS - 1 of them, ordered by their weights.
    for (int32_t i = 1; i <= n; ++i) order[i - 1] = i + 1;
    HEAP_BUILD(n, order, weights);
    int32_t removed = 0;
    while (fill > 0 && n >= 1) {
        // The top must be read before the pop, which rearranges the array. Example: 5 rows, fill 6
        // and weights 4, 3, 1, 0 for rows 2 to 5. Removing 4 leaves 2, removing 3 leaves -1, so
        // two rows go and the estimate is 5 - 1 - 2 = 2.
        const int32_t top = order[0];
        HEAP_POP(n, order, weights);
        fill -= static_cast<int64_t>(weights[top - 1]);
        ++removed;
        --n;
    }
    return st.SMROWS - 1 - removed;
}

// The end of both statistics blocks: the POSD row count when there are
// such rows, then one blank line.
void write_block_end(PRXTYPE& st, UNIT u) {
    if (st.NPOSD >= 1) {
        FmtLine l;
        l.text("  No. posd= ").I(st.NPOSD, 8);
        write(st, u, l);
    }
    WRITE_BLANK_LINES(st, u, 1);
}

void write_linear_block(PRXTYPE& st, const Counts& c, const char* objective, int32_t gubs) {
    const UNIT u = st.OUTUNIT;
    WRITE_BLANK_LINES(st, u, 1);
    FmtLine l;
    // With OBJROW at 0 there is no objective to show, so row 1 is taken off the row count.
    l.text("  Rows=").I(st.OBJROW == 0 ? st.SMROWS - 1 : st.SMROWS, 8).text(" Vars=").I(st.SMCOLS, 8);
    l.text("  ( all are linear)");
    write(st, u, l);
    // One line object serves the whole block; without a clear after each write the next line would
    // begin with the text of the last one.
    l.clear();
    l.text("  Integer vars=").I(st.SMINTVARS, 8).text(" Binary vars=").I(st.NVTYPED, 8);
    write(st, u, l);
    l.clear();
    l.text("  Nonzeros=").I(c.nonzeros, 9).text(" Const nonz=").I(c.constraint_nonzeros, 9);
    l.text("(").I(c.unit_coefficients, 9).text(" are +- 1)").text(" Density=").F(c.density, 6, 3);
    write(st, u, l);
    l.clear();
    l.text("  Smallest and largest elements in abs value=").X(1).G(c.smallest, 14, 6).X(1).G(c.largest, 14, 6);
    write(st, u, l);
    l.clear();
    l.text("  No. < :").I(c.less, 8).text(" No. =:").I(c.equal, 8).text(" No. > :").I(c.greater, 8);
    l.text(" Obj= ").A(objective, 3).text(", GUBs <=").I(gubs, 8);
    write(st, u, l);
    l.clear();
    l.text("  Single cols=").I(c.single_columns, 8);
    write(st, u, l);
    write_block_end(st, u);
}

void write_nonlinear_block(PRXTYPE& st, const Counts& c, const char* objective) {
    const UNIT u = st.OUTUNIT;
    FmtLine l;
    l.text("  Rows=").I(st.SMROWS, 8).text(" Vars=").I(st.SMCOLS, 8);
    write(st, u, l);
    l.clear();
    l.text("  Integer vars=").I(st.SMINTVARS, 8).text(" Binary vars=").I(st.NVTYPED, 8);
    write(st, u, l);
    l.clear();
    l.text("  Nonl rows=").I(c.nonlinear_rows, 8).text(" Nonl vars=").I(c.nonlinear_columns, 8);
    // The nonlinear row count includes the objective when that is nonlinear, so it is taken off
    // here: 4 rows with a nonlinear objective make 3 constraints.
    l.text(" Nonl constraints=").I(c.nonlinear_rows - (c.nonlinear_objective ? 1 : 0), 8);
    write(st, u, l);
    l.clear();
    l.text("  Nonzeros=").I(c.nonzeros, 9).text(" Constraint nonz=").I(c.constraint_nonzeros, 9);
    l.text(" Density=").F(c.density, 5, 3);
    write(st, u, l);
    l.clear();
    l.text("  Smallest and largest elements in abs value=").X(1).G(c.smallest, 14, 6).X(1).G(c.largest, 14, 6);
    write(st, u, l);
    l.clear();
    l.text("  No. < :").I(c.less, 8).text(" No. =:").I(c.equal, 8).text(" No. > :").I(c.greater, 8);
    l.text(", Obj= ").A(objective, 3).text(" Single cols=").I(c.single_columns, 8);
    write(st, u, l);
    write_block_end(st, u);
}

}  // namespace

void WRITE_MODEL_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t mode, const double* values, const int32_t* rows,
                            const int32_t* begins, const int32_t* nonlinear_rows, const double* rhs,
                            const int32_t* senses, int32_t* order, double* weights) {
    // The pass runs in every mode, while the printing needs mode 1 or more. It must come before
    // gub_estimate, which uses the weights it fills.
    const Counts c = count_model(work, st, values, rows, begins, nonlinear_rows, rhs, senses, weights);
    if (mode >= 1) {
        // A positive sense in row 1 means minimize. The word is 3 characters long in each case,
        // the width of its field.
        const char* objective = st.OBJROW == 0 ? "N/A" : (st.SMROWS >= 1 && senses[0] > 0 ? "MIN" : "MAX");
        // One nonlinear row or column is enough for the nonlinear block. The GUB estimate, and
        // with it the order array, is used for linear models alone.
        if (c.nonlinear_rows > 0 || c.nonlinear_columns > 0) {
            write_nonlinear_block(st, c, objective);
        } else {
            write_linear_block(st, c, objective, gub_estimate(st, c.fill, order, weights));
        }
    }
    host().PRINTB();
}

void MODEL_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status) {
    // Set first, so that the return below reports it when one of the seven blocks is absent. After
    // that test data_of cannot give a null pointer for them.
    status = STATS_NO_GENERATED_MODEL;
    if (st.GENTEXTH <= 0 || st.RBBEGH <= 0 || st.RBROWH <= 0 || st.RBVALH <= 0 || st.RBRHSH <= 0 ||
        st.RBTYPH <= 0 || st.RBNLROWH <= 0)
        return;
    // The work arrays need SMROWS entries for the weights; the 1 keeps the request positive for a
    // model without rows.
    int32_t size = std::max({st.NUMCON - st.COLMAPOFF + 1, st.SMROWS, 1});
    BLOCK_HANDLE order = 0;
    BLOCK_HANDLE weights = 0;
    int32_t s1 = 0;
    int32_t s2 = 0;
    int32_t n1 = size;
    int32_t n2 = size;
    SETBLK(BLKINT, n1, work, st, order, s1);
    if (s1 == 0) SETBLK(BLKREAL8, n2, work, st, weights, s2);
    // A block that comes back smaller than asked counts as a failure as well. When the first
    // request fails the second is not made, and weights is still 0 at its release.
    if (s1 != 0 || s2 != 0 || n1 < size || n2 < size) {
        RLSBLK(st, order);
        RLSBLK(st, weights);
        status = STATS_NO_MEMORY;
        return;
    }
    WRITE_MODEL_STATISTICS(work, st, mode, data_of<double>(work, st, st.RBVALH),
                           data_of<int32_t>(work, st, st.RBROWH), data_of<int32_t>(work, st, st.RBBEGH),
                           data_of<int32_t>(work, st, st.RBNLROWH), data_of<double>(work, st, st.RBRHSH),
                           data_of<int32_t>(work, st, st.RBTYPH),
                           reinterpret_cast<int32_t*>(block_addr(work, st, order)),
                           reinterpret_cast<double*>(block_addr(work, st, weights)));
    RLSBLK(st, order);
    RLSBLK(st, weights);
    status = STATS_DONE;
}

void SHOW_MODEL_STATISTICS(WORKWORD* work, PRXTYPE& st) {
    // Both sizes must be missing for the message; a model with rows but no columns, or the
    // reverse, goes on.
    if (st.SMROWS <= 0 && st.SMCOLS <= 0) {
        ERRMSH(work, st, ERR_MODEL_NOT_SOLVED_YET);
        return;
    }
    int32_t status = 0;
    MODEL_STATISTICS(work, st, 1, status);
    if (status == STATS_NO_MEMORY) ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
}

void MODEL_STATISTICS_REPORT(WORKWORD* work, PRXTYPE& st, UNIT unit) {
    if (st.TERSEO > 0) return;
    int32_t counts[8];
    if (GET_SOLVER_MODEL_COUNTS(work, st, counts) != SOLVER_COUNTS_DONE) return;
    // The class is clamped to the table, so a value outside it takes the first or the last word
    // and does not index past the ends.
    const char* word = MODEL_CLASS_WORDS[std::clamp(st.MODCLASS, 0, NUM_MODEL_CLASSES - 1)];
    const bool posd = st.NPOSD >= 1;
    FmtLine l;
    // NSTAGES also tells the kind of model: negative is not stochastic, 0 chance-constrained, 1
    // single-stage, and more than 1 multi-stage.
    if (st.NSTAGES >= 0) {
        const char* kind = st.NSTAGES == 0   ? "             CHANCE-CONSTRAINED"
                           : st.NSTAGES == 1 ? "        SINGLE-STAGE STOCHASTIC"
                                             : "         MULTI-STAGE STOCHASTIC";
        l.text("  Stochastic Model Class:").text(kind);
        write(st, unit, l);
        l.clear();
        // Five blanks fewer make room for "/POSD" behind the word, so the line ends in column 56
        // either way: 20 + 28 + 8 or 20 + 23 + 8 + 5. The plain heading below works alike with its
        // 14 characters.
        l.text("  Deteq Model Class:").X(posd ? 23 : 28).A(word, 8);
    } else {
        l.text("  Model Class:").X(posd ? 29 : 34).A(word, 8);
    }
    if (posd) l.text("/POSD");
    write(st, unit, l);
    WRITE_BLANK_LINES(st, unit, 1);

    // A stochastic model: its scenarios, random variables and stages, then
    // each count of the core model beside that of its deterministic equivalent.
    const bool stochastic = st.NSTAGES >= 0;
    if (stochastic) {
        const UNIT out = st.OUTUNIT;
        auto head = [&](const char* label, int32_t value) {
            FmtLine c;
            c.text(label).I(value, 14);
            write(st, out, c);
        };
        head("  Total scenarios/leaf nodes:             ", st.NSCEN);
        head("  Total random variables:                 ", st.SPCOUNT1);
        if (st.NSTAGES > 0) head("  Total stages:                           ", st.NSTAGES);
        WRITE_BLANK_LINES(st, out, 1);
        FmtLine c;
        // The words end in columns 41 and 56, above the right edges of the two number fields: a
        // label of 26 characters and two fields of 15. A change of label width must be made here
        // too.
        c.X(37).text("Core").X(10).text("Deteq");
        write(st, unit, c);
    }
    // The second value is dropped for a model that is not stochastic, so the callers can pass the
    // deterministic equivalent's field in every case.
    auto line = [&](const char* label, int32_t value, int32_t deteq) {
        FmtLine c;
        c.text(label).I(value, 15);
        if (stochastic) c.I(deteq, 15);
        write(st, unit, c);
    };
    line("  Total variables:        ", counts[0], st.DEVARS);
    line("  Nonlinear variables:    ", counts[1], st.DENLVARS);
    line("  Integer variables:      ", counts[2], st.DEINTVARS);
    WRITE_BLANK_LINES(st, unit, 1);
    line("  Total constraints:      ", counts[3], st.DECONS);
    line("  Nonlinear constraints:  ", counts[4], st.DENLCONS);
    if (counts[5] > 0) {
        // The scenario count means something only in a stochastic model; the
        // product is taken wide so a large one cannot overflow.
        const int64_t deteq = stochastic ? int64_t{counts[5]} * st.NSCEN : 0;
        // The line takes 32-bit values, so a product beyond them is held at the limit: 100000
        // constraints in 50000 scenarios give 5000000000 and print as 2147483647.
        line("  POSD constraints:       ", counts[5],
             static_cast<int32_t>(std::clamp<int64_t>(deteq, INT32_MIN, INT32_MAX)));
    }
    WRITE_BLANK_LINES(st, unit, 1);
    line("  Total nonzeros:         ", counts[6], st.DENONZ);
    line("  Nonlinear nonzeros:     ", counts[7], st.DENLNONZ);
    WRITE_BLANK_LINES(st, unit, 1);

    // Positive TERSEO has already returned at the top, so this test also shuts out negative
    // values, for which the counts above are still written.
    if (st.TERSEO == 0 && st.LNRISE != 1) {
        int32_t cons = 0, vars = 0, ints = 0;
        if (LINEARIZATION_COUNTS(work, st, cons, vars, ints) == SOLVER_COUNTS_DONE && cons + vars + ints > 0) {
            const UNIT out = st.OUTUNIT;
            const char* title = " Linearization components added:";
            // The 32 is the length of the title in characters and has to change with its text.
            WRITE_LINE(st, out, title, 32);
            if (cons > 0) count_line(st, out, "     Constraints:           ", cons);
            if (vars > 0) count_line(st, out, "     Variables:             ", vars);
            if (ints > 0) count_line(st, out, "     Integers:              ", ints);
            // Which nonsmooth terms became epigraphs rather than 0-1 forms.
            if (const int32_t epigraphs = EPIGRAPH_COUNT(st); epigraphs > 0)
                count_line(st, out, "     Epigraphs:             ", epigraphs);
            WRITE_BLANK_LINES(st, out, 1);
        }
    }
    WRITE_BLANK_LINES(st, unit, 1);
}
