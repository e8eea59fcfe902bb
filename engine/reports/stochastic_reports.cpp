// The parts of the solution report of a stochastic program after its stage-0
// section: chance-constraint sets, staging, distributions and scenarios.
#include "engine/reports/stochastic_reports.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/executor/solution_fetchers.h"
#include "engine/generator/distribution_names.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/report_lines.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Builds report lines as strings of fixed-width fields and sends them to OUTUNIT. Column widths
// follow from PRECIS and the page or line length, and a report that cannot fit prints kTooNarrow
// instead of its table. SCENARIO_REPORTS runs SCENARIO_SOLUTION_REPORT for one scenario after
// another; each run first loads its scenario as the model's current solution and then reads values
// through the ordinary getters, so loading must come before reading. The model's own tables count
// from 1, while scenario and set indices passed to the solver library count from 0.
constexpr int kItemScenarios = 13221;
constexpr int kItemChanceUnsatisfied = 13311;
constexpr int kItemChanceViolation = 11203;
constexpr int32_t kPollEvery = 100;
const char* const kTooNarrow = " <WARNING: Output field width too small>";

// A negative count gives an empty string. Callers subtract title lengths from a name width, as in
// w - 15, and without the clamp a negative result would become a huge size and make std::string
// throw.
std::string blanks(int32_t n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

void write(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}
void blank_line(PRXTYPE& st) { WRITE_BLANK_LINES(st, st.OUTUNIT, 1); }

std::string digits(int32_t v) {
    char text[10];
    int32_t length = 0;
    INT_TO_TEXT10(v, text, length);
    return std::string(text, static_cast<size_t>(length));
}

// The length argument goes in as the room in the buffer and comes back as the length of the name.
std::string variable_name(WORKWORD* work, PRXTYPE& st, int32_t v) {
    char buffer[REPORT_LINE_LEN];
    int32_t length = REPORT_LINE_LEN;
    VARIABLE_NAME(work, st, v, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

std::string row_name(WORKWORD* work, PRXTYPE& st, int32_t r) {
    char buffer[REPORT_LINE_LEN];
    int32_t length = REPORT_LINE_LEN;
    ROW_NAME(work, st, r, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

std::string entry_name(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE names, int32_t k) {
    if (names <= 0) return std::string();
    char buffer[NAMELEN + 1] = {};
    int32_t length = 0;
    GET_NAME_ENTRY(block_addr(work, st, names), k, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

// A name right-aligned in width columns, or its first width characters.
std::string right_aligned(const std::string& name, int32_t width) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    if (name.size() >= w) return name.substr(0, w);
    return std::string(w - name.size(), ' ') + name;
}

// A real right-justified in a field of the width (PRECIS digits), without
// the four-column shift of the solution report; blanks when it cannot be written.
std::string plain_field(PRXTYPE& st, double v, int32_t width) {
    std::string field(static_cast<size_t>(std::max(width, 0)), ' ');
    if (!is_true(FORMAT_REAL_FIELD(st, v, field.data(), width, LFALSE))) std::fill(field.begin(), field.end(), ' ');
    return field;
}

// The same with the shift (the last digit of a fixed-form value four columns
// before the field's end).
std::string aligned_field(PRXTYPE& st, double v, int32_t width) {
    std::string field(static_cast<size_t>(std::max(width, 0)), ' ');
    REPORT_NUMBER_FIELD(st, v, field.data(), width);
    return field;
}

std::string trimmed(std::string s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

int32_t random_variable(WORKWORD* work, PRXTYPE& st, int32_t k) {
    return get_int(work, st, st.COLMAPH, st.COLMAPOFF + st.NEXPVARS - st.SPCOUNT1 + k);
}

// Name width of the solution report's lines with or without the reduced-cost column.
int32_t report_name_width(const PRXTYPE& st) {
    // SCENARIO_SOLUTION_REPORT tests the same condition for its reduced-cost column. Change both
    // together, or the staging report's names no longer line up with the solution lines.
    const bool duals =
        st.OBJROW != 0 && st.DUALCO > 0 && is_true(st.HASDUAL) && st.SMINTVARS <= 0 && st.NSTAGES > 0;
    return SOLUTION_NAME_WIDTH(st, duals);
}

// True for a row of a chance-constraint set.
bool chance_row(WORKWORD* work, PRXTYPE& st, int32_t r) {
    if (st.CCPROWH <= 0) return false;
    for (int32_t q = 1; q <= st.NCCPROWS; ++q)
        if (get_int(work, st, st.CCPROWH, q) == r) return true;
    return false;
}

// No pattern and a lone * both select every name.
bool whole_pattern(const char* pattern, int32_t pattern_len) {
    return pattern_len <= 0 || (pattern_len == 1 && pattern[0] == '*');
}

// PRECIS as it was when the guard was made, on every way out.
class PrecisGuard {
public:
    // Make the guard before PRECIS is first lowered, since it restores the value found here. It
    // keeps a reference, so st must outlive it; copying is deleted so that a second guard cannot
    // write an old value back.
    explicit PrecisGuard(PRXTYPE& st) : st_(st), saved_(st.PRECIS) {}
    ~PrecisGuard() { st_.PRECIS = saved_; }
    PrecisGuard(const PrecisGuard&) = delete;
    PrecisGuard& operator=(const PrecisGuard&) = delete;

private:
    PRXTYPE& st_;
    int32_t saved_;
};

}  // namespace

// ---- chance-constraint sets ----

void CCP_SETS_REPORT(WORKWORD* work, PRXTYPE& st) {
    if (st.NCCPSETS <= 0) return;
    blank_line(st);
    write(st, " CCP Sets Report");
    write(st, " ---------------");
    // The weight column appears as soon as one set has a nonzero weight; sets with weight 0 then
    // show N/A in it.
    bool weights = false;
    for (int32_t k = 1; k <= st.NCCPSETS; ++k)
        if (get_real(work, st, st.CCPOBJH, k) != 0.0) weights = true;
    const int32_t w1 = st.PRECIS + 9;
    // The name column gets what the others leave: 13 for the count, 6 for the direction and w1 for
    // each number. On an 80-column page with PRECIS 7, w1 is 16 and w is 80 - 13 - 6 - 32 = 29, or
    // 13 with the weight column.
    const int32_t w = REPORT_PAGE_WIDTH(st) - 13 - 6 - 2 * w1 - (weights ? w1 : 0);
    if (w <= 3) {
        write(st, kTooNarrow);
    } else {
        blank_line(st);
        write(st, blanks(w) + blanks(2) + "Unsatisfied" + blanks(w1 - 6) + "Actual" + "Target");
        std::string header = w >= 16 ? blanks(w - 16) + "Set Name/Members" : blanks(w);
        header += blanks(4) + "Scenarios" + blanks(w1 - 11) + "Probability" + blanks(3) + "Dir" + blanks(w1 - 11) +
                  "Probability";
        if (weights) header += blanks(w1 - 10) + "Obj Weight";
        write(st, header);
        int32_t first = 1;
        for (int32_t k = 1; k <= st.NCCPSETS; ++k) {
            blank_line(st);
            // Scenarios in which the set does not hold, and the probability that it holds.
            int32_t unsatisfied = 0;
            // A positive held marks a scenario where the set fails, and only the other scenarios
            // add their probability. Probabilities 0.2, 0.3 and 0.5 with held 0, 1 and 0 give 1
            // unsatisfied and 0.7 satisfied. A printed -1 means that a library query failed.
            double satisfied = 0.0;
            for (int32_t s = 0; s < st.NSCEN; ++s) {
                int held = 0;
                if (W_KSgetStocCCPInfo(&st.KSMODEL, kItemChanceUnsatisfied, s, k - 1, &held) != 0) {
                    unsatisfied = -1;
                    satisfied = -1.0;
                    break;
                }
                if (held > 0) {
                    ++unsatisfied;
                    continue;
                }
                double p = 0.0;
                if (W_KSgetStocParOutcomes_PROB(&st.KSMODEL, s, &p) != 0) {
                    satisfied = -1.0;
                    break;
                }
                satisfied += p;
            }
            std::string line = right_aligned(entry_name(work, st, st.CCPNAMEH, k), w);
            const std::string count = unsatisfied < 0 ? "-1" : digits(unsatisfied);
            line += blanks(13 - static_cast<int32_t>(count.size())) + count;
            line += plain_field(st, satisfied, w1);
            const int32_t sense = get_int(work, st, st.CCPRELH, k);
            line += sense == 'L' ? "    <=" : sense == 'E' ? "     =" : sense == 'G' ? "    >=" : "    ??";
            line += plain_field(st, get_real(work, st, st.CCPPROBH, k), w1);
            if (weights) {
                const double weight = get_real(work, st, st.CCPOBJH, k);
                // PRECIS + 6 blanks and the three letters of N/A fill exactly w1 = PRECIS + 9
                // columns.
                line += weight != 0.0 ? plain_field(st, weight, w1) : blanks(st.PRECIS + 6) + "N/A";
            }
            write(st, line);
            // CCPENDH holds the position in CCPROWH of each set's last row, and a set starts where
            // the one before it ended. Ends 2 and 5 give set 1 positions 1..2 and set 2 positions
            // 3..5. Without the table, last is first - 1 and no member is listed.
            const int32_t last = st.CCPENDH > 0 ? get_int(work, st, st.CCPENDH, k) : first - 1;
            for (int32_t q = first; q <= last; ++q)
                write(st, right_aligned(row_name(work, st, get_int(work, st, st.CCPROWH, q)), w));
            // The maximum keeps first from moving back when a set has no rows.
            first = std::max(first, last + 1);
        }
    }
    blank_line(st);
    host().PRINTB();
}

// ---- staging ----

void STAGING_REPORT(WORKWORD* work, PRXTYPE& st) {
    if (st.NSTAGES <= 0) return;
    blank_line(st);
    write(st, " Staging Report");
    write(st, " --------------");
    const int32_t w = report_name_width(st);
    auto line = [&](const std::string& name, int32_t stage, const char* mark) {
        const std::string n = digits(stage);
        // The stage number ends 16 columns after the name, under the last letter of Stage in the
        // headings, which are 11 blanks and 5 letters; the mark comes after it.
        std::string text = " " + right_aligned(name, w) + blanks(16 - static_cast<int32_t>(n.size())) + n + mark;
        write(st, text);
    };
    blank_line(st);
    write(st, " " + blanks(w - 15) + "Random Variable           Stage");
    for (int32_t k = 1; k <= st.SPCOUNT1; ++k) {
        const int32_t v = random_variable(work, st, k);
        // A random variable's stage is stored as -(stage + 1), so that stage 0 is still negative:
        // a stored -1 prints 0 and a stored -3 prints 2.
        line(variable_name(work, st, v), -get_int(work, st, st.VARSTAGEH, v) - 1, "");
    }
    blank_line(st);
    write(st, " " + blanks(w - 8) + "Variable           Stage");
    // Stops before the last SPCOUNT1 entries, which are the random variables listed above.
    for (int32_t p = st.COLMAPOFF + 1; p <= st.COLMAPOFF + st.NEXPVARS - st.SPCOUNT1; ++p) {
        const int32_t v = get_int(work, st, st.COLMAPH, p);
        // A missing VARSP1H table counts as no stage given, so the variables then get the inferred
        // mark. Rows work the same way with ROWSP1H.
        const bool given = st.VARSP1H > 0 && get_int(work, st, st.VARSP1H, v) != 0;
        line(variable_name(work, st, v), get_int(work, st, st.VARSTAGEH, v), given ? " " : "*");
    }
    for (int32_t i = st.COLMAPOFF + 1; i <= st.NUMCON; ++i) {
        const int32_t r = get_int(work, st, st.ROWI2H, i);
        if (i == st.COLMAPOFF + 1) {
            blank_line(st);
            write(st, " " + blanks(w - 3) + "Row           Stage");
        }
        const bool given = st.ROWSP1H > 0 && get_int(work, st, st.ROWSP1H, r) > 0;
        line(row_name(work, st, r), get_int(work, st, st.ROWSTAGEH, r), given ? " " : "*");
    }
    blank_line(st);
    write(st, " " + blanks(w - 6) + "(*) Stage was inferred");
}

// ---- distributions ----

void DISTRIBUTION_TEXT(WORKWORD* work, PRXTYPE& st, int32_t k, char* text, int32_t& length) {
    // Both number fields are PRECIS + 7 wide, the widths that the heading in DISTRIBUTION_REPORT
    // assumes for Mean and StdDev.
    const int32_t width = st.PRECIS + 7;
    std::string out = plain_field(st, st.SPRVMEANH > 0 ? get_real(work, st, st.SPRVMEANH, k) : 0.0, width);
    out += plain_field(st, st.SPRVSDH > 0 ? get_real(work, st, st.SPRVSDH, k) : 0.0, width);
    out += blanks(6);
    const int32_t v = random_variable(work, st, k);
    const int32_t r = st.VARRVH > 0 ? get_int(work, st, st.VARRVH, v) : 0;
    // A random variable without a live distribution gets its mean and deviation only.
    if (r >= 1 && r <= st.NLIVEDIST) {
        // The chain runs from the live distribution r to its start a in LIVEDATAH, whose first
        // entry is the distribution d, and from d to its start p in DISTDATAH. The kind is stored
        // there as a real, with the parameters right after it.
        const int32_t a = get_int(work, st, st.LIVESTARTH, r);
        const int32_t d = get_int(work, st, st.LIVEDATAH, a);
        const int32_t p = get_int(work, st, st.DISTSTARTH, d);
        const int32_t t = static_cast<int32_t>(get_real(work, st, st.DISTDATAH, p));
        if (t >= 2 && t <= DIST_KIND_LAST) {
            out += trimmed(DISTRIBUTION_NAME(t)->short_name);
            for (int32_t i = 1; i <= DIST_PARAM_COUNTS[t]; ++i)
                out += "," + trimmed(plain_field(st, get_real(work, st, st.DISTDATAH, p + i), width));
        } else if (t == DIST_KIND_OUTCOME_TABLE) {
            out += entry_name(work, st, st.DISTNAMEH, d) + "," + entry_name(work, st, st.LDNAMEH, r);
            const int32_t m = static_cast<int32_t>(get_real(work, st, st.DISTDATAH, p + 1));
            // A table with several columns also needs the column that v draws from. The variables
            // stand from a + 2 on, so with v at a + 3 the loop stops at i = 2 and appends ,2.
            if (m > 1)
                for (int32_t i = 1; i <= m; ++i)
                    if (get_int(work, st, st.LIVEDATAH, a + 1 + i) == v) {
                        out += "," + digits(i);
                        break;
                    }
        } else if (t == DIST_KIND_ATTRIBUTE_TABLE) {
            out += entry_name(work, st, st.ATTRNAMEH, static_cast<int32_t>(get_real(work, st, st.DISTDATAH, p + 1)));
            const int32_t b = static_cast<int32_t>(get_real(work, st, st.DISTDATAH, p + 2));
            if (b != 0) out += "," + entry_name(work, st, st.ATTRNAMEH, b);
        }
    }
    // No terminating null is written, so a caller must use length. The buffer must hold the whole
    // description.
    std::memcpy(text, out.data(), out.size());
    length = static_cast<int32_t>(out.size());
}

void DISTRIBUTION_REPORT(WORKWORD* work, PRXTYPE& st) {
    PrecisGuard precis(st);
    if (st.NSTAGES < 0) return;
    char text[REPORT_LINE_LEN * 2];
    auto description = [&](int32_t k) {
        int32_t length = 0;
        DISTRIBUTION_TEXT(work, st, k, text, length);
        return std::string(text, static_cast<size_t>(length));
    };
    // A first pass over the descriptions finds the longest at the present PRECIS, because the name
    // width depends on it.
    int32_t longest = -1;
    for (int32_t k = 1; k <= st.SPCOUNT1; ++k)
        longest = std::max(longest, static_cast<int32_t>(description(k).size()));
    blank_line(st);
    write(st, " Random Variable Distribution Report");
    write(st, " -----------------------------------");
    blank_line(st);
    const int32_t page = REPORT_PAGE_WIDTH(st);
    int32_t w = std::max(page - longest - 1, 8);
    // The first term is the length of the heading line, the second that of the longest data line:
    // a leading blank, the name and the description. With page 80, PRECIS 7 and longest 40, w is
    // 39 and needed is max(86, 80) = 86.
    const int32_t needed = std::max(w + 2 * st.PRECIS + 33, longest + w + 1);
    if (needed > page) {
        const int32_t e = needed - page;
        // Names give way first, as long as more than 20 columns remain. In the example above e is
        // 6 and w drops from 39 to 33.
        if (w - e > 20) {
            w -= e;
        } else {
            // One digit less narrows the mean and the deviation by a column each, so half the
            // excess, rounded up, is enough: an excess of 4 takes 2 digits and one of 5 takes 3.
            st.PRECIS -= (e + 1) / 2;
            if (st.PRECIS < 3) {
                write(st, kTooNarrow);
                return;
            }
        }
    }
    const int32_t p = st.PRECIS;
    write(st, " " + blanks(w + p + 1) + "Sample" + blanks(p + 1) + "Sample");
    std::string heading = w >= 15 ? blanks(w - 14) + "Random Variable" : blanks(w - 1) + "RV";
    heading += blanks(p + 3) + "Mean" + blanks(p + 1) + "StdDev" + blanks(6) + "Distribution";
    write(st, heading);
    // The descriptions are built again here and not kept from the first pass, because PRECIS may
    // have been lowered since.
    for (int32_t k = 1; k <= st.SPCOUNT1; ++k)
        write(st, " " + right_aligned(variable_name(work, st, random_variable(work, st, k)), w) + description(k));
}

// ---- scenarios ----

void SCENARIO_SOLUTION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t j, int32_t all, const char* pattern,
                              int32_t pattern_len, int32_t& status) {
    if (st.NSTAGES < 0) return;
    PrecisGuard precis(st);
    // Nonzero d asks VARIABLE_SECTION for the reduced-cost column and also selects the narrower
    // name width below.
    const int32_t d =
        st.OBJROW != 0 && st.DUALCO > 0 && is_true(st.HASDUAL) && st.SMINTVARS <= 0 && st.NSTAGES > 0 ? st.DUALCO
                                                                                                        : 0;
    // As the tests below use it, availability 0 prints everything, 1 leaves out the random
    // variables, 2 prints only them and 3 prints neither part. Anything above 0 also prints the
    // warning.
    int32_t availability = 0;
    GET_SCENARIO_SOLUTIONS(work, st, j, availability, status);
    if (status != 0) return;
    const std::string n = digits(j);
    auto number = [&](double v) { return trimmed(aligned_field(st, v, 24)); };
    std::string p = number(st.SCENPROB);
    blank_line(st);
    auto size = [](const std::string& s) { return static_cast<int32_t>(s.size()); };
    if (availability == 0 && st.NSTAGES > 0) {
        std::string o = number(st.KSOBJ);
        // The fixed words of the title take 41 columns, leading blank included, and one more is
        // kept free. Each digit less can shorten both the probability and the objective, hence
        // half the excess. Both texts must be made again after PRECIS changes.
        const int32_t excess = size(n) + size(p) + size(o) + 42 - st.LINLEN;
        if (excess > 0) {
            st.PRECIS -= (excess + 1) / 2;
            if (st.PRECIS < 3) {
                write(st, kTooNarrow);
                // Status 0 lets SCENARIO_REPORTS go on with the next scenario; only this one is
                // dropped.
                status = 0;
                return;
            }
            p = number(st.SCENPROB);
            o = number(st.KSOBJ);
        }
        write(st, " Scenario: " + n + "   Probability: " + p + "   Objective: " + o);
        write(st, " " + std::string(static_cast<size_t>(size(n) + size(p) + size(o) + 40), '-'));
    } else {
        write(st, " Scenario: " + n + "   Probability: " + p);
        write(st, " " + std::string(static_cast<size_t>(size(n) + size(p) + 26), '-'));
    }
    // Must follow the title, which may have lowered PRECIS. With LINLEN 80 and PRECIS 7 the names
    // get 34 columns beside reduced costs and 54 without them.
    const int32_t w = d != 0 ? st.LINLEN - 2 * st.PRECIS - 32 : st.LINLEN - st.PRECIS - 19;
    if (availability > 0) write(st, " <WARNING: All or part of scenario's solution not available>");
    blank_line(st);
    auto interrupted = [&](int32_t count) {
        // The interrupt is polled only when the loop position is a multiple of kPollEvery. Status
        // 4 then ends this report and also the loop over scenarios in SCENARIO_REPORTS.
        if (count % kPollEvery != 0 || CHECK_INTERRUPT(st) == 0) return false;
        status = 4;
        return true;
    };
    if (availability != 1 && availability != 3) {
        int32_t header_done = LFALSE;
        for (int32_t k = 1; k <= st.SPCOUNT1; ++k) {
            const int32_t saved = st.LINLEN;
            // Random variables are printed without reduced costs (d is passed as 0). Taking PRECIS
            // + 13 off the line turns the width LINLEN - PRECIS - 19 into LINLEN - 2 * PRECIS -
            // 32, the one used with reduced costs, so both sections can align.
            if (d != 0) st.LINLEN -= st.PRECIS + 13;
            VARIABLE_SECTION(work, st, random_variable(work, st, k), 0, pattern, pattern_len, header_done, LTRUE,
                             "Random Variable", 15, j, LTRUE, LTRUE);
            // Restored before the interrupt test, since a return with the short LINLEN would
            // narrow later output.
            st.LINLEN = saved;
            if (interrupted(k)) return;
        }
    }
    blank_line(st);
    if (availability >= 2) {
        status = 0;
        return;
    }
    const bool whole = whole_pattern(pattern, pattern_len);
    // A single-stage program with chance constraints, reported without a name filter, gets the
    // table of set statuses.
    const bool chance_program = st.NSTAGES == 0 && st.NCCPSETS >= 1 && whole;
    int32_t header_done = LFALSE;
    for (int32_t c = st.COLMAPOFF + 1; c <= st.COLMAPOFF + st.NEXPVARS - st.SPCOUNT1; ++c) {
        const int32_t v = get_int(work, st, st.COLMAPH, c);
        double value = 0.0, reduced_cost = 0.0;
        GET_VAR_SOLUTION(work, st, v, value, reduced_cost, LTRUE);
        // The snap argument makes values within CUTOFF exactly 0, so a plain comparison with 0.0
        // is enough here and for the slacks below.
        if (is_true(all) || value != 0.0)
            VARIABLE_SECTION(work, st, v, d, pattern, pattern_len, header_done, LTRUE, "", 0, j, LTRUE,
                             chance_program ? LFALSE : LTRUE);
        if (interrupted(c)) return;
    }
    if (chance_program) {
        write(st, " " + blanks(w - 7) + "CCP Set" + blanks(st.PRECIS) + "Status");
        for (int32_t k = 1; k <= st.NCCPSETS; ++k) {
            double r = 0.0;
            // Scenario and set go to the library counted from 0. A violation up to ABSINT still
            // counts as satisfied, and a failed query prints UNKNOWN.
            const int code = W_KSgetStocCCPInfo2(&st.KSMODEL, kItemChanceViolation, j - 1, k - 1, &r);
            const std::string name = entry_name(work, st, st.CCPNAMEH, k);
            const char* word = code != 0 ? "UNKNOWN" : r > st.ABSINT ? "UNSATISFIED" : "SATISFIED";
            write(st, " " + blanks(w - size(name)) + name + blanks(st.PRECIS) + word);
        }
    }
    bool row_header = false;
    const bool duals = is_true(st.HASDUAL);
    for (int32_t i = st.COLMAPOFF + 1; i <= st.NUMCON; ++i) {
        const int32_t r = get_int(work, st, st.ROWI2H, i);
        // In a single-stage program with chance constraints only the rows of the sets are printed.
        // The other rows, and the objective row, still reach RECVAR below.
        const bool shown = st.NSTAGES != 0 || st.NCCPSETS < 1 || chance_row(work, st, r);
        double slack = 0.0, dual = 0.0;
        GET_ROW_SOLUTION(work, st, r, slack, dual, LTRUE);
        // Without all, only binding rows, those with zero slack, are printed or recorded.
        if (!is_true(all) && slack != 0.0) continue;
        const std::string name = row_name(work, st, r);
        int32_t selected = LFALSE;
        MATCH_NAME_PATTERN(pattern, name.data(), pattern_len, size(name), selected);
        if (!is_true(selected)) continue;
        if (shown && r != st.OBJROW) {
            if (!row_header) {
                row_header = true;
                blank_line(st);
                std::string header = " " + blanks(w - 3) + "Row" + blanks(st.PRECIS + 4) + "Value";
                if (duals) header += blanks(st.PRECIS + 3) + "Dual Price";
                write(st, header);
            }
            std::string line = " " + right_aligned(name, w) + blanks(4) + aligned_field(st, slack, st.PRECIS + 9);
            if (duals) line += aligned_field(st, dual, st.PRECIS + 13);
            write(st, line);
        }
        const std::string tag = "[" + n + "]";
        // The name is recorded with its scenario, so row COST in scenario 12 becomes COST[12]. The
        // 3 covers the two brackets and one more place; a name that does not fit in TXTWIDTH is
        // printed but not recorded.
        if (size(name) + size(n) + 3 <= st.TXTWIDTH) {
            const std::string recorded = name + tag + TXTSENTINEL;
            const double zero = 0.0;
            host().RECVAR(recorded.c_str(), &slack, &zero);
        }
        if (interrupted(i)) return;
    }
    status = 0;
}

void SCENARIO_REPORTS(WORKWORD* work, PRXTYPE& st, int32_t all, const char* pattern, int32_t pattern_len,
                      int32_t& status) {
    status = 0;
    if (st.NSTAGES >= 0 && st.SPSCEN >= 1) {
        double count = 0.0;
        // On failure the routine name and code are left in st and status for the caller, and no
        // scenario is printed.
        if (int code = W_KSgetStocInfo(&st.KSMODEL, kItemScenarios, 0, &count); code != 0) {
            SET_ERRTXT(st, "KSgetStocInfo");
            st.ERRIA1 = code;
            status = code;
        } else {
            const int32_t n = static_cast<int32_t>(std::trunc(count));
            host().KSBPOST(&st, &n, " Processing scenarios ...");
            int32_t done = 0;
            for (int32_t j = 1; j <= n; ++j) {
                SCENARIO_SOLUTION_REPORT(work, st, j, all, pattern, pattern_len, status);
                // An error or an interrupt in one scenario ends the loop, and its status goes back
                // to the caller.
                if (status != 0) break;
                ++done;
                host().KSBUPDT(&done);
            }
            // The solve's own solution (scenario 1) is the model's solution again,
            // for the output operations, queries and tests that follow.
            if (n >= 1) {
                // The reload has its own status variable so that it cannot overwrite the error or
                // interrupt status from the loop. It also runs after an early break, when another
                // scenario may still be loaded.
                int32_t availability = 0, reload = 0;
                GET_SCENARIO_SOLUTIONS(work, st, 1, availability, reload);
            }
        }
    }
    // Reached on every path, also when no progress box was posted above.
    host().KSBREMV();
}
