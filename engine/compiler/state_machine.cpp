// The compiler's state machine: the main loop, the statement framing and the
// statement end, the model header, and the end of a call.
#include "engine/compiler/state_machine.h"

#include <algorithm>
#include <string>

#include "engine/compiler/actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/model_title.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_outline.h"
#include "engine/kernel/scanner.h"

namespace {
#include "engine/compiler/state_table.inc"

static_assert(PARSE_STATE_COUNT_GENERATED == PARSE_STATE_COUNT, "state data and PARSE_STATE_COUNT disagree");
static_assert(PARSE_ENTRY_COUNT_GENERATED == PARSE_ENTRY_COUNT, "state data and PARSE_ENTRY_COUNT disagree");

// The message of every CALC run status 0..149 (others give 172).
constexpr int32_t kCalcRunStatusMessages[150] = {
    172, 65, 70, 269, 67, 69, 172, 353, 71, 279, 73, 74,
    75, 64, 172, 68, 87, 121, 225, 175, 140, 221, 0, 217,
    184, 222, 236, 216, 212, 257, 258, 261, 90, 109, 262, 267,
    268, 33, 143, 226, 149, 30, 48, 53, 227, 54, 164, 34,
    36, 27, 163, 177, 154, 40, 159, 102, 133, 141, 142, 167,
    162, 166, 126, 38, 45, 124, 16, 55, 56, 57, 29, 156,
    59, 138, 139, 7, 144, 107, 283, 286, 287, 288, 289, 290,
    291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302,
    312, 313, 314, 320, 85, 255, 306, 183, 224, 105, 149, 47,
    329, 330, 331, 335, 338, 339, 100, 247, 315, 355, 356, 358,
    361, 191, 94, 365, 366, 238, 239, 240, 368, 369, 370, 371,
    186, 187, 188, 373, 360, 154, 375, 376, 377, 379, 380, 381,
    382, 384, 383, 386, 190, 152,
};
constexpr int32_t kCalcRunStatusDefault = 172;

// Opcodes after which a statement needs no row close: they are statements
// of their own (loops, jumps, link and matrix statements, procedure calls).
bool statement_like(int32_t opcode) {
    switch (opcode) {
        case OP_ENDFOR: case OP_GOTO: case OP_ENDROW: case OP_SOLVE: case OP_RANK: case OP_OLE:
        case OP_ODBC: case OP_TEXT: case OP_READLN: case OP_READRM: case OP_POINTER: case OP_SOLU:
        case OP_SPLDSCEN: case OP_RELEASE: case OP_SPCHANCE: case OP_EXECPROC: case OP_INSERT:
        case OP_SORT: case OP_STM2YMDHMS: case OP_EIGEN: case OP_CHOLESKY: case OP_INVERT:
        case OP_TRANSPOSE: case OP_TABLE: case OP_DETERM_MTX: case OP_REGRESS: case OP_QRAND:
        case OP_MTXMUL: case OP_PROCPTR: case OP_ITERATESET: case OP_SOLVERLOG: case OP_NEXTKBEST:
        case OP_QRFACTOR: case OP_RCMD: case OP_R: case OP_GET: case OP_GENSCEN:
            return true;
        default:
            return false;
    }
}

// True when a CALC statement without a row kind leaves a value that nothing
// takes (a value standing alone). Not so for an @IFC( or @WHILE( just
// closed, a statement that emitted nothing but its frame, and the
// write-style calls and @WRITEFOR( loops, which take their values
// themselves.
bool leaves_a_value(const CompileContext& cx) {
    if (cx.construct_end == cx.st.NUMINS || cx.writefor_end == cx.st.NUMINS) return false;
    switch (cx.last_opcode) {
        case OP_BEGROW: case OP_LINEMARK: case OP_WRITE: case OP_OKBOX: case OP_PAUSE: case OP_STOP:
            return false;
        default:
            return true;
    }
}

void trace(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

bool model_section_check_applies(const CompileContext& cx) {
    return !cx.in_calc && cx.st.COMPSECTION == COMPILE_SECTION_MODEL && cx.link_calls_open == 0 &&
           cx.st.OUTWRITES == 0;
}

bool in_data_or_init(const PRXTYPE& st) {
    return st.COMPSECTION == COMPILE_SECTION_DATA || st.COMPSECTION == COMPILE_SECTION_INIT;
}

// A new statement has no assignment targets yet.
void reset_assignment(CompileContext& cx) {
    cx.assignment_targets = 0;
    cx.target_kind = 0;
    cx.target_object = 0;
    cx.target_tokens = 0;
    cx.after_target_comma = false;
    cx.target_call_closed = false;
    cx.range_first.clear();
    cx.range_last.clear();
}

// The frame of a statement, given at its first token: BEGROW and the line.
void begin_statement(CompileContext& cx) {
    if (cx.statement_begun) return;
    reset_assignment(cx);
    const int32_t s = cx.istate;
    const int32_t t = cx.token;
    if (s == 25 || s == 35 || s == 105) {  // DATA or INIT, SETS, a CALC command
        cx.statement_begun = true;
        return;
    }
    if (cx.construct_flag) return;
    if (t == TOK_FOR || t == TOK_IFC || cx.ifc_condition_open || t == TOK_SUBMODEL || t == TOK_WHILE) {
        cx.construct_flag = true;
        return;
    }
    if (t == TOK_CALC_COLON || t == TOK_CALC_BLANK || t == TOK_ELSE || t == TOK_ENDSUBMODEL ||
        t == TOK_END || (s >= 127 && s <= 129))
        return;
    EMIT(cx, OP_BEGROW);
    MARK_LINE(cx);
    cx.statement_begun = true;
    cx.statement_tokens = 0;
}

void end_statement_bookkeeping(CompileContext& cx) {
    cx.statement_begun = false;
    cx.construct_flag = false;
    cx.statement_tokens = 0;
}

// The model header: MODEL (127), its name (128) and ':' (129).
void model_header_action(CompileContext& cx) {
    if (cx.istate == 128) {
        int32_t s = 0;
        STORE_TITLE(cx.work, cx.st, cx.symbol.name, cx.symbol.name_length, s);
        if (s != 0) cx.fail(CSTAT_OUT_OF_MEMORY);
    } else if (cx.istate == 129) {
        DELETEOUTLINE(cx.work, cx.st);
        cx.outline_counter = 1;
    }
}

// END (state 15).
void end_action(CompileContext& cx) {
    if (cx.open_loops > 0 || cx.paren_count != 0 || cx.open_ifc > 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    if (in_data_or_init(cx.st) || cx.in_calc || cx.insubmodel != 0) return cx.fail(CSTAT_SYNTAX);
    STATEMENT_END(cx, true);
    cx.done = true;
}

// Words added by the call are only LINEMARK pairs and BEGROW words.
bool only_frame_words(WORKWORD* work, const PRXTYPE& st, int32_t from) {
    for (int32_t i = from + 1; i <= st.NUMINS;) {
        const int32_t w = GET_ILIST_WORD(work, st, i);
        if (w == OP_LINEMARK) {
            i += 2;
        } else if (w == OP_BEGROW) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

void end_of_call(CompileContext& cx) {
    for (BLOCK_HANDLE& h : cx.temp_blocks) RLSBLK(cx.st, h);
    cx.temp_blocks.clear();
    for (int32_t l = 1; l <= MAX_LOOP_LEVELS; ++l) cx.loops[l].break_jumps.clear();
    if (cx.st.NUMINS - cx.entry_numins <= 1 || only_frame_words(cx.work, cx.st, cx.entry_numins))
        cx.st.NUMINS = std::min(cx.st.NUMINS, cx.entry_numins);
    cx.st.NAMESTART = 11;
}

}  // namespace

// ---- the model text ----

const char* model_text_address(WORKWORD* work, const PRXTYPE& st) {
    if (st.MODTEXTH == 0) return nullptr;
    return reinterpret_cast<const char*>(block_addr(work, st, st.MODTEXTH));
}

const char* model_text(const CompileContext& cx) { return model_text_address(cx.work, cx.st); }

int32_t model_text_end(WORKWORD* work, const PRXTYPE& st) {
    if (st.MODLINEH == 0 || st.MODLINES <= 0) return 0;
    int32_t next = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.MODLINEH), st.MODLINES + 1, next);
    return std::max(0, next - 1);
}

// Reads one symbol of the given token code; true when it was there.
bool read_token(CompileContext& cx, int16_t code, SymbolValue& value) {
    const int16_t list[1] = {code};
    int32_t ndxkod = 0, start = 0, s = 0;
    GETSYM(cx.work, cx.st, model_text(cx), cx.st.MODPTR, cx.txtend, KEYWORD_TABLE(), list, 1, ndxkod, value,
           TOK_END, start, 0, s);
    if (s >= 1) {
        cx.fail(SOURCE_READER_STATUS(s));
        return false;
    }
    if (ndxkod == 1) cx.errpos = start;
    return ndxkod == 1;
}

// ---- the table ----

int32_t PARSE_STATE_START(int32_t s) {
    return s >= 1 && s <= PARSE_STATE_COUNT + 1 ? PARSE_STATE_START_DATA[s] : 0;
}
int32_t PARSE_ENTRY_TOKEN(int32_t e) {
    return e >= 1 && e <= PARSE_ENTRY_COUNT ? PARSE_ENTRY_TOKEN_DATA[e] : 0;
}
int32_t PARSE_ENTRY_NEXT(int32_t e) {
    return e >= 1 && e <= PARSE_ENTRY_COUNT ? PARSE_ENTRY_NEXT_DATA[e] : 0;
}
const int16_t* PARSE_STATE_TOKENS(int32_t s, int32_t& count) {
    if (s < 1 || s > PARSE_STATE_COUNT) {
        count = 0;
        return nullptr;
    }
    count = PARSE_STATE_START_DATA[s + 1] - PARSE_STATE_START_DATA[s];
    return PARSE_ENTRY_TOKEN_DATA + PARSE_STATE_START_DATA[s];
}

// ---- helpers for the actions ----

void EMIT(CompileContext& cx, int32_t opcode) {
    APPEND_INSTRUCTION(cx.work, cx.st, opcode);
    cx.last_opcode = opcode;
}

void EMIT(CompileContext& cx, int32_t opcode, int32_t operand) {
    APPEND_INSTRUCTION(cx.work, cx.st, opcode, operand);
    cx.last_opcode = opcode;
}

void MARK_LINE(CompileContext& cx) {
    if (cx.st.LASTMARK >= cx.st.CURLINE) return;
    APPEND_LINEMARK(cx.work, cx.st, cx.st.CURLINE);
    cx.st.LASTMARK = cx.st.CURLINE;
}

int32_t OPERATOR_PRECEDENCE(const CompileContext& cx, int32_t t) {
    switch (t) {
        case TOK_UNARY_MINUS: return cx.unary_minus_precedence;
        case TOK_NOT: return 12;
        case TOK_POWER: return 10;
        case TOK_TIMES: case TOK_DIVIDE: return 8;
        case TOK_PLUS: case TOK_MINUS: return 6;
        case 10: case 11: case 12: case 13: case 14: case 15: return 4;  // #EQ# .. #GT#
        case 16: case 17: return 2;                                      // #AND# #OR#
        default: return 0;                                               // MAX=
    }
}

void RELEASE_PENDING_OPERATORS(CompileContext& cx) {
    while (!cx.opstack.empty() && cx.opstack.back().tag == SLOT_OPERATOR &&
           cx.opstack.back().value < FIRST_FRAME_TOKEN) {
        EMIT(cx, OPERATOR_OPCODE(cx.opstack.back().value));
        cx.opstack.pop_back();
    }
}

bool CHECK_STATEMENT_PARENTHESES(CompileContext& cx) {
    int32_t expected = 0;
    if (!cx.opstack.empty() && cx.opstack.back().tag == SLOT_OPERATOR &&
        cx.opstack.back().value == TOK_IFC && cx.open_ifc > 0)
        expected = cx.ifc[cx.open_ifc].paren_count;
    else if (cx.loop_levels > 0)
        expected = cx.loops[cx.loop_levels].paren_count;
    if (cx.paren_count == expected) return true;
    cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    return false;
}

char PEEK_SIGNIFICANT(CompileContext& cx) {
    int32_t p = cx.st.BUFFPTR;
    const int32_t line = cx.st.CURLINE;
    char c = ' ';
    GETKX2(cx.st, ' ', cx.st.SRCBUF, p, cx.st.SRCBUFLEN, 0, c);
    cx.st.CURLINE = line;
    return c;
}

void CLOSE_ROW(CompileContext& cx) {
    if (cx.free_text_output) {
        // The end of the written items, where the output statement's
        // evaluation stops.
        cx.free_text_output = false;
        return EMIT(cx, OP_ENDROW, ROW_KIND_OUTPUT);
    }
    if (statement_like(cx.last_opcode)) return;
    // Several targets need a call that takes them, and such a call ends the
    // statement.
    if (cx.in_calc && (cx.assignment_targets > 1 || cx.target_call_closed)) return cx.fail(CSTAT_SYNTAX);
    const int32_t kind = cx.row_kind;
    // A statement function must end the statement it began.
    if (kind == ROW_KIND_OUTPUT && !OUTPUT_STATEMENT_OPCODE(cx.last_opcode))
        return cx.fail(CSTAT_STATEMENT_FUNCTION_MISUSE);
    if (kind == ROW_KIND_EQUAL || kind == ROW_KIND_LESS || kind == ROW_KIND_GREATER) EMIT(cx, OP_SUB);
    if (kind != ROW_KIND_NONE) {
        EMIT(cx, OP_ENDROW, kind);
    } else if (!cx.in_calc && cx.st.COMPSECTION == COMPILE_SECTION_MODEL) {
        cx.fail(CSTAT_NO_RELATION);
    } else if (cx.in_calc && leaves_a_value(cx)) {
        // A value standing alone is no CALC statement: it would stay on the
        // value stack for the next statement.
        cx.fail(CSTAT_STATEMENT_FUNCTION_MISUSE);
    }
}

void STATEMENT_END(CompileContext& cx, bool at_end_keyword) {
    if (!at_end_keyword) {
        // The ';' after a TITLE text ends the call at once; in a CALC section
        // or procedure, whose body is one call, it ends the statement only.
        if (cx.prev_state == TITLE_TEXT_STATE && !cx.in_calc) {
            cx.done = true;
            return;
        }
        // ';' before ')': the statement stands last in the body of an
        // enclosing construct, whose ')' closes it.
        if (!in_data_or_init(cx.st) && PEEK_SIGNIFICANT(cx) == ')') return;
    }
    // A statement whose only token is this ';' (or END) is empty.
    const bool empty = cx.statement_tokens <= 1 || !cx.statement_begun;
    RELEASE_PENDING_OPERATORS(cx);
    if (!CHECK_STATEMENT_PARENTHESES(cx)) return;
    if (!empty) {
        CLOSE_ROW(cx);
        if (cx.done) return;
    }
    cx.row_kind = ROW_KIND_NONE;
    end_statement_bookkeeping(cx);
    if (cx.loop_header_open) return cx.fail(CSTAT_SYNTAX);
    if (at_end_keyword || cx.st.OUTWRITES > 0) return;
    if (cx.open_loops == 0 && !cx.in_calc) {
        if (empty) return;  // the next statement follows in the same call
        cx.status = (!cx.opstack.empty() || cx.open_ifc > 0) ? CSTAT_SYNTAX : 0;
        cx.done = true;
    }
}

// ---- the action table ----

void RUN_STATE_ACTION(CompileContext& cx) {
    const int32_t s = cx.istate;
    switch (s) {
        case 1:
            if (OUTPUT_PROGRAM_END_ACTION(cx)) return;  // the ';' of a write-program output item
            if (SETS_CONDITION_END_ACTION(cx)) return;  // the ';' after a set's membership condition
            return STATEMENT_END(cx, false);
        case 2: return UNARY_OPERATOR_ACTION(cx);
        case 3: return OPERAND_ACTION(cx);
        case 4: return BINARY_OPERATOR_ACTION(cx);
        case 5: return OBJECTIVE_ACTION(cx);
        case 6: return RELATION_ACTION(cx);
        case 7: return OPEN_PARENTHESIS_ACTION(cx);
        case 15: return end_action(cx);
        case 16: return SUBSCRIPT_OPEN_ACTION(cx);
        case 17: return ARGUMENT_SEPARATOR_ACTION(cx);
        case 18:
            if (CALC_CONSTRUCT_CLOSE_ACTION(cx)) return;  // ')' of @IFC( or @WHILE(
            return CLOSE_PARENTHESIS_ACTION(cx);
        case 14:
            if (CALC_CONDITION_END_ACTION(cx)) return;  // ':' of @IFC( or @WHILE(
            return SET_LOOP_ACTION(cx);
        case 8: case 9: case 10: case 11: case 12: case 13: case 19: case 20: case 24:
            return SET_LOOP_ACTION(cx);
        case 21: case 22: case 23: return ROW_NAME_ACTION(cx);
        case 59: case 80: case 81: case 82: case 83: case 84: case 118: case 153: case 154: case 155:
            return SPECIAL_FUNCTION_ACTION(cx);
        case 61: return WARN_OPEN_ACTION(cx);
        case 116: return STATEMENT_FUNCTION_ACTION(cx);
        case 140: return SPDISTTABLE_OPEN_ACTION(cx);
        case MODEL_START_STATE: return;  // no action
        case 127: case 128: case 129: return model_header_action(cx);
        // States that no entry leads to and that have no action.
        case 48: case 53: case 77: case 93: case 107: case 114: case 115: case 119: case 120:
        case 121:
            return cx.fail(CSTAT_INTERNAL);
        default:
            if (s < 1 || s > PARSE_STATE_COUNT) return cx.fail(CSTAT_INTERNAL);
            if (IS_SETS_STATE(cx)) return SETS_SECTION_ACTION(cx);
            if (IS_DATA_STATE(cx)) return DATA_SECTION_ACTION(cx);
            if (IS_CALC_STATE(s)) return CALC_SECTION_ACTION(cx);
            if (IS_OUTPUT_OP_STATE(s)) return OUTPUT_OP_ACTION(cx);
            return SECTION_ACTION(cx);
    }
}

// ---- the main routine ----

void COMPILE_STATEMENTS(WORKWORD* work, PRXTYPE& st, int32_t& istate, int32_t& errpos,
                        int32_t& section, int32_t& procno, int32_t& insubmodel,
                        int32_t outlinemode, int32_t& threadsafe, int32_t& status) {
    CompileContext cx(work, st, istate, errpos, section, procno, insubmodel, outlinemode, threadsafe,
                      status);
    threadsafe = 1;
    section = 0;
    status = 0;
    st.LASTMARK = 0;
    st.OUTWRITES = 0;
    st.NAMESTART = 11;
    st.NINDEX = 0;  // empty between units, also after a unit that failed inside a set loop
    if (istate == MODEL_START_STATE) st.COMPSECTION = COMPILE_SECTION_MODEL;
    cx.opstack.reserve(OPSTACK_LIMIT + 8);
    cx.unary_minus_precedence = st.UNARYM == 1 ? 12 : 7;
    cx.txtend = model_text_end(work, st);
    cx.entry_numins = st.NUMINS;

    while (!cx.done) {
        // Keep room for the longest action.
        int32_t s = 0;
        ILIST_ENSURE_ROOM(work, st, ILIST_COMPILER_HEADROOM, s);
        if (s != 0) {
            cx.fail(CSTAT_OUT_OF_MEMORY);
            break;
        }
        int32_t count = 0;
        const int16_t* list = PARSE_STATE_TOKENS(istate, count);
        if (!list) {
            cx.fail(CSTAT_INTERNAL);
            break;
        }
        const int32_t data_context =
            (istate == 28 || istate == 30 || istate == 32 || istate == 85) ? DATA_CONTEXT_FLAG(cx) : 0;

        const int32_t modptr_before = st.MODPTR;
        int32_t ndxkod = 0;
        GETSYM(work, st, model_text_address(work, st), st.MODPTR, cx.txtend, KEYWORD_TABLE(), list,
               count, ndxkod, cx.symbol, TOK_END, errpos, data_context, s);
        if (st.TRACELV >= 4) {
            FmtLine line;
            line.text(" BACK FROM GETSYM: SYM INDEX, VAL8, KWRK200B, NERR=")
                .I(ndxkod, 6)
                .G(cx.symbol.real_value, 16, 8)
                .X(1)
                .text(std::string_view(cx.symbol.name, 8))
                .I(s, 6);
            trace(st, line.str());
        }
        if (s >= 1) {
            st.MODPTR = modptr_before;
            cx.fail(SOURCE_READER_STATUS(s));
            break;
        }
        if (ndxkod <= 0) {
            cx.fail(PEEK_SIGNIFICANT(cx) == ' ' && cx.paren_count > 0 ? CSTAT_MISSING_RIGHT_PAREN
                                                                      : CSTAT_SYNTAX);
            break;
        }

        const int32_t entry = PARSE_STATE_START(istate) + ndxkod - 1;
        cx.token = PARSE_ENTRY_TOKEN(entry);
        if (!cx.first_step) MARK_LINE(cx);
        if (cx.token >= FIRST_CHECKED_TOKEN && TOKEN_MODELOK(cx.token) == 0 &&
            model_section_check_applies(cx)) {
            cx.fail(CSTAT_NOT_IN_MODEL_SECTION);
            break;
        }
        if (threadsafe == 1) threadsafe = TOKEN_THREADSAFE(cx.token);
        if ((cx.token == TOK_R || cx.token == TOK_RCMD) && !(st.IFACECODE >= 11 && st.IFACECODE <= 14)) {
            cx.fail(CSTAT_NOT_SUPPORTED);
            break;
        }
        cx.prev_state = istate;
        istate = PARSE_ENTRY_NEXT(entry);
        if (st.TRACELV >= 4) {
            FmtLine line;
            line.text(" NEW STATE:").I(istate, 6);
            trace(st, line.str());
        }

        begin_statement(cx);
        ++cx.statement_tokens;
        cx.first_step = false;
        RUN_STATE_ACTION(cx);
        if (cx.done) break;
        if (static_cast<int32_t>(cx.opstack.size()) > OPSTACK_LIMIT) {
            cx.fail(CSTAT_OPSTACK_FULL);
            break;
        }
    }
    end_of_call(cx);
}

// ---- CALC run failures ----

int32_t CALC_RUN_STATUS_MESSAGE(int32_t code) {
    if (code < 0 || code > 149) return kCalcRunStatusDefault;
    return kCalcRunStatusMessages[code];
}

int32_t CALC_RUN_STATUS_FOR_MESSAGE(int32_t message) {
    for (int32_t code = 1; code < 150; ++code)
        if (kCalcRunStatusMessages[code] == message) return code;
    return 0;
}

void REPORT_COMPILE_ERROR(WORKWORD* work, PRXTYPE& st, int32_t code) {
    st.SHOWERRLIN = 1;
    ERRMSH(work, st, CALC_RUN_STATUS_MESSAGE(code));
    st.SHOWERRLIN = 0;
}
