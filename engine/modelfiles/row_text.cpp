// Row text writers (see row_text.h).
#include "engine/modelfiles/row_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/model_file_support.h"
#include "engine/modelfiles/row_unparser.h"
#include "engine/solverlib/wrappers.h"

// Prints rows of the generated model as statements of the modeling language. Control enters at
// WRITE_ROW_TEXT, which sends a row either to the nonlinear writer, where UNPARSE_ROW builds the
// whole text on the heap and WRITE_WRAPPED_TEXT cuts it at blanks, or to the linear writer, which
// reads coefficients from the solver library and passes tokens one by one through
// ADD_TOKEN_TO_LINE. Both writers find their label by mapping the generated row to a model row and
// making its name legal. Lines go to st.OUTUNIT, with st.LINLEN limiting their width.
void MAKE_LEGAL_NAME(const char* source, char* destination, int32_t& length) {
    if (length <= 0) return;
    int32_t n = 0;
    // Only the first source character is tested, so a digit that follows a leading blank gets no
    // underscore here.
    if (source[0] >= '0' && source[0] <= '9') destination[n++] = '_';
    for (int32_t i = 0; i < length; ++i) {
        const char c = source[i];
        // Lower-case letters fall through to the underscore. For example "X( 1, 2)" becomes
        // "X_1_2" and length goes from 8 to 5.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) destination[n++] = c;
        else if (c == ' ' || c == ')') continue;
        else destination[n++] = '_';
    }
    length = n;
}

int32_t VARIABLE_OF_COLUMN(WORKWORD* work, PRXTYPE& st, int32_t c) {
    // Columns below NEXPVARS go through the map, which is read from 1 and starts after COLMAPOFF
    // entries.
    if (c < st.NEXPVARS) return get_int(work, st, st.COLMAPH, c + st.COLMAPOFF + 1);
    // Later columns have no map entry and are numbered on from the model's own variables: with
    // NEXPVARS 5 and NVARS 8, column 5 gives 9 and column 6 gives 10.
    return c - st.NEXPVARS + st.NVARS + 1;
}

int32_t LEGAL_VARIABLE_NAME(WORKWORD* work, PRXTYPE& st, int32_t variable, char* out) {
    char buf[801];
    // Positions the name does not fill stay blank, and MAKE_LEGAL_NAME drops blanks, so no padding
    // reaches the result. The out buffer needs room for 800 characters plus a leading underscore;
    // the linear writer also puts a terminator after it.
    std::memset(buf, ' ', sizeof buf);
    int32_t n = 800;
    VARIABLE_NAME(work, st, variable, buf, n);
    MAKE_LEGAL_NAME(buf, out, n);
    return std::max(n, 0);
}

int32_t LEGAL_ROW_NAME(WORKWORD* work, PRXTYPE& st, int32_t model_row, char* out) {
    char buf[801];
    std::memset(buf, ' ', sizeof buf);
    int32_t n = 800;
    ROW_NAME(work, st, model_row, buf, n);
    MAKE_LEGAL_NAME(buf, out, n);
    return std::max(n, 0);
}

int32_t MODEL_ROW_OF_SOLVER_ROW(WORKWORD* work, int32_t k, PRXTYPE& st) {
    // Library rows are the generated rows in order, the objective left out.
    int32_t seen = -1;
    // Walks the map and counts every row except the objective until the count reaches k. With map
    // entries 3, 1, 2 and OBJROW 1, k = 0 gives 3 and k = 1 gives 2.
    for (int32_t p = st.COLMAPOFF + 1; p <= st.NUMCON; ++p) {
        const int32_t r = get_int(work, st, st.ROWI2H, p);
        if (st.OBJROW > 0 && r == st.OBJROW) continue;
        if (++seen == k) return r;
    }
    const int32_t a = st.OBJROW > 0 ? 1 : 0;
    return st.COLMAPOFF + k + 2 + (st.NUMCON - st.COLMAPOFF - a) - seen - 1;  // past the model's rows
}

namespace {

// The model row named by generated row r (1 the objective).
int32_t model_row_of(WORKWORD* work, PRXTYPE& st, int32_t r) {
    if (r == 1 && st.OBJROW != 0) return st.OBJROW;
    // Generated row 2 is library row 0, hence the shift by two.
    return MODEL_ROW_OF_SOLVER_ROW(work, r - 2, st);
}

void write_line(PRXTYPE& st, const char* line, int32_t length) { WRITE_LINE(st, st.OUTUNIT, line, length); }

}  // namespace

void NEXT_TEXT_WORD(const char* text, int32_t text_length, int32_t& position, char* word, int32_t& word_length) {
    word_length = 0;
    while (position < text_length) {
        // The blank that ends a word is consumed with it, so " A + B" is split into " A ", "+ "
        // and "B". At the end of the text word_length stays 0, which the caller takes as the stop
        // sign.
        const char c = text[position++];
        word[word_length++] = c;
        if (c == ' ' && word_length >= 2 && word[word_length - 2] != ' ') break;
    }
}

void WRITE_WRAPPED_TEXT(PRXTYPE& st, const char* name, int32_t name_length, intptr_t text, int32_t text_length) {
    const int32_t width = std::min<int32_t>(st.LINLEN, 800);
    // As line[0] is the leading blank, pos is both the count of characters used and the index of
    // the next free one.
    std::vector<char> line(static_cast<size_t>(width) + 2, ' ');
    int32_t pos = 1;  // last used position (1-based); position 1 is the leading blank
    if (name_length >= 1) {
        line[pos++] = '[';
        // The blank and the two brackets take three columns, so a long name is cut to leave the
        // label within width - 1.
        const int32_t n = std::min(name_length, width - 4);
        std::memcpy(line.data() + pos, name, static_cast<size_t>(n));
        pos += n;
        line[pos++] = ']';
    }
    int32_t indent = 1;
    const char* t = reinterpret_cast<const char*>(text);
    int32_t at = 0;
    // One word can be as long as the whole text, so the buffer is sized for that.
    std::vector<char> word(static_cast<size_t>(std::max(text_length, 1)) + 1);
    for (;;) {
        int32_t wl = 0;
        if (t != nullptr) NEXT_TEXT_WORD(t, text_length, at, word.data(), wl);
        // An empty word means the text has ended; otherwise the line is flushed when the word
        // would pass width - 2. At width 80 a word of 10 still fits at pos 68 but not at pos 69.
        if (wl == 0 || pos + wl > width - 2) {
            // A line holding nothing beyond its indent is not written, except at the end, where
            // one line is written even for an empty text.
            if (pos > indent || wl == 0) write_line(st, line.data(), pos);
            std::fill(line.begin(), line.end(), ' ');
            if (wl == 0) return;
            indent = 2;
            pos = indent;
        }
        for (int32_t i = 0; i < wl; ++i) {
            // Words carry blanks on both sides, so a blank after a blank is skipped to leave one
            // between words.
            if (word[i] == ' ' && pos > indent && line[pos - 1] == ' ') continue;
            // Caps the copy for a word longer than a line, keeping pos inside the buffer.
            if (pos >= width - 1) break;
            line[pos++] = word[i];
        }
    }
}

void ADD_TOKEN_TO_LINE(PRXTYPE& st, char* line, int32_t& position, int32_t gap, const char* token,
                       int32_t token_length) {
    if (token_length <= 0) return;
    if (position + gap + token_length >= st.LINLEN) {
        write_line(st, line, position);
        // Only the used part needs blanking, because the rest of the line is still blank.
        std::memset(line, ' ', static_cast<size_t>(position));
        position = 1;
    }
    // Together with the limits below, this keeps position at 800 or less even when LINLEN is
    // larger than the buffer.
    const int32_t room = 800 - position - gap;
    const int32_t n = std::min(token_length, std::max(room, 0));
    std::memset(line + position, ' ', static_cast<size_t>(std::min(gap, 800 - position)));
    position += gap;
    std::memcpy(line + position, token, static_cast<size_t>(n));
    position += n;
}

void WRITE_FIXED_VAR_WARNING(WORKWORD*, PRXTYPE& st) {
    // A COLMAPOFF of zero is taken to mean that nothing was substituted out, and no warning is
    // written.
    if (st.COLMAPOFF < 1) return;
    static const char* const kLines[] = {
        " !                       *** WARNING ***                        ;",
        " ! Fixed variables have been substituted out of the formulation.;",
        " ! To include fixed variables in the formulation you must go to ;",
        " ! the PRAXO|Options|Model Generator tab and set the \"Fixed Var ;",
        " ! Reduction\" option to \"None\" and regenerate the model. Be sure;",
        " ! to return this option to its default setting before solving. ;",
    };
    for (const char* l : kLines) write_line(st, l, static_cast<int32_t>(std::strlen(l)));
}

void WRITE_ROW_TEXT(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& status) {
    // On this early return status keeps whatever value the caller had in it.
    if (row < 1 || row > st.SMROWS) return;
    const int32_t a = st.OBJROW != 0 ? 1 : 0;
    // With NSTAGES at 0 or more every row takes the nonlinear route; otherwise the flag kept for
    // each row decides. Without an instruction list (SCINSH zero) the linear writer is used in
    // either case.
    bool nonlinear = st.NSTAGES >= 0;
    if (!nonlinear && st.RBNLROWH != 0) nonlinear = get_int(work, st, st.RBNLROWH, row) != 0;
    if (nonlinear && st.SCINSH != 0) {
        int32_t s = 0;
        // Scalar rows have no slot for a missing objective: row 2 becomes scalar row 2 with an
        // objective and scalar row 1 without one.
        WRITE_NONLINEAR_ROW_TEXT(work, st, row - 1 + a, s);
        // The nonlinear writer numbers its outcomes differently, so they are translated by
        // position: its 2, heap exhausted, becomes ROWTEXT_NO_HEAP, which is 3. Values outside 0
        // to 5 pass through unchanged.
        static constexpr int32_t kMap[] = {ROWTEXT_DONE, ROWTEXT_NO_BLOCK, ROWTEXT_NO_HEAP, ROWTEXT_UNWRITABLE,
                                           ROWTEXT_LIBRARY, ROWTEXT_STACK_FULL};
        status = s >= 0 && s <= 5 ? kMap[s] : s;
        return;
    }
    int32_t s = 0;
    WRITE_LINEAR_ROW_TEXT(work, st, row, s);
    status = s == 1 ? ROWTEXT_NO_BLOCK : s == 2 ? ROWTEXT_LIBRARY : ROWTEXT_DONE;
}

void WRITE_NONLINEAR_ROW_TEXT(WORKWORD* work, PRXTYPE& st, int32_t scalar_row, int32_t& status) {
    // scalar_row counts the generated rows with the objective first; the
    // objective (when there is one) is 1, library constraint i is i + 1 + a.
    const int32_t a = st.OBJROW != 0 ? 1 : 0;
    const bool objective = a == 1 && scalar_row == 1;
    int32_t start = 0, length = 0, relation = 0;
    if (objective) {
        start = st.SCOBJBEG;
        length = st.SCOBJLEN;
        relation = st.OBJSENSE == 1 ? REL_MIN : REL_MAX;
    } else {
        const int32_t k = scalar_row - a;  // library constraint, 1-based
        char type = 'E';
        GET_INT_ELEMENT(scalar_array(work, st, st.SCROWBEGH), k, start);
        GET_INT_ELEMENT(scalar_array(work, st, st.SCROWLENH), k, length);
        GET_CHAR_ELEMENT(scalar_array(work, st, st.SCROWTYPH), k, type);
        relation = type == 'L' ? REL_LE : type == 'G' ? REL_GE : REL_EQ;
    }
    intptr_t text = 0;
    int32_t text_length = 0, s = 0;
    // The stored start counts from 0 and the unparser from 1. No name table is passed, so columns
    // print as model names in source form and as C1, C2 and so on otherwise.
    UNPARSE_ROW(work, st, scalar_row, st.SCINSH, st.SCCONH, start + 1, length, text, text_length, relation, 0, 0, 0,
                nullptr, nullptr, s);
    if (s != 0) {
        // UNPARSE_ROW leaves text at 0 when it fails, so there is nothing to free on this path.
        status = s == UNPARSE_NO_HEAP ? 2 : s;
        return;
    }
    // The text is set up as a stack of one object so that the stack primitives can add to both
    // ends of it.
    intptr_t pointers[1] = {text};
    int32_t lengths[1] = {text_length}, count = 1;
    APPENDSTRINGTOOBJ(st, 1, ";", 1, pointers, lengths, count, s);
    if (s == 0 && objective)
        PREPENDSTRINGTOOBJ(st, 1, relation == REL_MIN ? " MIN=" : " MAX=", 5, pointers, lengths, count, s);
    if (s == 0) {
        char name[802];
        const int32_t r = model_row_of(work, st, objective ? 1 : scalar_row - a + 1);
        int32_t n = LEGAL_ROW_NAME(work, st, r, name);
        if (n > 0 && name[0] >= '0' && name[0] <= '9') {  // still a leading digit: "_" in front
            std::memmove(name + 1, name, static_cast<size_t>(std::min(n, 799)));
            name[0] = '_';
            n = std::min(n + 1, 800);
        }
        WRITE_WRAPPED_TEXT(st, name, n, pointers[0], lengths[0]);
    }
    // Prepending replaces the array, so the current pointer is freed and not text, which may be
    // stale by now. This runs on failure too.
    FREE_HEAP_ARRAY(pointers[0]);
    status = s != 0 ? 2 : 0;
}

void WRITE_LINEAR_ROW_TEXT(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& status) {
    status = 0;
    std::vector<int32_t> columns;
    std::vector<double> values;
    double constant = 0.0, rhs = 0.0;
    int sense = 1;
    char type = 'E';
    if (row == 1) {
        // A model without an objective writes nothing for row 1 and reports success.
        if (st.OBJROW < 1) return;
        std::vector<double> objective(static_cast<size_t>(std::max(st.SMCOLS, 1)), 0.0);
        const int rc = W_KSgetLPData_OBJ(&st.KSMODEL, &sense, &constant, objective.data());
        if (rc != 0) {
            SET_ERROR_TEXT(st, rc, "KSgetLPData");
            status = 2;
            return;
        }
        for (int32_t j = 0; j < st.SMCOLS; ++j)
            if (objective[j] != 0.0) columns.push_back(j), values.push_back(objective[j]);
    } else {
        int nnz = 0, nonlinear = 0;
        // The first call only asks for the number of nonzeros, so that the arrays can be sized
        // before the second call fills them.
        int rc = W_KSgetLPConstraintDatai_NNZ(&st.KSMODEL, row - 2, &nnz);
        if (rc == 0) {
            columns.assign(static_cast<size_t>(std::max(nnz, 1)), 0);
            values.assign(static_cast<size_t>(std::max(nnz, 1)), 0.0);
            rc = W_KSgetLPConstraintDatai(&st.KSMODEL, row - 2, &type, &nonlinear, &nnz, columns.data(), values.data());
            // The right-hand side comes with the row's other data.
            char same_type = 0, mark = 0;
            if (rc == 0) rc = W_KSgetConstraintDatai(&st.KSMODEL, row - 2, &same_type, &mark, &rhs);
        }
        if (rc != 0) {
            SET_ERROR_TEXT(st, rc, "KSgetLPConstraintDataI");
            status = 2;
            return;
        }
        // Drops the spare element that an empty row was given.
        columns.resize(static_cast<size_t>(nnz));
        values.resize(static_cast<size_t>(nnz));
    }
    char line[802];
    std::memset(line, ' ', sizeof line);
    int32_t pos = 1;
    char name[802];
    int32_t n = LEGAL_ROW_NAME(work, st, model_row_of(work, st, row), name);
    // The label is left out when the name is empty or starts with a digit.
    if (n > 0 && !(name[0] >= '0' && name[0] <= '9')) {
        line[pos++] = '[';
        n = std::min(n, st.LINLEN - 4);
        std::memcpy(line + pos, name, static_cast<size_t>(n));
        pos += n;
        line[pos++] = ']';
    }
    auto token = [&](const char* t, int32_t gap = 1) { ADD_TOKEN_TO_LINE(st, line, pos, gap, t, static_cast<int32_t>(std::strlen(t))); };
    if (row == 1) token(sense == -1 ? "MAX=" : "MIN=");
    bool any = false;
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (v == 0.0) continue;
        if (v < 0) token("-");
        else if (i > 0) token("+");
        // A coefficient of one is not written. Values 2 and -1 on X and Y with right-hand side -3
        // give "2 * X - Y >= - 3;".
        if (std::fabs(v) != 1.0) {
            char num[40];
            FORMAT_REAL_16G(std::fabs(v), num);
            token(num);
            token("*");
        }
        char vname[802];
        const int32_t vn = LEGAL_VARIABLE_NAME(work, st, VARIABLE_OF_COLUMN(work, st, columns[i]), vname);
        vname[vn] = 0;
        token(vname);
        any = true;
    }
    // A row without terms still needs a left side, so it prints 0.
    if (values.empty() || !any) token("0");
    char num[40];
    if (row == 1) {
        if (constant != 0.0) {
            token(constant > 0 ? "+" : "-");
            FORMAT_REAL_16G(std::fabs(constant), num);
            token(num);
        }
    } else {
        int property = 0;
        // A failed query counts as having no property, so the plain relation is printed;
        // UNPARSE_ROW reports most such failures instead.
        if (W_KSgetConstraintProperty(&st.KSMODEL, row - 2, &property) != 0) property = 0;
        const bool p35 = property == 3 || property == 5, p46 = property == 4 || property == 6;
        // A row without a bound (a right-hand side of 1e30 or more counts as
        // none) is listed as one, not as the equation "= 0".
        if (type == 'N') rhs = 1e30;
        token(type == 'L' || type == 'N' ? (p35 ? "<C=" : "<=") : type == 'G' ? (p46 ? ">C=" : ">=")
                                        : type == 'E' && p35 ? "=C=" : "=");
        if (rhs < 0) token("-");
        FORMAT_REAL_16G(std::fabs(rhs), num);
        token(num);
    }
    // Gap 0 puts the semicolon directly against the last token.
    token(";", 0);
    write_line(st, line, pos);
}
