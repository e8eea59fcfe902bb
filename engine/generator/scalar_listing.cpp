// Debug listings of the scalar model: the instruction words of a row in
// readable form, and the whole scalar model (raw words, columns, constants
// and every row with its identity).
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

// Also sets the longest name that name_from_27 can show: 800 - 27 = 773 characters.
constexpr int32_t LINE_WIDTH = 800;

void put(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}
void put(PRXTYPE& st, const ListLine& line) { put(st, line.str()); }

// Positions in the instruction array count from 1, so i = 1 is the first word.
int32_t word_at(WORKWORD* work, const PRXTYPE& st, int32_t i) {
    int32_t v;
    GET_INT_ELEMENT(scalar_array(work, st, st.SCINSH), i, v);
    return v;
}
// A position outside 1..NVARS gives 0 and the map is not read. LIST_INSTRUCTIONS relies on this to
// report a bad variable operand.
int32_t colmap(WORKWORD* work, const PRXTYPE& st, int32_t i) {
    if (i < 1 || i > st.NVARS) return 0;
    int32_t v;
    GET_INT_ELEMENT(block_addr(work, st, st.COLMAPH), i, v);
    return v;
}

// The variable's name written from column 27 of the line.
void name_from_27(WORKWORD* work, PRXTYPE& st, int32_t v, std::string& line) {
    char buf[LINE_WIDTH];
    std::memset(buf, ' ', sizeof buf);
    // len goes in as the room in buf and is then taken as the name's length. The clamp below keeps
    // the append inside buf whatever comes back.
    int32_t len = LINE_WIDTH - 27;
    VARIABLE_NAME(work, st, v, buf, len);
    line.resize(26, ' ');
    line.append(buf, static_cast<size_t>(std::clamp(len, 0, LINE_WIDTH - 27)));
}

}  // namespace

// start is the number of words before the row, so with start 10 and length 3 the words read are
// 11, 12 and 13. The loop tests pos only between instructions: each branch must consume exactly
// the operands its opcode carries, or the next operand would be listed as an opcode.
void LIST_INSTRUCTIONS(WORKWORD* work, PRXTYPE& st, int32_t start, int32_t length) {
    int32_t pos = start;
    const int32_t end = start + length;
    while (pos < end) {
        const int32_t w = word_at(work, st, ++pos);
        std::string line;
        if (w == 0) {
            line = "   " + std::string(SCALAR_OPCODE_NAMES, 4);
        } else if (w == KSOP_MARKER) {
            // The word after a marker selects its form. Form 0 has two more words, of which only
            // the second is printed: marker, 0, 7, 3 lists as "NOP (" with 3. The other forms take
            // no further word.
            const int32_t s = word_at(work, st, ++pos);
            if (s == 0) {
                pos += 2;
                line = ListLine().text("    NOP (").integer(word_at(work, st, pos)).str();
            } else if (s == 1) {
                line = "   NOP )";
            } else if (s == 2) {
                line = "   NOP ,";
            } else {
                line = ListLine().text("  USER CODE:").integer(s).str();
            }
            put(st, line);
            continue;
        } else if (w >= KSOP_FIRST && w <= KSOP_LAST) {
            // The names stand end to end in one fixed-width table, so the opcode's distance from
            // KSOP_FIRST times the width gives the start of its name.
            line = "   " + std::string(SCALAR_OPCODE_NAMES + (w - KSOP_FIRST) * KSOP_NAME_WIDTH, KSOP_NAME_WIDTH);
        } else {
            // Only this one word is skipped, since the operand count of an unknown opcode cannot
            // be told; listing resumes at the next word.
            put(st, std::string("   ???"));
            continue;
        }
        if (w == KSOP_PUSHNUM) {
            const int32_t k = word_at(work, st, ++pos);
            // The operand counts constants from 0 and the array from 1, so operand 4 reads element
            // 5. In heap mode LINEAR is subtracted: with LINEAR 1, operand 4 reads element 4.
            const int32_t index = heap_mode(st) ? k + 1 - st.LINEAR : k + 1;
            double x = 0.0;
            // An index outside the pool leaves x at 0.0, so the line shows zero rather than
            // reading beyond the array.
            if (index >= 1 && index <= std::max(st.NSCCON, st.MAXSCCON))
                GET_DBL_ELEMENT(scalar_array(work, st, st.SCCONH), index, x);
            char field[24];
            int32_t n = 0;
            const int32_t lead = REAL_TO_FIELD24(st, x, field, n);
            // The minus sign goes just before position lead; the test on lead keeps the write from
            // landing ahead of field.
            if (x < 0 && lead >= 1) field[lead - 1] = '-';
            line.resize(19, ' ');
            line.append(field + 9, 15);
        } else if (w == KSOP_PUSHVAR) {
            // Column operands count from 0. With COLMAPOFF 1, operand 0 looks up map position 2.
            const int32_t v = colmap(work, st, word_at(work, st, ++pos) + st.COLMAPOFF + 1);
            if (v < 1) line = ListLine().text("  **** BAD VARIABLE INDEX = ").integer(v).str();
            else name_from_27(work, st, v, line);
        } else if (w == KSOP_PUSHRNDV) {
            // The operand counts from 0 within the last SPCOUNT1 columns. With NEXPVARS 10,
            // SPCOUNT1 3 and COLMAPOFF 0, operands 0 to 2 give map positions 8 to 10.
            const int32_t k = word_at(work, st, ++pos);
            name_from_27(work, st, colmap(work, st, k + st.COLMAPOFF + st.NEXPVARS - st.SPCOUNT1 + 1), line);
        } else if (w == KSOP_MIN || w == KSOP_MAX || w == KSOP_MULTINV || w == KSOP_USER) {
            char digits[10];
            int32_t n = 0;
            INT_TO_TEXT10(word_at(work, st, ++pos), digits, n);
            line.resize(26, ' ');
            line.append(digits, 10);
        } else if (w == KSOP_EP_POSD) {
            // The declarators run left to right, so d takes the first operand and m the second. m
            // triples follow: with m = 2 the instruction fills 1 + 2 + 6 = 9 words.
            const int32_t d = word_at(work, st, ++pos), m = word_at(work, st, ++pos);
            put(st, line);
            put(st, ListLine().text("     DIM = ").integer(d).text(" NVARS =").integer(m));
            for (int32_t t = 0; t < m; ++t) {
                const int32_t v = word_at(work, st, ++pos), i = word_at(work, st, ++pos),
                              j = word_at(work, st, ++pos);
                put(st, ListLine().text("     VAR = ").integer(v).text(" I, J =").integer(i).text(" ").integer(j));
            }
            // The opcode line was written ahead of its triples, so the common output below must be
            // skipped.
            continue;
        }
        put(st, line);
    }
}

void DUMP_SCALAR_ROWS(WORKWORD* work, PRXTYPE& st) {
    if (st.SCINSH == 0) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 2);
    put(st, ListLine().text(" OBJECTIVE ROW:"));
    auto words = [&](int32_t begin, int32_t len) {
        for (int32_t i = begin + 1; i <= begin + len; ++i)
            put(st, ListLine().text("   ").integer(i).text(")   ").integer(word_at(work, st, i)));
    };
    words(st.SCOBJBEG, st.SCOBJLEN);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 2);
    // The objective has its own begin and length fields and is left out of the count, while the
    // dummy row is included. With NUMCON 10, COLMAPOFF 0, DUMMYROW 1 and an objective, n is 10.
    // The POSD rows follow in the same arrays from n + 1.
    const int32_t n = st.NUMCON - st.COLMAPOFF + st.DUMMYROW - (st.OBJROW != 0 ? 1 : 0);
    const int32_t total = n + st.NPOSD + st.NPOSDSYMROWS;
    for (int32_t k = 1; k <= total; ++k) {
        if (k <= n) put(st, ListLine().text(" CONSTRAINT:").integer(k));
        else put(st, ListLine().text(" POSD:").integer(k - n));
        int32_t b, len;
        GET_INT_ELEMENT(scalar_array(work, st, st.SCROWBEGH), k, b);
        GET_INT_ELEMENT(scalar_array(work, st, st.SCROWLENH), k, len);
        words(b, len);
        WRITE_BLANK_LINES(st, st.OUTUNIT, 2);
    }
}

void DUMP_SCALAR_MODEL(WORKWORD* work, PRXTYPE& st) {
    if (st.SCINSH == 0) return;
    // The line length is changed only for this listing and put back at the end, so a return added
    // in between must restore it too.
    const int32_t saved = st.LINLEN;
    st.LINLEN = 100;
    DUMP_SCALAR_ROWS(work, st);
    st.ROWNAMEWIDTH = st.COLNAMEWIDTH = 8;  // widths of generic row and column names
    WRITE_BLANK_LINES(st, st.OUTUNIT, 2);
    put(st, ListLine().text(" VARIABLES IN SCALAR MODEL:"));
    put(st, std::string("  VARIABLE    NAME") + std::string(20, ' ') + "TYPE         LOWER                  UPPER");
    put(st, ListLine().text(" " + std::string(59, '-')).text(std::string(23, '-')));
    for (int32_t c = 1; c <= st.NEXPVARS; ++c) {
        char name[24];
        std::memset(name, ' ', sizeof name);
        int32_t len = 24;
        VARIABLE_NAME(work, st, colmap(work, st, c + st.COLMAPOFF), name, len);
        char type;
        double lb, ub;
        // The type and bound arrays are indexed by c alone; only the column map is shifted by
        // COLMAPOFF.
        GET_CHAR_ELEMENT(scalar_array(work, st, st.VTYPEH), c, type);
        GET_DBL_ELEMENT(scalar_array(work, st, st.SCVLBH), c, lb);
        GET_DBL_ELEMENT(scalar_array(work, st, st.SCVUBH), c, ub);
        // c - 1 is the number a PUSHVAR operand uses for this column. The whole blank-padded name
        // buffer is printed so that the later fields line up.
        put(st, ListLine().integer(c - 1).text("  ").text(std::string(name, 24)).text("  ").text(std::string(1, type))
                    .real(lb).real(ub));
    }
    WRITE_BLANK_LINES(st, st.OUTUNIT, 2);
    put(st, ListLine().text(" CONSTANTS IN SCALAR MODEL:"));
    put(st, ListLine().text("  INDEX    VALUE"));
    put(st, ListLine().text(" " + std::string(59, '-')).text(std::string(15, '-')));
    for (int32_t k = 1; k <= st.NSCCON; ++k) {
        double x;
        GET_DBL_ELEMENT(scalar_array(work, st, st.SCCONH), k, x);
        put(st, ListLine().integer(k - 1).real(x));
    }
    // The rows in the generated model's order; the dummy row, which is stored
    // after them, is listed last.
    int32_t k = 0;
    auto list_row = [&](int32_t row, char type, int32_t begin, int32_t len) {
        WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        // The dummy row comes in as row 0, which would equal OBJROW in a model without an
        // objective; row >= 1 keeps it listed as a constraint.
        if (row == st.OBJROW && row >= 1) put(st, ListLine().text(" *** OBJECTIVE FUNCTION SCALAR LIST ***"));
        else put(st, ListLine().text(" CONSTRAINT SCALAR INS LIST   : ").integer(k));
        if (row >= 1) {
            put(st, ListLine().text(" PRAXO INTERNAL ROW: ").integer(row));
            char name[799];
            std::memset(name, ' ', sizeof name);
            int32_t n = 799;
            ROW_NAME(work, st, row, name, n);
            put(st, ListLine().text(" PRAXO ROW NAME    : ").text(std::string(name, std::clamp(n, 0, 799))));
        } else {
            put(st, std::string("  PRAXO INTERNAL ROW: <Dummy Constraint>"));
        }
        put(st, ListLine().text(" ROW TYPE          : ").text(std::string(1, type)));
        put(st, ListLine().text(" " + std::string(59, '-')));
        LIST_INSTRUCTIONS(work, st, begin, len);
    };
    // k is the position in the row arrays, not the row number. The objective does not advance it:
    // if the map gives 5, 7 and 9 with 7 the objective, row 5 uses entry 1 and row 9 entry 2.
    auto constraint = [&](int32_t row) {
        ++k;
        char type;
        int32_t b, len;
        GET_CHAR_ELEMENT(scalar_array(work, st, st.SCROWTYPH), k, type);
        GET_INT_ELEMENT(scalar_array(work, st, st.SCROWBEGH), k, b);
        GET_INT_ELEMENT(scalar_array(work, st, st.SCROWLENH), k, len);
        list_row(row, type, b, len);
    };
    for (int32_t p = st.COLMAPOFF + 1; p <= st.NUMCON; ++p) {
        int32_t row;
        GET_INT_ELEMENT(block_addr(work, st, st.ROWI2H), p, row);
        if (row == st.OBJROW) {
            // The objective has no entry in the row arrays, so its type letter is derived from
            // OBJSENSE.
            const char type = st.OBJSENSE == 1 ? 'L' : st.OBJSENSE == -1 ? 'G' : ' ';
            list_row(row, type, st.SCOBJBEG, st.SCOBJLEN);
        } else {
            constraint(row);
        }
    }
    // This must follow the loop, because k then steps to the entry just after the last mapped
    // constraint.
    if (st.DUMMYROW == 1) constraint(0);
    st.LINLEN = saved;
}
