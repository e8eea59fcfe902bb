/*
 * Handles the bound on integer solutions and guards the range report. BIP_COMMAND tries its reply
 * first as a number, then as NONE, with both tests sharing the INPOS and INLEN cursor in st.
 * DORANGE only inspects state already held in st before it hands over to RANGES_REPORT.
 */
#include "engine/commands/bip_range.h"

#include <cstring>
#include <string>

#include "engine/commands/loop_commands.h"
#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/reports/range_report.h"

namespace {

// DUALCO's value that asks for prices and ranges.
constexpr int32_t DUALS_AND_RANGES = 2;

void write_terminal(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.SCRUNIT, line.data(), static_cast<int32_t>(line.size()));
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
}

// True when exactly the word NONE is left from INPOS to the line's end.
bool rest_is_none(const PRXTYPE& st) {
    // With INPOS 5 and INLEN 8 the rest is 8 - 5 + 1 = 4 characters; one trailing character makes
    // it 5 and the reply is not NONE.
    if (st.INPOS < 1 || st.INLEN - st.INPOS + 1 != 4) return false;
    return std::memcmp(st.CMDBUF + st.INPOS - 1, "NONE", 4) == 0;
}

}  // namespace

void BIP_COMMAND(WORKWORD* work, PRXTYPE& st) {
    PROMPT_LINE(st, "BIP Value?", 5);
    if (st.INLEN <= 0) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    int32_t status = 1;
    double number = 0.0;
    READ_SIGNED_REAL_ARGUMENT(st, status, number);
    // A number with more text behind it fails here and ends as a disregarded command, leaving the
    // old bound in force.
    if (status == 0 && LINE_USED_UP(st)) {
        st.HURDLE = number;
        st.HURDLEON = 1;
        write_terminal(st, FmtLine().text(" Bound on integer solution:").G(st.HURDLE, 20, 8).str());
        return;
    }
    if (rest_is_none(st)) {
        // Only the flag is cleared; HURDLE keeps its last number, so test HURDLEON before using
        // it.
        st.HURDLEON = 0;
        write_terminal(st, " Bound on integer solution: NONE");
        return;
    }
    DISREGARD_COMMAND(work, st);
}

void DORANGE(WORKWORD* work, PRXTYPE& st) {
    // The first failing test decides the single message: a model with both integer variables and
    // quadratic terms is refused for the integers.
    int32_t refusal = -1;
    if (st.MODLINES <= 0) {
        refusal = ERR_NO_CURRENT_MODEL;
    } else if (st.NUMCON <= 0 && st.NVARS <= 0) {
        refusal = ERR_SOLUTION_CURRENTLY_UNDEFINED;
    } else if (st.SMINTVARS > 0) {
        refusal = ERR_RANGE_ANALYSIS_NOT_ALLOWED;
    } else if (st.NQUADTERMS > 0 || st.SMQCNONZ > 0) {  // quadratic entries in the loaded model
        refusal = ERR_RANGE_ANALYSIS_NOT_AVAILABLE;
    } else if (st.DUALCO != DUALS_AND_RANGES) {
        refusal = ERR_RANGE_REPORTS_NOT_POSSIBLE;
    }
    if (refusal >= 0) {
        ERRMSH(work, st, refusal);
        return;
    }
    int32_t optimal = LFALSE;
    TSTOPT(work, st, optimal);
    if (!is_true(optimal)) ERRMSH(work, st, ERR_WARNING_CURRENT_SOLUTION_NONOPTIMAL);
    RANGES_REPORT(work, st);
}
