// The solver-syntax compiler: one statement per call, driven by a 15-state
// parse table over the 23 tokens of the classic syntax. A transition runs the
// action of the state it enters.
#include "engine/compiler/solver_syntax.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/compiler/ilist.h"
#include "engine/compiler/model_title.h"
#include "engine/compiler/state_machine.h"
#include "engine/compiler/symbol_reader.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/scanner.h"

namespace {

// ---- the token table ----

constexpr char kTokenText[] =
    "!1!2+-MAXMINS.T.STSUBJECTTOEND<=<=>=>TITLEINTGINFREESUBSLBMAXIMIZEMINIMIZE";
constexpr std::array<int16_t, SOLVER_TOKEN_COUNT> kTokenLength = {
    2, 2, 1, 1, 3, 3, 4, 2, 9, 3, 2, 1, 1, 2, 1, 5, 3, 3, 4, 3, 3, 8, 8};

constexpr std::array<int16_t, SOLVER_TOKEN_COUNT + 2> make_starts() {
    std::array<int16_t, SOLVER_TOKEN_COUNT + 2> s{};
    s[1] = 1;
    for (int32_t i = 1; i <= SOLVER_TOKEN_COUNT; ++i) s[i + 1] = static_cast<int16_t>(s[i] + kTokenLength[i - 1]);
    return s;
}
constexpr std::array<int16_t, SOLVER_TOKEN_COUNT + 2> kTokenStart = make_starts();
static_assert(kTokenStart[SOLVER_TOKEN_COUNT + 1] == sizeof kTokenText, "token lengths must cover the text");

const KeywordTable kSolverKeywords{kTokenText, kTokenStart.data(), SOLVER_TOKEN_COUNT};

// ---- the parse table ----

struct Transition {
    int16_t token;
    int16_t next;
};

struct StateRow {
    std::array<int16_t, 10> tokens;
    std::array<int16_t, 10> next;
    int32_t count;
};

constexpr StateRow make_row(std::initializer_list<Transition> t) {
    StateRow r{};
    r.count = 0;
    for (const Transition& x : t) {
        r.tokens[r.count] = x.token;
        r.next[r.count] = x.next;
        ++r.count;
    }
    return r;
}

// Row 0 is unused; states are 1..15.
const std::array<StateRow, SOLVER_STATE_COUNT + 1> kParseTable = {
    StateRow{},
    // 1: start of the model; after a row label
    make_row({{STOK_NUMBER, 9}, {STOK_MAXIMIZE, 2}, {STOK_MINIMIZE, 2}, {STOK_TITLE, 11}, {STOK_END, 5},
              {STOK_MAX, 2}, {STOK_MIN, 2}, {STOK_NAME, 3}, {STOK_MINUS, 10}, {STOK_PLUS, 10}}),
    // 2: MAX, MIN, MAXIMIZE, MINIMIZE
    make_row({{STOK_END, 5}, {STOK_NUMBER, 9}, {STOK_ST_DOTS, 4}, {STOK_ST, 4}, {STOK_SUBJECTTO, 4},
              {STOK_NAME, 3}, {STOK_PLUS, 10}, {STOK_MINUS, 10}}),
    // 3: a name
    make_row({{STOK_PLUS, 8}, {STOK_MINUS, 8}, {STOK_LE, 6}, {STOK_LT, 6}, {STOK_EQ, 6}, {STOK_GE, 6},
              {STOK_GT, 6}, {STOK_ST_DOTS, 4}, {STOK_ST, 4}, {STOK_SUBJECTTO, 4}}),
    // 4: S.T., ST, SUBJECT TO
    make_row({{STOK_END, 5}, {STOK_NUMBER, 9}, {STOK_NAME, 3}, {STOK_PLUS, 10}, {STOK_MINUS, 10}}),
    // 5: END
    make_row({{STOK_END, 5}, {STOK_INT, 12}, {STOK_GIN, 12}, {STOK_FREE, 12}, {STOK_SUB, 12}, {STOK_SLB, 12}}),
    // 6: a relation
    make_row({{STOK_NUMBER, 7}, {STOK_PLUS, 10}, {STOK_MINUS, 10}}),
    // 7: the right-hand side
    make_row({{STOK_END, 5}, {STOK_NUMBER, 9}, {STOK_NAME, 3}, {STOK_PLUS, 10}, {STOK_MINUS, 10}}),
    // 8: + or - after a term
    make_row({{STOK_NUMBER, 9}, {STOK_NAME, 3}, {STOK_PLUS, 10}, {STOK_MINUS, 10}}),
    // 9: a number
    make_row({{STOK_NAME, 3}}),
    // 10: a sign
    make_row({{STOK_NUMBER, 9}, {STOK_NAME, 3}, {STOK_PLUS, 10}, {STOK_MINUS, 10}}),
    // 11: TITLE
    make_row({{STOK_NUMBER, 9}, {STOK_MAXIMIZE, 2}, {STOK_MINIMIZE, 2}, {STOK_MAX, 2}, {STOK_MIN, 2},
              {STOK_NAME, 3}, {STOK_MINUS, 10}, {STOK_PLUS, 10}}),
    // 12: INT, GIN, FREE, SUB, SLB
    make_row({{STOK_NAME, 13}, {STOK_NUMBER, 14}}),
    // 13: the variable of a declaration
    make_row({{STOK_INT, 12}, {STOK_GIN, 12}, {STOK_FREE, 12}, {STOK_SUB, 12}, {STOK_SLB, 12},
              {STOK_NUMBER, 14}, {STOK_PLUS, 15}, {STOK_MINUS, 15}}),
    // 14: a number in a declaration
    make_row({{STOK_INT, 12}, {STOK_GIN, 12}, {STOK_FREE, 12}, {STOK_SUB, 12}, {STOK_SLB, 12}}),
    // 15: a sign in a declaration
    make_row({{STOK_NUMBER, 14}, {STOK_PLUS, 15}, {STOK_MINUS, 15}}),
};

// After these keywords the rest of the word is skipped (INTEGER reads as INT).
bool skips_rest_of_word(int32_t token) {
    return token == STOK_INT || token == STOK_GIN || token == STOK_FREE || token == STOK_SUB ||
           token == STOK_SLB;
}

constexpr double kIntegerTolerance = 1e-8;
constexpr int32_t kTitleLimit = 800;
constexpr int32_t kFirstRowNameCapacity = 64;

void trace(PRXTYPE& st, std::string_view line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

bool is_integer(double v) { return std::fabs(v - std::nearbyint(v)) <= kIntegerTolerance; }

// The working values of one call.
struct Call {
    WORKWORD* work;
    PRXTYPE& st;
    int32_t& istate;
    int32_t previous = 0;              // the state before the transition
    int32_t token = 0;                 // the token just read
    int32_t row_kind = ROW_KIND_NONE;  // -16 until the objective or relation is known
    double coefficient = 1.0;
    bool relation_seen = false;
    int32_t terms = 0;
    int32_t keyword = 0;               // INT, GIN, FREE, SUB or SLB of this call
    bool declared = false;             // a declared variable awaits its bound
    SymbolValue symbol{};
    int32_t status = 0;
    bool done = false;                 // the statement is complete

    void finish() { done = true; }
    void fail(int32_t s) {
        status = s;
        done = true;
    }
};

// A scalar variable's number for the name just read: known scalar variables
// keep theirs, unknown names become new ones. 0 (with the status set) when
// the name is of another kind or no room is left.
int32_t variable_number(Call& c) {
    PRXTYPE& st = c.st;
    int32_t kind = NAME_NOT_FOUND, index = 0;
    FIND_MODEL_NAME(c.work, st, c.symbol.name, kind, index);
    if (kind == NAME_SCALAR) return index;
    if (kind != NAME_NOT_FOUND) {
        c.fail(CSTAT_SYNTAX);
        return 0;
    }
    int32_t s = 0;
    if (st.NSCLVARS + st.NVECVARS >= st.MAXVARS) {
        GROW_VAR_ARRAYS(c.work, st, st.MAXVARS, s);
        if (s != 0 || st.NSCLVARS + st.NVECVARS >= st.MAXVARS) {
            c.fail(CSTAT_OUT_OF_MEMORY);
            return 0;
        }
    }
    NAME_TABLE_INSERT(c.work, st, st.SCLNAMEH, st.NSCLVARS, st.MAXSCLVARS, c.symbol.name, c.symbol.name_length,
                      st.SCLHASHH, st.SCLHASHSZ, s);
    if (s != 0) {
        c.fail(CSTAT_OUT_OF_MEMORY);
        return 0;
    }
    const int32_t v = st.NSCLVARS;
    PUT_INT_ELEMENT(block_addr(c.work, st, st.VARSTATH), v, VAR_OPEN);
    st.NVARS = st.NSCLVARS + st.NVECVARS;
    return v;
}

// The per-name blocks that every row name has (first index-set entry and
// dimension); a solver-syntax row name has no index sets.
bool grow_row_name_blocks(Call& c) {
    PRXTYPE& st = c.st;
    if (st.ROWNAMESETBEGH == 0 || st.ROWNAMEDIMH == 0) st.MAXROWNAMES = 0;
    if (st.NROWNAMES <= st.MAXROWNAMES) return true;
    int32_t capacity = std::max(kFirstRowNameCapacity, 2 * st.MAXROWNAMES);
    while (capacity < st.NROWNAMES) capacity *= 2;
    for (BLOCK_HANDLE* h : {&st.ROWNAMESETBEGH, &st.ROWNAMEDIMH}) {
        int32_t count = capacity, status = 0;
        SETBLK(BLKINT, count, c.work, st, *h, status);
        if (status != 0) return false;
    }
    st.MAXROWNAMES = capacity;
    return true;
}

// A name or an integer followed by ')' labels the row. True when the symbol
// was a label (consumed, or the call failed); false when it is a term or a
// coefficient.
bool row_label(Call& c, bool is_name) {
    if (c.previous != 1 && c.previous != 2 && c.previous != 4 && c.previous != 7) return false;
    PRXTYPE& st = c.st;
    int32_t p = st.BUFFPTR;
    const int32_t line = st.CURLINE;
    char ch = ' ';
    GETKX2(st, ' ', st.SRCBUF, p, st.SRCBUFLEN, 0, ch);
    if (ch != ')') {
        st.CURLINE = line;
        return false;
    }
    if (!is_name) {
        if (!is_integer(c.symbol.real_value)) {
            st.CURLINE = line;
            return false;  // a coefficient; the ')' then fails to parse
        }
        st.BUFFPTR = p;
        c.istate = 1;
        return true;
    }
    st.BUFFPTR = p;
    int32_t kind = NAME_NOT_FOUND, index = 0;
    FIND_MODEL_NAME(c.work, st, c.symbol.name, kind, index);
    if (kind != NAME_NOT_FOUND) {
        const int32_t n = std::clamp<int32_t>(std::min(c.symbol.name_length, st.LINLEN), 0, NAMELEN);
        std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
        std::memcpy(st.ERRTXT2, c.symbol.name, static_cast<size_t>(n));
        c.fail(CSTAT_NAME_IN_USE);
        return true;
    }
    int32_t s = 0;
    NAME_TABLE_INSERT(c.work, st, st.RNAMEH, st.NROWNAMES, st.MAXRNAMES, c.symbol.name, c.symbol.name_length,
                      st.RNAMEHASHH, st.RNAMEHASHSZ, s);
    if (s != 0 || !grow_row_name_blocks(c)) {
        c.fail(CSTAT_OUT_OF_MEMORY);
        return true;
    }
    PUT_INT_ELEMENT(block_addr(c.work, st, st.ROWNAMESETBEGH), st.NROWNAMES, st.NROWNAMESETS + 1);
    PUT_INT_ELEMENT(block_addr(c.work, st, st.ROWNAMEDIMH), st.NROWNAMES, 0);
    APPEND_INSTRUCTION(c.work, st, OP_ROWNAME, st.NROWNAMES);
    c.istate = 1;
    return true;
}

// A term: [PUSHN |c|] PUSHV v [MUL], then NEGATE for a negative first term,
// ADD or SUB for later ones.
void term(Call& c) {
    // Variables belong on the left side only: after the relation a term would
    // be compiled with the wrong sign.
    if (c.relation_seen) return c.fail(CSTAT_SYNTAX);
    const double coef = c.coefficient;
    c.coefficient = 1.0;
    if (coef == 0.0) return;  // dropped; the name is not even entered
    const int32_t v = variable_number(c);
    if (c.done) return;
    const bool scaled = std::fabs(coef) != 1.0;
    if (scaled) APPEND_PUSHN(c.work, c.st, std::fabs(coef));
    APPEND_INSTRUCTION(c.work, c.st, OP_PUSHV, v);
    ++c.terms;
    if (scaled) APPEND_INSTRUCTION(c.work, c.st, OP_MUL);
    if (c.terms == 1) {
        if (coef < 0.0) APPEND_INSTRUCTION(c.work, c.st, OP_NEGATE);
    } else {
        APPEND_INSTRUCTION(c.work, c.st, coef > 0.0 ? OP_ADD : OP_SUB);
    }
}

// The right-hand side: the row computes left side minus right side.
void right_hand_side(Call& c) {
    const double value = c.symbol.real_value;
    const bool negative = (c.coefficient < 0.0) != (value < 0.0);
    APPEND_PUSHN(c.work, c.st, std::fabs(value));
    if (negative && value != 0.0) APPEND_INSTRUCTION(c.work, c.st, OP_NEGATE);
    APPEND_INSTRUCTION(c.work, c.st, OP_SUB);
    APPEND_INSTRUCTION(c.work, c.st, OP_ENDROW, c.row_kind);
    c.finish();
}

// TITLE: the rest of the line is the model's title.
void title(Call& c) {
    PRXTYPE& st = c.st;
    char text[kTitleLimit];
    int32_t n = 0;
    int32_t p = st.BUFFPTR;
    for (;;) {
        const int32_t before = p;
        char ch = TXTSENTINEL;
        NEXT_RAW_CHAR(st, st.SRCBUF, p, st.SRCBUFLEN, 0, ch);
        if (ch == TXTSENTINEL) {
            // Leave the line marker (or the end) to the next symbol.
            p = before;
            break;
        }
        if (n < kTitleLimit) text[n++] = ch;
    }
    st.BUFFPTR = p;
    if (n < 1) return;
    int32_t s = 0;
    STORE_TITLE(c.work, st, text, n, s);
    if (s != 0) c.fail(CSTAT_OUT_OF_MEMORY);
}

// The variable after INT, GIN or FREE completes the declaration; after SUB
// or SLB its bound follows.
void declared_variable(Call& c) {
    int32_t kind = NAME_NOT_FOUND, index = 0;
    FIND_MODEL_NAME(c.work, c.st, c.symbol.name, kind, index);
    if (kind != NAME_SCALAR || c.keyword == 0) return c.fail(CSTAT_SYNTAX);
    APPEND_INSTRUCTION(c.work, c.st, OP_PUSHV, index);
    switch (c.keyword) {
        case STOK_INT: APPEND_INSTRUCTION(c.work, c.st, OP_BIN); break;
        case STOK_GIN: APPEND_INSTRUCTION(c.work, c.st, OP_GIN); break;
        case STOK_FREE: APPEND_INSTRUCTION(c.work, c.st, OP_FREE); break;
        default: c.declared = true; return;  // SUB, SLB: the bound follows
    }
    APPEND_INSTRUCTION(c.work, c.st, OP_ENDROW, ROW_KIND_DECLARATION);
    c.finish();
}

// A number in a declaration: the bound of SUB or SLB, or the count of INT or
// GIN (the first n variables, in order of appearance).
void declared_number(Call& c) {
    PRXTYPE& st = c.st;
    double value = c.symbol.real_value;
    if (c.coefficient < 0.0) value = -value;
    if ((c.keyword == STOK_SUB || c.keyword == STOK_SLB) && c.declared) {
        APPEND_PUSHN(c.work, st, value);
        APPEND_INSTRUCTION(c.work, st, c.keyword == STOK_SUB ? OP_SUBND : OP_SLBND);
        APPEND_INSTRUCTION(c.work, st, OP_ENDROW, ROW_KIND_DECLARATION);
        return c.finish();
    }
    // A count belongs to INT or GIN right after the keyword; FREE with a
    // number, or a bound without its variable, is not a declaration.
    if ((c.keyword != STOK_INT && c.keyword != STOK_GIN) || c.previous != 12) return c.fail(CSTAT_SYNTAX);
    if (!is_integer(value)) return c.fail(CSTAT_SYNTAX);
    const double rounded = std::nearbyint(value);
    if (rounded < 1.0 || rounded > st.NSCLVARS) return c.fail(CSTAT_SYNTAX);
    const int32_t n = static_cast<int32_t>(rounded);
    int32_t s = 0;
    ILIST_ENSURE_ROOM(c.work, st, 4 * n + 4 * st.NWREAL, s);
    if (s != 0) return c.fail(CSTAT_OUT_OF_MEMORY);
    const int32_t op = c.keyword == STOK_INT ? OP_BIN : OP_GIN;
    for (int32_t k = 1; k <= n; ++k) {
        APPEND_INSTRUCTION(c.work, st, OP_PUSHV, k);
        APPEND_INSTRUCTION(c.work, st, op);
        APPEND_INSTRUCTION(c.work, st, OP_ENDROW, ROW_KIND_DECLARATION);
    }
    c.finish();
}

// The action of the state just entered.
void run_action(Call& c) {
    switch (c.istate) {
        case 1:
        case 5: break;
        case 2:
            c.row_kind = (c.token == STOK_MAX || c.token == STOK_MAXIMIZE) ? ROW_KIND_MAXIMIZE : ROW_KIND_MINIMIZE;
            c.coefficient = 1.0;
            break;
        case 3:
            if (!row_label(c, true)) term(c);
            break;
        case 4:
            // ST closes the objective only; after a row without a relation
            // it would leave a row of no kind.
            if (c.row_kind != ROW_KIND_MAXIMIZE && c.row_kind != ROW_KIND_MINIMIZE) return c.fail(CSTAT_SYNTAX);
            APPEND_INSTRUCTION(c.work, c.st, OP_ENDROW, c.row_kind);
            c.finish();
            break;
        case 6:
            if (c.row_kind != ROW_KIND_NONE) return c.fail(CSTAT_TOO_MANY_RELATIONS);
            c.row_kind = (c.token == STOK_LE || c.token == STOK_LT)   ? ROW_KIND_LESS
                         : c.token == STOK_EQ                         ? ROW_KIND_EQUAL
                                                                      : ROW_KIND_GREATER;
            c.coefficient = 1.0;
            c.relation_seen = true;
            break;
        case 7: right_hand_side(c); break;
        case 8: c.coefficient = c.token == STOK_MINUS ? -1.0 : 1.0; break;
        case 9:
            if (c.relation_seen) {
                c.istate = 7;
                right_hand_side(c);
            } else if (!row_label(c, false)) {
                const double v = c.symbol.real_value;
                c.coefficient = c.coefficient == -1.0 ? -v : v;
            }
            break;
        case 10:
        case 15:
            if (c.token == STOK_MINUS) c.coefficient = -c.coefficient;
            break;
        case 11: title(c); break;
        case 12:
            // A SUB or SLB still waiting for its bound cannot be left open.
            if (c.declared) return c.fail(CSTAT_SYNTAX);
            c.keyword = c.token;
            c.coefficient = 1.0;
            break;
        case 13: declared_variable(c); break;
        case 14: declared_number(c); break;
        default:
            ERRMSH(c.work, c.st, ERR_OPTIMIZER_FAILURE);
            c.fail(CSTAT_INTERNAL);
            break;
    }
}

}  // namespace

const KeywordTable& SOLVER_KEYWORD_TABLE() { return kSolverKeywords; }

void SOLVER_SYNTAX_COMPILE(WORKWORD* work, PRXTYPE& st, int32_t& istate, int32_t& detail, int32_t& status) {
    status = 0;
    Call c{work, st, istate};
    int32_t s = 0;
    ILIST_ENSURE_ROOM(work, st, ILIST_SOLVER_SYNTAX_HEADROOM, s);
    if (s != 0) {
        status = CSTAT_OUT_OF_MEMORY;
        return;
    }
    const int32_t numins_at_entry = st.NUMINS;
    APPEND_INSTRUCTION(work, st, OP_BEGROW);
    bool marked = false;
    bool begun = false;  // a statement has begun in this call
    const char* text = model_text_address(work, st);
    const int32_t txtend = model_text_end(work, st);

    while (!c.done) {
        ILIST_ENSURE_ROOM(work, st, ILIST_SOLVER_SYNTAX_HEADROOM, s);
        if (s != 0) {
            status = CSTAT_OUT_OF_MEMORY;
            return;
        }
        if (istate < 1 || istate > SOLVER_STATE_COUNT) {
            ERRMSH(work, st, ERR_OPTIMIZER_FAILURE);
            status = CSTAT_INTERNAL;
            return;
        }
        if (st.TRACELV >= 4) {
            trace(st, "");
            FmtLine line;
            line.text(" CALL GETSYM, ISTATE, MFREE=").I(istate, 10).I(st.POOLFREE, 10);
            trace(st, line.str());
            trace(st, "");
        }
        const StateRow& row = kParseTable[istate];
        const int32_t modptr_before = st.MODPTR;
        int32_t ndxkod = 0, gstatus = 0;
        // END matches only as a word of its own, so that a variable such as
        // ENDING is read as a name.
        GETSYM(work, st, text, st.MODPTR, txtend, kSolverKeywords, row.tokens.data(), row.count, ndxkod, c.symbol,
               STOK_END, detail, 0, gstatus);

        if (!marked || st.CURLINE > st.LASTMARK) {
            APPEND_LINEMARK(work, st, st.CURLINE);
            st.LASTMARK = st.CURLINE;
            marked = true;
        }
        if (gstatus <= 0 && ndxkod == -1) {
            // The text is used up. A statement left unfinished (an objective
            // without ST, a row without its right-hand side, a bound without
            // its number) is an error, not a statement to drop.
            if (begun) {
                status = CSTAT_SYNTAX;
                return;
            }
            // What this call wrote belongs to no statement.
            st.NUMINS = numins_at_entry;
            status = -1;
            return;
        }
        if (st.TRACELV >= 4) {
            FmtLine line;
            line.text(" BACK FROM GETSYM: SYM INDEX, DVAL, KWRK200B, NERR=")
                .I(ndxkod, 6)
                .E(c.symbol.real_value, 16, 8)
                .X(1)
                .text(std::string_view(c.symbol.name, 8))
                .I(gstatus, 6);
            trace(st, line.str());
            trace(st, "");
        }
        if (gstatus > 0) {
            st.MODPTR = modptr_before;
            status = SOURCE_READER_STATUS(gstatus);
            return;
        }
        if (ndxkod == 0) {
            status = CSTAT_SYNTAX;
            return;
        }
        c.previous = istate;
        c.token = row.tokens[ndxkod - 1];
        if (c.token != STOK_END && c.token != STOK_TITLE) begun = true;
        istate = row.next[ndxkod - 1];
        if (st.TRACELV >= 2) {
            FmtLine line;
            line.text("NEXT COMPILER STATE=").I(istate, 6);
            trace(st, line.str());
            host().PRINTB();
        }
        if (skips_rest_of_word(c.token)) {
            int32_t skip = 0;
            SKIP_SYMBOL(work, st, text, st.MODPTR, txtend, 0, skip);
            if (skip > 1) {
                status = SOURCE_READER_STATUS(skip);
                return;
            }
        }
        run_action(c);
    }
    status = c.status;
}
