/*
 * Writes the sensitivity report of a solved model to OUTUNIT, and tests whether the solution held
 * is still an optimum of the current model text. RANGES_REPORT checks that ranging data exist,
 * computes one column layout, then writes the headings, the objective lines and the right-hand
 * side lines. Both line loops end in FORMAT_RANGE_LINE, which uses CMDBUF as its scratch area for
 * names. One progress counter runs through both loops and is handed to the host after each line.
 */
#include "engine/reports/range_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/solve_codes.h"
#include "engine/reports/report_lines.h"

namespace {

// Used for the right-hand side increase and decrease only; current values and objective ranges go
// out as stored.
double snapped(const PRXTYPE& st, double v) { return std::fabs(v) <= st.CUTOFF ? 0.0 : v; }

void write(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}
// A negative count gives no blanks; cast unclamped to size_t it would ask for a huge string.
std::string blanks(int32_t n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

// Report geometry: heading column step, name width and value field width.
struct RangeLayout {
    int32_t step;
    int32_t name;
    int32_t field;
};
// With PRECIS 3 or more a data line fills the page exactly: 2 blanks, the name, 4 blanks and three
// fields of PRECIS + 10. For PRECIS 7 the step is 16, the field 17 and the name gets the page
// width less 57. On a narrow page the name width can fall to 0 or below, which RANGES_REPORT
// tests.
RangeLayout layout_of(const PRXTYPE& st) {
    const int32_t w = std::max(st.PRECIS + 9, 12);
    return {w, REPORT_PAGE_WIDTH(st) - 3 * w - 9, st.PRECIS + 10};
}

// A word right-justified to end four columns before the field's end.
void word_field(char* field, int32_t width, const char* word) {
    std::memset(field, ' ', static_cast<size_t>(width));
    const int32_t n = static_cast<int32_t>(std::strlen(word));
    // In a field of 17, "INFINITY" starts at offset 5 and leaves four blanks behind it, so it ends
    // where REPORT_NUMBER_FIELD ends a number without exponent.
    const int32_t start = std::max(width - 4 - n, 0);
    std::memcpy(field + start, word, static_cast<size_t>(std::min(n, width - start)));
}

// The gaps are the step less the title's length, so that titles end where the numbers do:
// "Current" ends at column name + step + 3, and each later title lies step + 1 further on, which
// is the field width once PRECIS is 3 or more.
void column_titles(PRXTYPE& st, const RangeLayout& g, const char* first, int32_t first_gap, const char* second,
                   int32_t second_gap) {
    write(st, " " + blanks(g.name + g.step - 5) + "Current" + blanks(g.step - 8) + "Allowable" +
                  blanks(g.step - 8) + "Allowable");
    write(st, " " + blanks(first_gap) + first + blanks(second_gap) + second + blanks(g.step - 7) + "Increase" +
                  blanks(g.step - 7) + "Decrease");
}

// The objective lines of the variables in the generated model, in object
// order; false after message 88 when the set tables are missing.
bool objective_lines(WORKWORD* work, PRXTYPE& st, const RangeLayout& g, int32_t& progress) {
    auto one = [&](int32_t v) {
        // Maps the variable to its column in the generated model; without the map, or outside
        // 1..NEXPVARS, the variable gets no line and no progress step.
        const int32_t c = st.ROWMAPH > 0 ? get_int(work, st, st.ROWMAPH, v) - st.COLMAPOFF : 0;
        if (c < 1 || c > st.NEXPVARS) return;
        const double values[3] = {get_real(work, st, st.RBOBJH, c), get_real(work, st, st.OBJRNGINCH, c),
                                  get_real(work, st, st.OBJRNGDECH, c)};
        FORMAT_RANGE_LINE(work, st, g.name, v, values, get_int(work, st, st.RBNLCOLH, c));
        ++progress;
        host().KSBUPDT(&progress);
    };
    for (int32_t v = 1; v <= st.NSCLVARS; ++v) one(v);
    if (st.NSETS <= 0) return true;
    // The scalar lines are already written at this point; the false result makes the caller stop
    // before the right-hand side section.
    if (st.SETATTRH <= 0 || st.SETVARH <= 0) {
        ERRMSH(work, st, ERR_SOLUTION_CURRENTLY_UNDEFINED);
        return false;
    }
    for (int32_t s = 1; s <= st.NSETS; ++s) {
        // The attribute count is the distance to the next set's start, so SETATTRH needs an entry
        // after the last set.
        const int32_t na = get_int(work, st, st.SETATTRH, s + 1) - get_int(work, st, st.SETATTRH, s);
        const int32_t first = get_int(work, st, st.SETVARH, s);
        const int32_t card = get_int(work, st, st.SETCARDH, s);
        // Variables are stored member by member, but the report lists one attribute over all
        // members first. With first 10 and na 3, attribute 2 gives variables 11, 14, 17.
        for (int32_t a = 1; a <= na; ++a)
            for (int32_t m = 1; m <= card; ++m) one(first - 1 + (m - 1) * na + a);
    }
    return true;
}

void rhs_lines(WORKWORD* work, PRXTYPE& st, const RangeLayout& g, int32_t& progress) {
    const int32_t h = st.OBJROW > 0 ? 1 : 0;
    // The loop starts at read-back row 2. With NUMCON 5, COLMAPOFF 0 and no row map, it covers
    // rows 2 to 5 when there is an objective row and rows 1 to 5 when there is none, unless SMROWS
    // ends it sooner.
    const int32_t last = std::min(st.NUMCON - st.COLMAPOFF - h + 1, st.SMROWS);
    for (int32_t k = 2; k <= last; ++k) {
        const double values[3] = {get_real(work, st, st.RBRHSH, k), snapped(st, get_real(work, st, st.RHSRNGINCH, k)),
                                  snapped(st, get_real(work, st, st.RHSRNGDECH, k))};
        const int32_t row = st.ROWI2H > 0 ? get_int(work, st, st.ROWI2H, st.COLMAPOFF + k - 1 + h) : k - 1 + h;
        // The row is negated to tell it from a variable. Positive flags are reduced to 1 because
        // the formatter tests only the lowest bit, and a flag of 2 would pass as linear.
        FORMAT_RANGE_LINE(work, st, g.name, -row, values, get_int(work, st, st.RBNLROWH, k) > 0 ? 1 : 0);
        ++progress;
        host().KSBUPDT(&progress);
    }
}

}  // namespace

void FORMAT_RANGE_LINE(WORKWORD* work, PRXTYPE& st, int32_t name_width, int32_t object, const double values[3],
                       int32_t nonlinear) {
    const int32_t f = st.PRECIS + 10;
    // len carries the room in and the name's length out.
    int32_t len = std::min(name_width, CMDBUF_LEN);
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    if (object > 0) {
        VARIABLE_NAME(work, st, object, st.CMDBUF, len);
    } else {
        ROW_NAME(work, st, -object, st.CMDBUF, len);
    }
    // RIGHT_JUSTIFY measures by trailing blanks, so whatever stands behind the name must be blank
    // first.
    std::memset(st.CMDBUF + std::max(len, 0), ' ', static_cast<size_t>(std::max(name_width - len, 0)));
    RIGHT_JUSTIFY(st.CMDBUF, name_width);
    std::string line = "  " + std::string(st.CMDBUF, static_cast<size_t>(name_width)) + "    ";
    std::string field(static_cast<size_t>(f), ' ');
    for (int32_t i = 0; i < 3; ++i) {
        // The word replaces only the current value; increase and decrease still print. The
        // unlimited test skips the current value, so a huge coefficient prints as a number.
        if (i == 0 && (nonlinear & 1) != 0) {
            word_field(field.data(), f, "NONLINEAR");
        } else if (i > 0 && values[i] >= RANGE_UNLIMITED) {
            word_field(field.data(), f, "INFINITY");
        } else {
            REPORT_NUMBER_FIELD(st, values[i], field.data(), f);
        }
        line += field;
    }
    write(st, line);
}

void RANGES_REPORT(WORKWORD* work, PRXTYPE& st) {
    // Ranges exist only after a ranged solve; without them (or without the
    // read-back model they refer to) there is nothing to read.
    if (!RANGING_DATA_AVAILABLE(st)) {
        ERRMSH(work, st, ERR_RANGE_ANALYSIS_NOT_CURRENTLY);
        return;
    }
    int32_t steps = st.NEXPVARS + st.NUMCON - st.COLMAPOFF - 1;
    host().KSBPOST(&st, &steps, " Building sensitivity analysis report ...");
    // Declared after KSBPOST, so each return from here on takes the progress display down, while
    // the refusal above, which posted nothing, does not.
    struct Remove {
        ~Remove() { host().KSBREMV(); }
    } remove_progress;

    const RangeLayout g = layout_of(st);
    if (g.name <= 0) {
        ERRMSH(work, st, ERR_REPORT_TOO_WIDE_DISPLAY);
        return;
    }
    int32_t progress = 0;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    write(st, " Ranges in which the basis is unchanged:");
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    // Centres the 29-character title over the three value columns: with step 16 that is (48 - 29)
    // / 2 = 9 blanks beyond the name column.
    write(st, " " + blanks(g.name + (3 * g.step - 29) / 2 + 1) + "Objective Coefficient Ranges:");
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    column_titles(st, g, "Variable", std::max(g.name - 7, 0), "Coefficient", g.step - 10);
    if (!objective_lines(work, st, g, progress)) return;

    if (st.SMROWS > 0) {
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        write(st, " " + blanks(g.name + (3 * g.step - 22) / 2 + 1) + "Righthand Side Ranges:");
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        column_titles(st, g, "Row", std::max(g.name - 2, 0), "RHS", g.step - 2);
        rhs_lines(work, st, g, progress);
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    }
}

void TSTOPT(WORKWORD* work, PRXTYPE& st, int32_t& result) {
    result = LFALSE;
    if (!is_true(st.HASPRIMAL)) return;
    const int32_t s = st.SOLUTION_STATUS;
    const bool optimal = s == STATUS_OPTIMAL || s == STATUS_LOCAL_OPTIMAL || s == STATUS_CUTOFF;
    // Without an objective a feasible point cannot be improved, so it counts as an optimum.
    if (!(optimal || (s == STATUS_FEASIBLE && st.OBJROW == 0))) return;
    if (st.SOLVTEXTH == 0 || st.SOLVTEXTLEN == 0) return;
    if (is_true(COMPARE_BLOCK_TEXTS(work, st, st.SOLVTEXTH, st.SOLVTEXTLEN))) result = LTRUE;
}
