// Trace listings of a stochastic program (trace level 1 or more): the stage
// of every variable and constraint, and everything the engine holds about
// the program once generated.
#include "engine/generator/stochastic_trace.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/generator/distribution_names.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr int32_t kNameRoom = 800;

// Writes the listings and sets none of the model's tables itself. stages and data are the two
// entry points, and both leave at once when NSTAGES is negative. The loader calls data in the
// middle of its work, so the listing shows the tables as they stand then: once before the library
// has settled the stages and again after.
class Trace {
public:
    Trace(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}

    void stages();
    void data();

private:
    int32_t I(BLOCK_HANDLE h, int32_t i) const { return get_int(work_, st_, h, i); }
    double D(BLOCK_HANDLE h, int32_t i) const { return get_real(work_, st_, h, i); }
    void write(const std::string& line) { WRITE_LINE(st_, st_.OUTUNIT, line.data(), static_cast<int32_t>(line.size())); }
    void blank() { WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1); }
    // A list-directed record of texts: one blank, then the texts.
    void record(const std::string& text) { write(" " + text); }
    void dashes() { record("   ---------------------------------------" "-------------------------"); }
    // A name in a field of `width` characters (cut, or followed by blanks).
    static std::string field(std::string name, int32_t width) {
        name.resize(static_cast<size_t>(width), ' ');
        return name;
    }
    std::string variable(int32_t v) {
        char buffer[kNameRoom];
        // Room in the buffer on entry, length of the name on return; the text is built from that
        // length, not by looking for an end mark.
        int32_t length = kNameRoom;
        VARIABLE_NAME(work_, st_, v, buffer, length);
        return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
    }
    std::string row(int32_t r) {
        char buffer[kNameRoom];
        int32_t length = kNameRoom;
        ROW_NAME(work_, st_, r, buffer, length);
        return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
    }
    std::string entry(BLOCK_HANDLE names, int32_t k) {
        // A name block that was never made gives an empty name, so the callers need no test of
        // their own.
        if (names <= 0) return std::string();
        char buffer[NAMELEN + 1] = {};
        int32_t length = 0;
        GET_NAME_ENTRY(block_addr(work_, st_, names), k, buffer, length);
        return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
    }
    void variable_line(int32_t k, int32_t v, bool absolute);
    void variable_header() { record("   VARIABLE  TYPE  STAGE   NAME"); dashes(); }
    void constraints();
    void distributions();
    void random_variables();
    void live_distributions();
    void correlations();
    void chance_sets();

    WORKWORD* work_;
    PRXTYPE& st_;
};

// (I10, ")   ", A2, 3X, I6, 3X, 40A1): number, type, stage, name.
void Trace::variable_line(int32_t k, int32_t v, bool absolute) {
    // The stage code is split into type and stage here: INTBIG for no stage yet, a negative code
    // for a random variable, and otherwise a decision variable with its stage.
    int32_t s = I(st_.VARSTAGEH, v);
    const char* type = "SP";
    if (s == INTBIG) {
        type = "??";
    } else if (s < 0) {
        type = "RV";
        // Code -s - 1 stands for stage s. For -3 the listing of stages shows stage 2, while data
        // passes true and shows 3, so the two listings differ by one for random variables.
        s = absolute ? -s : -s - 1;
    }
    write(fmt_I(k, 10) + ")   " + type + "   " + fmt_I(s, 6) + "   " + field(variable(v), 40));
}

// (I10, ")   ", I6, "   ", 40A1) for each constraint other than the objective.
void Trace::constraints() {
    record("   CONSTRAINT STAGE   NAME");
    dashes();
    // A running number of the constraints listed, not the row number: fixed rows lie before the
    // loop's start, and the objective is passed over without being counted.
    int32_t c = 0;
    for (int32_t i = st_.COLMAPOFF + 1; i <= st_.NUMCON; ++i) {
        const int32_t r = I(st_.ROWI2H, i);
        if (r == st_.OBJROW) continue;
        ++c;
        write(fmt_I(c, 10) + ")   " + fmt_I(I(st_.ROWSTAGEH, r), 6) + "   " + field(row(r), 40));
    }
}

void Trace::stages() {
    if (st_.NSTAGES < 0) return;
    blank();
    variable_header();
    for (int32_t k = 1; k <= st_.NVARS; ++k) variable_line(k, k, false);
    blank();
    constraints();
}

void Trace::distributions() {
    record("   DISTRIBUTIONS DEFINED:");
    dashes();
    for (int32_t i = 1; i <= st_.NDISTS; ++i) {
        const int32_t p = I(st_.DISTSTARTH, i);
        // The type code selects the layout of the numbers behind it: parameters for types 2 to
        // DIST_KIND_LAST, an outcome table, or references to attributes.
        const int32_t t = static_cast<int32_t>(D(st_.DISTDATAH, p));
        const std::string name_line = "    NAME: " + field(entry(st_.DISTNAMEH, i), 40);
        if (t >= 2 && t <= DIST_KIND_LAST) {
            std::string line = "    DIST:" + fmt_I(i, 3) + "   TYPE: " + DISTRIBUTION_NAME(t)->function + "   PARAMS: ";
            for (int32_t k = 1; k <= DIST_PARAM_COUNTS[t]; ++k) line += fmt_F(D(st_.DISTDATAH, p + k), 10, 3);
            write(line);
            write(name_line);
        } else if (t == DIST_KIND_OUTCOME_TABLE) {
            const int32_t m = static_cast<int32_t>(D(st_.DISTDATAH, p + 1));
            const int32_t n = static_cast<int32_t>(D(st_.DISTDATAH, p + 2));
            const int32_t e = static_cast<int32_t>(D(st_.DISTDATAH, p + 3));
            write("    DIST:" + fmt_I(i, 3) + "   TYPE:" + fmt_I(1, 3) + "   DIM:" + fmt_I(m, 3) + "   SCENES:" +
                  fmt_I(n, 3) + "   DECLARED:" + fmt_I(e, 3));
            write(name_line);
            record("   SCENARIOS:");
            record("   PROB, X(1),...,X(N):");
            // q runs on through the records without a jump: each holds a probability and then m
            // values. With m = 2 and p = 1 the outcomes start at 5, 8 and 11.
            int32_t q = p + 4;
            for (int32_t o = 1; o <= n; ++o) {
                std::string line = fmt_F(D(st_.DISTDATAH, q++), 15, 4);
                for (int32_t c = 1; c <= m; ++c) line += fmt_F(D(st_.DISTDATAH, q++), 12, 4);
                write(line);
            }
        } else if (t == DIST_KIND_ATTRIBUTE_TABLE) {
            const int32_t a = static_cast<int32_t>(D(st_.DISTDATAH, p + 1));
            // An attribute number of 0 means that no probabilities were given, and all outcomes
            // are equally likely.
            const int32_t b = static_cast<int32_t>(D(st_.DISTDATAH, p + 2));
            const int32_t u = static_cast<int32_t>(D(st_.DISTDATAH, p + 3));
            char digits[10];
            int32_t length = 0;
            INT_TO_TEXT10(u, digits, length);
            write("    DIST:" + fmt_I(i, 3) + "   TYPE: ATTRIBUTE-BASED TABLE   OUTCOME ATTR: " +
                  entry(st_.ATTRNAMEH, a) + "   PROB ATTR: " + (b == 0 ? "EQUI-PROBABLE" : entry(st_.ATTRNAMEH, b)) +
                  "   USED: " + std::string(digits, static_cast<size_t>(length)));
        } else {
            // No such code is ever stored; it is shown and the listing goes on.
            write("    DIST:" + fmt_I(i, 3) + "   TYPE: UNKNOWN (" + std::to_string(t) + ")");
            write(name_line);
        }
        blank();
    }
}

void Trace::random_variables() {
    record("   RANDOM VARIABLES          BOUND TO LIVE DISTRIBUTION");
    dashes();
    for (int32_t k = 1; k <= st_.NVARS; ++k) {
        // Decision variables and variables without a stage, whose code INTBIG is positive, are
        // passed over.
        if (I(st_.VARSTAGEH, k) >= 0) continue;
        // The block that maps variables to live distributions may not exist; each random variable
        // is then shown as unmapped, like one whose entry is 0.
        const int32_t live = st_.VARRVH > 0 ? I(st_.VARRVH, k) : 0;
        std::string line = fmt_I(k, 10) + ")   " + field(variable(k).substr(0, 40), 32);
        line += live != 0 ? fmt_I(live, 10) : std::string("   *** UNMAPPED ***");
        write(line);
    }
    blank();
}

void Trace::live_distributions() {
    record("   LIVE DISTRIBUTIONS (I.E., DIST & RV BINDINGS):");
    dashes();
    const std::string indent(15, ' ');
    for (int32_t j = 1; j <= st_.NLIVEDIST; ++j) {
        const int32_t a = I(st_.LIVESTARTH, j);
        // From the live entry to its distribution, and from there to the type, which decides how
        // the words after a are read.
        const int32_t d = I(st_.LIVEDATAH, a);
        const int32_t p = I(st_.DISTSTARTH, d);
        const int32_t t = static_cast<int32_t>(D(st_.DISTDATAH, p));
        write(fmt_I(j, 10) + ")   " + field(entry(st_.LDNAMEH, j), 32) + std::string(6, ' ') +
              field(entry(st_.DISTNAMEH, d), 32));
        if (t == DIST_KIND_OUTCOME_TABLE) {
            const int32_t m = static_cast<int32_t>(D(st_.DISTDATAH, p + 1));
            for (int32_t c = 1; c <= m; ++c) record(indent + field(variable(I(st_.LIVEDATAH, a + 1 + c)), 32));
        } else if (t == DIST_KIND_ATTRIBUTE_TABLE) {
            // The sign tells the bindings apart: 5 is attribute 5, -5 is variable 5, and 0 has no
            // binding of its own, so the distribution's name stands in.
            const int32_t w = I(st_.LIVEDATAH, a + 1);
            if (w > 0) record(indent + entry(st_.ATTRNAMEH, w));
            else if (w < 0) record(indent + variable(-w).substr(0, 32));
            else record(indent + entry(st_.DISTNAMEH, d));
        } else {
            record(indent + field(variable(I(st_.LIVEDATAH, a + 1)), 32));
        }
    }
}

void Trace::correlations() {
    if (st_.NCORREL <= 0) return;
    blank();
    // Stored as 0 Pearson, 1 Kendall, 2 Spearman.
    const int32_t type = st_.CORRTYPE;
    record(type <= 0   ? "   CORRELATION TYPE: PEARSON"
           : type == 1 ? "   CORRELATION TYPE: KENDALL"
           : type == 2 ? "   CORRELATION TYPE: SPEARMAN"
                       : "   CORRELATION TYPE: UNKNOWN");
    record("   CORRELATION MATRIX:");
    record("   VAR1                   VAR2                   CORRELATION");
    dashes();
    // Each correlation takes three numbers: two variables and the coefficient. Entry c = 2 reads
    // places 4, 5 and 6.
    for (int32_t c = 1; c <= st_.NCORREL / 3; ++c) {
        const int32_t x = static_cast<int32_t>(D(st_.CORRH, 3 * c - 2));
        const int32_t y = static_cast<int32_t>(D(st_.CORRH, 3 * c - 1));
        record("   " + field(variable(x), 20) + "   " + field(variable(y), 20) + "      " +
               fmt_F(D(st_.CORRH, 3 * c), 12, 4));
    }
}

void Trace::chance_sets() {
    if (st_.NCCPSETS <= 0) return;
    blank();
    blank();
    // One cursor for all sets, moved on but never set back. The listing thus needs the rows
    // grouped in set order, as the loader leaves them; with sets 1, 2, 2 the first set takes one
    // row and the second takes two. A row of a lower set number met too late would stop the cursor
    // and hide the rows behind it.
    int32_t q = 0;
    for (int32_t k = 1; k <= st_.NCCPSETS; ++k) {
        const int32_t sense = I(st_.CCPRELH, k);
        char probability[32], weight[32];
        FORMAT_REAL_16G(D(st_.CCPPROBH, k), probability);
        FORMAT_REAL_16G(D(st_.CCPOBJH, k), weight);
        // The sign is written apart from the digits, with a blank for zero or a positive sense, so
        // that the digits stay aligned.
        record("   CCP SET NAME: " + entry(st_.CCPNAMEH, k) + "   DIR: " + (sense < 0 ? "-" : " ") +
               std::to_string(std::abs(sense)) + "   PROB: " + probability + "   OBJWGT: " + weight);
        record("   " + std::string(64, '-'));
        // The bound on q is tested first, so the block is not read past its last row.
        while (q < st_.NCCPROWS && I(st_.CCPSETH, q + 1) == k) {
            ++q;
            record("      " + row(I(st_.CCPROWH, q)).substr(0, 200));
        }
    }
}

void Trace::data() {
    if (st_.NSTAGES < 0) return;
    blank();
    record("   STOCHASTIC PROGRAMMING DATA:");
    dashes();
    record("   NUMBER OF STAGES: " + fmt_I(st_.NSTAGES, 12));
    blank();
    variable_header();
    for (int32_t k = 1; k <= st_.NVARS; ++k) variable_line(k, k, true);
    blank();
    variable_header();
    // The same lines again, now in column order: with variable 4 in column 1, the first line shows
    // variable 4 under its own number. This needs COLMAPH to hold all NVARS variables.
    for (int32_t k = 1; k <= st_.NVARS; ++k) {
        const int32_t v = I(st_.COLMAPH, k);
        variable_line(v, v, true);
    }
    blank();
    constraints();
    blank();
    distributions();
    random_variables();
    live_distributions();
    correlations();
    chance_sets();
    host().PRINTB();
}

}  // namespace

void SP_STAGE_REPORT(WORKWORD* work, PRXTYPE& st) { Trace(work, st).stages(); }

void SP_DATA_REPORT(WORKWORD* work, PRXTYPE& st) { Trace(work, st).data(); }
