/*
 * Writes the solution of the current model to the output unit as a text report: variables first,
 * then rows, optionally narrowed by a name pattern. OUTSOL sends a model with negative NSTAGES to
 * the plain report and the others to the staged one, which splits the stage-0 variables into open
 * and fixed ones and then adds the scenario reports. Both set up a ReportRun, check pattern and
 * line width, call open_report, and then run the variable and row passes, which return false to
 * end the report early. The header flag and the progress display carry over from one pass to the
 * next, and names are built in the shared buffer CMDBUF.
 */
#include "engine/reports/solution_report.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_title.h"
#include "engine/generator/slide_vectors.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/listing_interrupt.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/solve_codes.h"
#include "engine/reports/model_statistics.h"
#include "engine/reports/range_report.h"
#include "engine/reports/report_lines.h"
#include "engine/reports/stochastic_reports.h"

namespace {

// The interrupt poll runs once per this many variables or rows.
constexpr int32_t kPollEvery = LISTING_POLL_EVERY;

// Progress display and interrupt poll of one report run. The display is
// removed and INTERRUPT_STATUS restored when the run object goes away, on
// every way out of the report.
class ReportRun {
public:
    // The old status is copied in the initialiser list, before the body clears it; the destructor
    // puts that copy back.
    explicit ReportRun(PRXTYPE& st) : st_(st), saved_interrupt_(st.INTERRUPT_STATUS) {
        st.INTERRUPT_STATUS = INTERRUPT_NONE;
    }
    // The display is taken down only if one is still up, so a report that returned before post, or
    // that already called remove, makes no extra KSBREMV call.
    ~ReportRun() {
        if (posted_) host().KSBREMV();
        st_.INTERRUPT_STATUS = saved_interrupt_;
    }
    // A copy would have its own destructor, so the display would be removed twice and
    // INTERRUPT_STATUS restored at the wrong moment.
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // An earlier display is removed before the new one goes up, so at most one is posted at a time
    // and the single posted_ flag is enough to track it. The count in position_ is kept across
    // posts.
    void post(int32_t maximum, const char* text) {
        if (posted_) host().KSBREMV();
        maximum_ = maximum;
        host().KSBPOST(&st_, &maximum_, text);
        posted_ = true;
    }
    void step() {
        ++position_;
        host().KSBUPDT(&position_);
    }
    // True when the user asked to stop; the report's closing lines and
    // error 73 are then written.
    bool interrupted(WORKWORD* work) { return LISTING_INTERRUPTED(work, st_); }
    int32_t maximum() const { return maximum_; }
    // Clearing posted_ keeps the destructor from removing the display a second time.
    void remove() {
        if (posted_) host().KSBREMV();
        posted_ = false;
    }
    // The closing lines and error 73 of an interrupted report.
    void truncated(WORKWORD* work) { LISTING_TRUNCATED(work, st_); }

private:
    PRXTYPE& st_;
    int32_t saved_interrupt_;
    // The host receives the addresses of this field and of position_, so both are members that
    // live as long as the run and not locals of post and step.
    int32_t maximum_ = 0;
    int32_t position_ = 0;
    bool posted_ = false;
};

// The variables a report lists, in order: one attribute or one scalar when
// the pattern names it, else every variable of the model.
struct VariableChoice {
    bool single_object = false;
    int32_t first = 0;
    int32_t step = 1;
    int32_t count = 0;
};

// Looks the pattern up as a model name. An empty pattern, one containing a blank or TXTSENTINEL,
// or one longer than NAMELEN is not looked up and gives the whole-model choice. This only shortens
// the walk: the pattern still goes to VARIABLE_SECTION with each variable listed.
VariableChoice choose_variables(WORKWORD* work, PRXTYPE& st, const char* pattern, int32_t pattern_len) {
    VariableChoice c;
    if (pattern_len <= 0) return c;
    int32_t word_len = 0;
    while (word_len < pattern_len && pattern[word_len] != ' ' && pattern[word_len] != TXTSENTINEL) ++word_len;
    if (word_len != pattern_len || word_len > NAMELEN) return c;
    // The buffer is one longer than NAMELEN and blank-filled, so even a name of full length is
    // followed by a blank.
    char name[NAMELEN + 1];
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, pattern, static_cast<size_t>(word_len));
    int32_t kind = 0;
    int32_t index = 0;
    FIND_MODEL_NAME(work, st, name, kind, index);
    if (kind == NAME_ATTRIBUTE && st.ATTRSETH > 0 && st.SETATTRH > 0 && st.SETVARH > 0) {
        const int32_t s = get_int(work, st, st.ATTRSETH, index);
        const int32_t first_attr = get_int(work, st, st.SETATTRH, s);
        c.single_object = true;
        // A set's variables are stored member by member with the attributes of one member side by
        // side, so one attribute is reached by a stride of the attribute count. With variables
        // starting at 10, 3 attributes and 4 members, the second attribute gives first = 10 + 1 =
        // 11, step = 3 and count = 4, that is variables 11, 14, 17 and 20.
        c.first = get_int(work, st, st.SETVARH, s) + (index - first_attr);
        c.step = get_int(work, st, st.SETATTRH, s + 1) - first_attr;
        c.count = get_int(work, st, st.SETCARDH, s);
    } else if (kind == NAME_SCALAR) {
        c.single_object = true;
        c.first = index;
        c.count = 1;
    }
    return c;
}

// Lists the chosen variables; false when the report ended early.
// A stochastic report lists one pass of the variables at a time.
using VariableFilter = bool (*)(WORKWORD* work, PRXTYPE& st, int32_t var);

// Goes through the named object, or the scalars and then the sets, and hands each variable that
// passes the filter to VARIABLE_SECTION. header_done is shared by reference over the whole pass,
// so the caller decides by its starting value whether a header may still be written. False means
// an interrupt or missing set tables, and the caller must then stop without its closing lines.
bool variable_pass(WORKWORD* work, PRXTYPE& st, ReportRun& run, int32_t all, const char* pattern,
                   int32_t pattern_len, int32_t messages, int32_t dual_flag, int32_t& header_done,
                   int32_t show_names, VariableFilter filter = nullptr) {
    VariableChoice choice = choose_variables(work, st, pattern, pattern_len);
    auto one = [&](int32_t var) {
        if (filter == nullptr || filter(work, st, var))
            VARIABLE_SECTION(work, st, var, dual_flag, pattern, pattern_len, header_done, show_names, "", 0, 0,
                             all, LTRUE);
        // The step is counted for filtered-out variables too, so the display follows the walk and
        // not the lines written.
        run.step();
    };
    if (choice.single_object) {
        // maximum() returns what open_report posted, so open_report has to run before this pass.
        run.post(run.maximum(), "      Building solution report ...");
        for (int32_t j = 1; j <= choice.count; ++j) {
            one(choice.first + (j - 1) * choice.step);
            if (j % kPollEvery == 0 && run.interrupted(work)) return false;
        }
        return true;
    }
    for (int32_t v = 1; v <= st.NSCLVARS; ++v) {
        one(v);
        if (v % kPollEvery == 0 && run.interrupted(work)) return false;
    }
    if (st.NSETS <= 0) return true;
    // The scalars are already listed at this point; without the set tables the set variables
    // cannot be located, so the report ends here.
    if (st.SETATTRH <= 0 || st.SETVARH <= 0) {
        if (is_true(messages)) ERRMSH(work, st, ERR_SOLUTION_CURRENTLY_UNDEFINED);
        return false;
    }
    // The poll counter runs on across sets and attributes. Counting afresh in each set would leave
    // a model of many small sets without a single poll.
    int32_t running = 0;
    for (int32_t s = 1; s <= st.NSETS; ++s) {
        const int32_t first_attr = get_int(work, st, st.SETATTRH, s);
        const int32_t na = get_int(work, st, st.SETATTRH, s + 1) - first_attr;
        const int32_t first_var = get_int(work, st, st.SETVARH, s);
        const int32_t card = get_int(work, st, st.SETCARDH, s);
        // Attributes form the outer loop so that all members of one attribute are listed together,
        // although storage goes by member. With first_var = 10, na = 3 and card = 2 the order is
        // 10, 13, 11, 14, 12, 15.
        for (int32_t a = 0; a < na; ++a) {
            for (int32_t j = 1; j <= card; ++j) {
                one(first_var + a + (j - 1) * na);
                if (++running % kPollEvery == 0 && run.interrupted(work)) return false;
            }
        }
    }
    return true;
}

// Lists the rows; false when the report ended early.
bool row_pass(WORKWORD* work, PRXTYPE& st, ReportRun& run, int32_t all, const char* pattern, int32_t pattern_len,
              bool duals, bool show_names) {
    const int32_t namew = SOLUTION_NAME_WIDTH(st, duals);
    // In text mode names are hidden and the flag starts out true, which suppresses the row header.
    bool header_done = !show_names;
    // The scales are computed once for all rows and are indexed by the 1-based row number.
    const std::vector<double> scales = ROW_COEFFICIENT_SCALES(work, st);
    for (int32_t r = 1; r <= st.NUMCON; ++r) {
        double slack = 0.0;
        double dual = 0.0;
        GET_ROW_SOLUTION(work, st, r, slack, dual, LTRUE, scales[r]);
        // Without all, only rows whose slack is exactly 0.0 are listed; there is no tolerance
        // here, so a slack of 1e-9 leaves the row out.
        if (is_true(all) || slack == 0.0) {
            int32_t len = std::min(namew, CMDBUF_LEN);
            // CMDBUF is reused for each name, so it is blanked first to keep the tail of a longer
            // previous name from showing up in the match or the line.
            std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
            ROW_NAME(work, st, r, st.CMDBUF, len);
            int32_t selected = LFALSE;
            MATCH_NAME_PATTERN(pattern, st.CMDBUF, pattern_len, len, selected);
            if (is_true(selected)) {
                // The header waits for the first selected row, so a pattern that matches no row
                // leaves no empty heading behind.
                if (!header_done) {
                    WRITE_ROW_HEADER(st, duals);
                    header_done = true;
                }
                WRITE_ROW_LINE(work, st, r, slack, dual, duals, show_names, st.CMDBUF, len);
            }
        }
        run.step();
        if (r % kPollEvery == 0 && run.interrupted(work)) return false;
    }
    return true;
}

// The opening of both reports: the optimality warnings, the progress line,
// then the caller's text or the model's title. True in text mode, where the
// text stands in for the headers and names are not shown.
bool open_report(WORKWORD* work, PRXTYPE& st, ReportRun& run, int32_t messages, const char* text, int32_t text_len) {
    if (is_true(messages)) {
        int32_t optimal = LFALSE;
        TSTOPT(work, st, optimal);
        if (!is_true(optimal)) {
            ERRMSH(work, st, ERR_WARNING_CURRENT_SOLUTION_NONOPTIMAL);
        } else if (st.NNONUNIQUE > 0) {
            ERRMSH(work, st, ERR_NON_UNIQUE_ROOTS);
        }
    }
    run.post(st.NVARS + st.NUMCON, " Building solution report ...");
    if (text_len > 0) {
        // The caller's text is moved one column to the right by a leading blank. It is taken by
        // length, so it needs no terminating null.
        std::string line = " ";
        line.append(text, static_cast<size_t>(text_len));
        WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
        return true;
    }
    if (st.MODTITLELEN > 0) {
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        PRINT_TITLE(work, st, st.OUTUNIT, TITLE_FORM_REPORT);
    }
    return false;
}

}  // namespace

void OUTSOL(WORKWORD* work, PRXTYPE& st, const int32_t& all, const char* text, int32_t /*text_char_len*/,
            const int32_t& text_len, const char* pattern, int32_t /*pattern_char_len*/, const int32_t& pattern_len,
            const int32_t& messages, const int32_t& fixed_only) {
    // NSTAGES = 0, the chance-constrained case, also goes to the staged report. fixed_only has an
    // effect only there.
    if (st.NSTAGES < 0) {
        SOLUTION_REPORT_PLAIN(work, st, all, text, text_len, pattern, pattern_len, messages);
    } else {
        SOLUTION_REPORT(work, st, all, text, text_len, pattern, pattern_len, messages, fixed_only);
    }
}

void SOLUTION_REPORT_PLAIN(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                           const char* pattern, int32_t pattern_len, int32_t messages) {
    ReportRun run(st);
    // An empty pattern and a lone "*" both mean the whole model. The statistics are written before
    // the checks below, so they appear even when the report then ends with an error.
    const bool whole_model = pattern_len <= 0 || (pattern_len == 1 && pattern[0] == '*');
    if (whole_model) MODEL_STATISTICS_REPORT(work, st, st.OUTUNIT);
    if (pattern_len > 0 && PATTERN_HAS_DOUBLE_WILDCARD(pattern, pattern_len)) {
        ERRMSH(work, st, ERR_MULTIPLE_WILDCARD_NOT_SUPPORTED);
        return;
    }
    // Wanting duals and having them are kept apart: when they are wanted but HASDUAL is off, a
    // message is given and the report goes on without the dual columns.
    const bool duals_wanted = st.DUALCO > 0 && st.NKBEST <= 0;
    const bool duals = st.OBJROW != 0 && duals_wanted && is_true(st.HASDUAL);
    // A width of 0 means that the columns leave no room for names. The width depends on duals, so
    // duals must be settled first.
    if (SOLUTION_NAME_WIDTH(st, duals) == 0) {
        ERRMSH(work, st, ERR_REPORT_TOO_WIDE_DISPLAY);
        return;
    }
    if (!is_true(st.HASPRIMAL)) {
        if (is_true(messages)) ERRMSH(work, st, ERR_SOLUTION_NOT_AVAILABLE_MODEL);
        return;
    }
    if (duals_wanted && !is_true(st.HASDUAL) && is_true(messages)) ERRMSH(work, st, ERR_DUAL_SOLUTION_DOES_NOT);
    if (st.SOLUTION_STATUS == STATUS_UNKNOWN && st.NVARS == 0) return;
    const bool text_mode = open_report(work, st, run, messages, text, text_len);
    int32_t header_done = text_mode ? LTRUE : LFALSE;
    const int32_t show_names = text_mode ? LFALSE : LTRUE;
    // Without variable values the variables are skipped, but the rows are still listed.
    if (st.VARVALH > 0) {
        SLIDE_VECTORS(work, st);
        if (!variable_pass(work, st, run, all, pattern, pattern_len, messages, duals ? st.DUALCO : 0, header_done,
                           show_names))
            return;
    }
    if (!row_pass(work, st, run, all, pattern, pattern_len, duals, is_true(show_names))) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    host().PRINTB();
}

namespace {

// Together with stage0_fixed this splits the stage-0 variables by status at VAR_FIXED, so such a
// variable passes exactly one of the two filters. Without a stage table both return false and
// nothing is listed.
bool stage0_open(WORKWORD* work, PRXTYPE& st, int32_t var) {
    return st.VARSTAGEH > 0 && get_int(work, st, st.VARSTAGEH, var) == 0 &&
           get_int(work, st, st.VARSTATH, var) < VAR_FIXED;
}

bool stage0_fixed(WORKWORD* work, PRXTYPE& st, int32_t var) {
    return st.VARSTAGEH > 0 && get_int(work, st, st.VARSTAGEH, var) == 0 &&
           get_int(work, st, st.VARSTATH, var) >= VAR_FIXED;
}

// A linear search through the chance-constraint rows; a missing table (handle 0) counts as no
// match.
bool chance_row(WORKWORD* work, PRXTYPE& st, int32_t r) {
    for (int32_t q = 1; q <= st.NCCPROWS && st.CCPROWH > 0; ++q)
        if (get_int(work, st, st.CCPROWH, q) == r) return true;
    return false;
}

// The stage-0 rows: not those that fixed a variable, nor the objective, nor
// (in a chance-constrained program) the rows of a chance-constraint set.
bool stage0_rows(WORKWORD* work, PRXTYPE& st, ReportRun& run, int32_t all, const char* pattern, int32_t pattern_len,
                 bool duals, bool show_names) {
    const int32_t namew = SOLUTION_NAME_WIDTH(st, duals);
    bool header_done = !show_names;
    const std::vector<double> scales = ROW_COEFFICIENT_SCALES(work, st);
    for (int32_t r = 1; r <= st.NUMCON; ++r) {
        if (st.NSTAGES == 0 && chance_row(work, st, r)) continue;
        if (get_int(work, st, st.ROWI3H, r) <= st.COLMAPOFF) continue;
        run.step();
        double slack = 0.0;
        double dual = 0.0;
        GET_ROW_SOLUTION(work, st, r, slack, dual, LTRUE, scales[r]);
        if (is_true(all) || slack == 0.0) {
            int32_t len = std::min(namew, CMDBUF_LEN);
            std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
            ROW_NAME(work, st, r, st.CMDBUF, len);
            int32_t selected = LFALSE;
            MATCH_NAME_PATTERN(pattern, st.CMDBUF, pattern_len, len, selected);
            // The objective and rows of later stages are dropped before the header test, so they
            // cannot trigger a header on their own.
            if (is_true(selected) && r != st.OBJROW && get_int(work, st, st.ROWSTAGEH, r) == 0) {
                if (!header_done) {
                    WRITE_ROW_HEADER(st, duals);
                    header_done = true;
                }
                WRITE_ROW_LINE(work, st, r, slack, dual, duals, show_names, st.CMDBUF, len);
            }
        }
        if (r % kPollEvery == 0 && run.interrupted(work)) return false;
    }
    return true;
}

void write_text(PRXTYPE& st, const char* text) { WRITE_LINE(st, st.OUTUNIT, text, static_cast<int32_t>(std::strlen(text))); }

// The message of a failed scenario report (statuses of SCENARIO_REPORTS);
// false when it succeeded.
bool scenario_report_failed(WORKWORD* work, PRXTYPE& st, ReportRun& run, int32_t status) {
    if (status == 0) return false;
    if (status == 4) {
        run.truncated(work);
        return true;
    }
    ERRMSH(work, st,
           status == 1   ? ERR_GENERATOR_OUT_OF_MEMORY
           : status == 3 ? ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR
                         : ERR_KORVA_API_ERROR);
    return true;
}

}  // namespace

void SOLUTION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                     const char* pattern, int32_t pattern_len, int32_t messages, int32_t fixed_only) {
    ReportRun run(st);
    // Restores LINLEN on every way out, including a return from the fixed-variable pass while the
    // line is still shortened.
    struct LineLength {
        PRXTYPE& st;
        int32_t saved;
        ~LineLength() { st.LINLEN = saved; }
    } line_length{st, st.LINLEN};
    const bool whole_model = pattern_len <= 0 || (pattern_len == 1 && pattern[0] == '*');
    if (whole_model) MODEL_STATISTICS_REPORT(work, st, st.OUTUNIT);
    if (pattern_len > 0 && PATTERN_HAS_DOUBLE_WILDCARD(pattern, pattern_len)) {
        ERRMSH(work, st, ERR_MULTIPLE_WILDCARD_NOT_SUPPORTED);
        return;
    }
    // Stricter than in the plain report: duals are also dropped when SMINTVARS is positive or when
    // NSTAGES is 0. dualco then becomes 0, so the variable pass asks for no reduced costs either.
    const bool duals = st.OBJROW != 0 && st.DUALCO > 0 && is_true(st.HASDUAL) && st.SMINTVARS <= 0 && st.NSTAGES > 0;
    const int32_t dualco = duals ? st.DUALCO : 0;
    if (SOLUTION_NAME_WIDTH(st, duals) == 0) {
        ERRMSH(work, st, ERR_REPORT_TOO_WIDE_DISPLAY);
        return;
    }
    if (st.SOLUTION_STATUS == STATUS_UNKNOWN && st.NVARS == 0) return;
    const bool text_mode = open_report(work, st, run, messages, text, text_len);
    int32_t header_done = text_mode ? LTRUE : LFALSE;
    const int32_t show_names = text_mode ? LFALSE : LTRUE;
    if (st.VARVALH > 0) {
        SLIDE_VECTORS(work, st);
        if (whole_model && is_true(all)) CCP_SETS_REPORT(work, st);
    }
    // Pass 0: the stage-0 decisions and rows.
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    write_text(st, " Stage 0 Solution");
    write_text(st, " ----------------");
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    // fixed_only leaves out just the open variables; the stage-0 rows and the fixed variables are
    // still reported.
    if (st.VARVALH > 0 && !is_true(fixed_only) &&
        !variable_pass(work, st, run, all, pattern, pattern_len, messages, dualco, header_done, show_names,
                       stage0_open))
        return;
    if (st.NUMCON > st.COLMAPOFF &&
        !stage0_rows(work, st, run, all, pattern, pattern_len, duals, is_true(show_names)))
        return;
    // Pass 1: the fixed variables and parameters, without reduced costs.
    header_done = text_mode ? LTRUE : LFALSE;
    // The name column keeps the width it has beside a reduced-cost column
    // whenever duals are computed, shown or not.
    if (st.DUALCO > 0) st.LINLEN -= st.PRECIS + 13;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    // The heading depends on the model's variable counts and not on the pattern, so it can stand
    // above an empty list.
    if (st.NVARS - st.NEXPVARS > 0) {
        write_text(st, " Fixed Variables/Parameters");
        write_text(st, " --------------------------");
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    }
    if (st.VARVALH > 0 &&
        !variable_pass(work, st, run, all, pattern, pattern_len, messages, 0, header_done, show_names, stage0_fixed))
        return;
    // The full width has to be back before the scenario reports, which would otherwise run with
    // the shortened line.
    st.LINLEN = line_length.saved;
    const int32_t s = st.SOLUTION_STATUS;
    if (s != STATUS_UNKNOWN && s != STATUS_UNLOADED && s != STATUS_LOADED) {
        // The display comes down before the remaining reports are written.
        run.remove();
        // An empty pattern brings the staging and distribution reports whatever all is, while "*"
        // brings them only together with all.
        if (pattern_len <= 0 || (pattern_len == 1 && pattern[0] == '*' && is_true(all))) {
            STAGING_REPORT(work, st);
            DISTRIBUTION_REPORT(work, st);
        }
        int32_t status = 0;
        SCENARIO_REPORTS(work, st, all, pattern, pattern_len, status);
        if (scenario_report_failed(work, st, run, status)) return;
    }
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    host().PRINTB();
}

// Reports the single scenario in SPLOADSCEN. No display is posted here; the ReportRun serves to
// clear and restore INTERRUPT_STATUS and to write the closing lines after an interrupt.
void LOADED_SCENARIO_REPORT(WORKWORD* work, PRXTYPE& st, int32_t all, const char* text, int32_t text_len,
                            const char* pattern, int32_t pattern_len) {
    ReportRun run(st);
    if (pattern_len > 0 && PATTERN_HAS_DOUBLE_WILDCARD(pattern, pattern_len)) {
        ERRMSH(work, st, ERR_MULTIPLE_WILDCARD_NOT_SUPPORTED);
        return;
    }
    if (text_len > 0) {
        std::string line = " ";
        line.append(text, static_cast<size_t>(text_len));
        WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
    }
    // The number is saved before the call and put back before the status is tested, so the loaded
    // scenario stays the same after a failure as well.
    const int32_t scenario = st.SPLOADSCEN;
    int32_t status = 0;
    SCENARIO_SOLUTION_REPORT(work, st, scenario, all, pattern, pattern_len, status);
    st.SPLOADSCEN = scenario;  // the report loaded it again: it stays the one @SPLOADSCENE chose
    if (scenario_report_failed(work, st, run, status)) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    host().PRINTB();
}
