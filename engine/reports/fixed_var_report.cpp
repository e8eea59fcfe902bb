/*
 * Lists the variables that were fixed together with the rows that fixed them. COLMAPH and ROWI2H
 * are read in parallel: entry i of one is the variable, entry i of the other its key row. After
 * centred headings each pair becomes one line made of two name fields and a number field.
 */
#include "engine/reports/fixed_var_report.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/listing_interrupt.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/reports/report_lines.h"

namespace {

void write(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}
// A negative count gives no blanks, which the headings need when the name columns are narrower
// than their titles.
std::string blanks(int32_t n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

// A printable name right-justified in width characters.
std::string name_field(WORKWORD* work, PRXTYPE& st, bool variable, int32_t number, int32_t width) {
    std::string field(static_cast<size_t>(width), ' ');
    int32_t len = width;
    if (variable) {
        VARIABLE_NAME(work, st, number, field.data(), len);
    } else {
        ROW_NAME(work, st, number, field.data(), len);
    }
    // Clears whatever follows the name before it is shifted right; len went in as the room and is
    // taken here as the length of the name.
    std::memset(field.data() + std::max(len, 0), ' ', static_cast<size_t>(std::max(width - len, 0)));
    RIGHT_JUSTIFY(field.data(), width);
    return field;
}

}  // namespace

void FIXED_VAR_REPORT(WORKWORD* work, PRXTYPE& st) {
    if (st.COLMAPOFF <= 0 || st.COLMAPH <= 0 || st.ROWI2H <= 0) return;
    // Two name columns and the value field fill the line: a value in
    // exponent form takes the whole field and must not be cut at the page.
    const int32_t nw = std::max(0, REPORT_PAGE_WIDTH(st) - st.PRECIS - 14) / 2;
    const int32_t w = SOLUTION_NUMBER_WIDTH(st);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    // The title has 21 characters and one blank before it, so a line of 80 gets (80 - 22) / 2 = 29
    // further blanks.
    const int32_t k = (st.LINLEN - 22) / 2;
    write(st, " " + blanks(k) + "Fixed Variable Report");
    write(st, " " + blanks(k) + "---------------------");
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    // Sets the 8 and 7 letters of the name headings flush right over columns of width nw: with nw
    // = 32, 24 and 25 blanks go before them.
    write(st, " " + blanks(nw - 8) + "Variable" + blanks(nw - 7) + "Key Row" + blanks(st.PRECIS + 4) + "Value");
    for (int32_t i = 1; i <= st.COLMAPOFF; ++i) {
        // An interruption ends the report at once, without the closing blank line.
        if (i % LISTING_POLL_EVERY == 0 && LISTING_INTERRUPTED(work, st)) return;
        int32_t v = 0;
        int32_t r = 0;
        GET_INT_ELEMENT(block_addr(work, st, st.COLMAPH), i, v);
        GET_INT_ELEMENT(block_addr(work, st, st.ROWI2H), i, r);
        double value = 0.0;
        double reduced_cost = 0.0;
        GET_VAR_SOLUTION(work, st, v, value, reduced_cost, LTRUE);
        std::string number(static_cast<size_t>(w), ' ');
        REPORT_NUMBER_FIELD(st, value, number.data(), w);
        write(st, " " + name_field(work, st, true, v, nw) + name_field(work, st, false, r, nw) + number);
    }
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
}
