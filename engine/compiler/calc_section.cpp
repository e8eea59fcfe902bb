// CALC sections, procedures and submodels: the section keywords and their
// ends, the control flow of CALC code (@IFC( / @ELSE, @WHILE(, @BREAK), the
// commands that solve or generate submodels (@SOLVE( and its kin), the
// scenario calls (@SMPI( @SMPS( @GENSCENE(), output statements
// ("@TEXT(..) = objects;"), @NULLSET(, TITLE and @POSD(.
//
// A CALC section or a procedure body is compiled in one call: the whole body
// up to its end keyword is one unit, which the driver runs at once (CALC) or
// moves to the procedure store (PROCEDURE). The @IFC( and loop records live in
// the call's context.
//
// Control flow compiles to conditional and plain jumps whose operands hold
// the target position minus the operand's own position:
//   @IFC( c : T @ELSE F )   BEGCND c ENDCND IFGOTO ->F  T  GOTO ->end  F
//   @WHILE( c : B )         BEGCND c ENDCND IFGOTO ->end  B  GOTO ->BEGCND
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/compiler/compile_support.h"
#include "engine/compiler/expression_actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/model_title.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/set_storage.h"

namespace {

// Operator-stack tag of the submodel numbers of a command list (never an
// operator, never a frame) and of the slot below them that holds the
// position of the list's count word.
constexpr int32_t SLOT_SUBMODEL_LIST = 7;

// ---- small helpers ----

// Makes int block h hold at least n words (new words 0); false after
// failing with the memory status.
bool ensure_int_block(CompileContext& cx, BLOCK_HANDLE& h, int32_t n) {
    if (n < 1) n = 1;
    int32_t have = 0;
    if (h != 0) have = cx.st.BLKSIZE[h];
    if (h != 0 && have >= n) return true;
    int32_t count = n, s = 0;
    SETBLK(BLKINT, count, cx.work, cx.st, h, s);
    if (s != 0 || count < n) {
        cx.fail(CSTAT_OUT_OF_MEMORY);
        return false;
    }
    for (int32_t i = have + 1; i <= n; ++i) put_int_word(cx, h, i, 0);
    return true;
}

bool in_data_or_init(const PRXTYPE& st) {
    return st.COMPSECTION == COMPILE_SECTION_DATA || st.COMPSECTION == COMPILE_SECTION_INIT;
}

// The position (0-based) of the innermost frame's upper slot, -1 for none.
int32_t innermost_frame(const CompileContext& cx) {
    for (int32_t i = static_cast<int32_t>(cx.opstack.size()) - 1; i >= 1; --i) {
        const OpSlot& s = cx.opstack[static_cast<size_t>(i)];
        if ((s.tag == SLOT_OPERATOR && s.value >= FIRST_FRAME_TOKEN) || s.tag == SLOT_SET ||
            s.tag == SLOT_ATTRIBUTE || s.tag == SLOT_ROW_NAME || s.tag == SLOT_PROCEDURE)
            return i;
    }
    return -1;
}

// The token of the innermost frame (0 when it is none or a subscript).
int32_t innermost_frame_token(const CompileContext& cx) {
    const int32_t i = innermost_frame(cx);
    if (i < 0) return 0;
    const OpSlot& s = cx.opstack[static_cast<size_t>(i)];
    return s.tag == SLOT_OPERATOR ? s.value : 0;
}

// True when pending operators are the only thing above the innermost frame
// (the frame is "directly" open).
bool frame_on_top(const CompileContext& cx, int32_t token) {
    const int32_t i = innermost_frame(cx);
    if (i < 0 || cx.opstack[static_cast<size_t>(i)].value != token) return false;
    for (size_t k = static_cast<size_t>(i) + 1; k < cx.opstack.size(); ++k)
        if (cx.opstack[k].tag != SLOT_OPERATOR) return false;
    return true;
}

void recompute_header_open(CompileContext& cx) {
    cx.loop_header_open = false;
    for (int32_t l = 1; l <= cx.loop_levels; ++l)
        if (!cx.loops[l].body_started) cx.loop_header_open = true;
}

// The statement frame (BEGROW) that the machine gave the token of this very
// step is dropped: the token is no statement of its own.
void drop_own_frame(CompileContext& cx) {
    if (cx.statement_begun && cx.statement_tokens == 1 && cx.st.NUMINS > cx.entry_numins &&
        GET_ILIST_WORD(cx.work, cx.st, cx.st.NUMINS) == OP_BEGROW)
        --cx.st.NUMINS;
    cx.statement_begun = false;
    cx.statement_tokens = 0;
    cx.construct_flag = false;
}

// The statement bookkeeping after a construct that ends a statement itself.
void statement_done(CompileContext& cx) {
    cx.row_kind = ROW_KIND_NONE;
    cx.statement_begun = false;
    cx.construct_flag = false;
    cx.statement_tokens = 0;
}

// The last statement of a construct's body, left open by its ';' because
// the construct's ')' follows (or written without a ';'), is closed here.
void close_body_statement(CompileContext& cx) {
    RELEASE_PENDING_OPERATORS(cx);
    if (cx.statement_begun && cx.statement_tokens >= 1) {
        CLOSE_ROW(cx);
        if (cx.done) return;
    }
    statement_done(cx);
}

// The conditions every section heading and end keyword shares: no open
// parenthesis (12), no open construct or pending operator (11).
bool nothing_open(CompileContext& cx) {
    if (cx.paren_count != 0 || cx.loop_levels > 0 || cx.open_loops > 0) {
        cx.fail(CSTAT_MISSING_RIGHT_PAREN);
        return false;
    }
    if (!cx.opstack.empty() || cx.open_ifc > 0) {
        cx.fail(CSTAT_SYNTAX);
        return false;
    }
    return true;
}

// ---- CALC: and ENDCALC ----

// State 99: CALC: (or CALC, an optional section name and ':').
void calc_begin(CompileContext& cx) {
    if (cx.in_calc) return cx.fail(CSTAT_NESTED_CALC);
    if (cx.token == TOK_CALC_BLANK) {
        if (cx.outlinemode < 1) return cx.fail(CSTAT_SYNTAX);
        SymbolValue value;
        if (PEEK_SIGNIFICANT(cx) != ':') {
            if (!read_token(cx, TOK_NAME, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
        }
        if (!read_token(cx, TOK_COLON, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
    }
    if (cx.paren_count != 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    if (!cx.opstack.empty() || cx.open_ifc > 0 || cx.loop_levels > 0 || cx.insubmodel != 0 ||
        in_data_or_init(cx.st))
        return cx.fail(CSTAT_SYNTAX);
    cx.section = 1;
    cx.procno = 0;
    cx.in_calc = true;
    statement_done(cx);
    // The first statement begins like every other one (the table's own list
    // after CALC: lacks the values and SUBMODEL, so they gave other messages
    // there than further down the section).
    cx.istate = STATEMENT_START_STATE;
}

// The checks of ENDCALC and ENDPROCEDURE.
bool body_may_end(CompileContext& cx) {
    if (cx.open_ifc > 0) {
        cx.fail(CSTAT_OPEN_IFC);
        return false;
    }
    return nothing_open(cx);
}

// State 100: ENDCALC. It ends a CALC section only: a procedure body ends
// with ENDPROCEDURE, whose ENDPROC returns to the caller (a procedure that
// ended without it would end the whole run at its last word).
void calc_end(CompileContext& cx) {
    drop_own_frame(cx);
    if (!cx.in_calc || cx.procno != 0) return cx.fail(CSTAT_SYNTAX);
    if (!body_may_end(cx)) return;
    cx.section = 1;
    cx.in_calc = false;
    cx.status = 0;
    cx.done = true;
}

// ---- @IFC( @ELSE ----

// State 125: @IFC(.
void ifc_open(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(CSTAT_WHILE_OUTSIDE_CALC);
    if (cx.ifc_condition_open) return cx.fail(CSTAT_BAD_IFC);
    if (cx.open_ifc >= MAX_IFC_RECORDS) {
        cx.st.ERRIA2 = MAX_IFC_RECORDS;
        return cx.fail(CSTAT_IFC_TOO_DEEP);
    }
    cx.opstack.push_back({ANY_ARGUMENTS, SLOT_OPERATOR});
    cx.opstack.push_back({TOK_IFC, SLOT_OPERATOR});
    ++cx.paren_count;
    EMIT(cx, OP_BEGCND);
    IfcRecord& r = cx.ifc[++cx.open_ifc];
    r = IfcRecord{};
    r.phase = 1;
    r.paren_count = cx.paren_count;
    cx.ifc_condition_open = true;
    cx.istate = 2;  // the condition
}

// ':' of @IFC(: the true branch follows.
void ifc_condition_end(CompileContext& cx) {
    IfcRecord& r = cx.ifc[cx.open_ifc];
    RELEASE_PENDING_OPERATORS(cx);
    if (cx.paren_count != r.paren_count) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    EMIT(cx, OP_ENDCND);
    r.pending_jump = APPEND_FORWARD_JUMP(cx.work, cx.st, OP_IFGOTO, -1);
    cx.last_opcode = OP_IFGOTO;
    r.phase = 2;
    cx.ifc_condition_open = false;
    statement_done(cx);
}

// State 106: @ELSE.
void ifc_else(CompileContext& cx) {
    if (cx.open_ifc == 0 || !frame_on_top(cx, TOK_IFC) || cx.ifc[cx.open_ifc].phase != 2)
        return cx.fail(CSTAT_BAD_IFC);
    IfcRecord& r = cx.ifc[cx.open_ifc];
    if (cx.paren_count != r.paren_count) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    if (cx.prev_state == 18 && cx.st.OUTWRITES >= 1) --cx.st.OUTWRITES;
    close_body_statement(cx);
    if (cx.done) return;
    r.phase = 3;
    const int32_t jump = APPEND_FORWARD_JUMP(cx.work, cx.st, OP_GOTO, -1);
    cx.last_opcode = OP_GOTO;
    PATCH_JUMP(cx.work, cx.st, r.pending_jump, cx.st.NUMINS + 1);
    r.pending_jump = jump;
}

// ')' of @IFC(.
void ifc_close(CompileContext& cx) {
    IfcRecord& r = cx.ifc[cx.open_ifc];
    if (r.phase == 1) return cx.fail(CSTAT_SYNTAX);
    close_body_statement(cx);
    if (cx.done) return;
    --cx.paren_count;
    cx.opstack.resize(cx.opstack.size() - 2);
    PATCH_JUMP(cx.work, cx.st, r.pending_jump, cx.st.NUMINS + 1);
    r = IfcRecord{};
    --cx.open_ifc;
    // The construct is a statement of its own; the ';' after it ends it.
    cx.statement_begun = true;
    cx.statement_tokens = 2;
    cx.construct_end = cx.st.NUMINS;
}

// ---- @WHILE( @BREAK ----

// State 113: @WHILE(.
void while_open(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(CSTAT_WHILE_OUTSIDE_CALC);
    if (cx.loop_levels >= MAX_LOOP_LEVELS) return cx.fail(CSTAT_SET_STACK_FULL);
    const int32_t start = cx.st.NUMINS + 1;
    EMIT(cx, OP_BEGCND);
    cx.opstack.push_back({ANY_ARGUMENTS, SLOT_OPERATOR});
    cx.opstack.push_back({TOK_WHILE, SLOT_OPERATOR});
    ++cx.paren_count;
    LoopLevel& level = cx.loops[++cx.loop_levels];
    level = LoopLevel{};
    level.token = TOK_WHILE;
    level.paren_count = cx.paren_count;
    level.getnext_position = -start;  // negated while the condition is open
    level.first_index = cx.st.NINDEX + 1;
    ++cx.open_loops;
    recompute_header_open(cx);
    cx.istate = 2;  // the condition
}

// ':' of @WHILE(: the body follows.
void while_condition_end(CompileContext& cx) {
    LoopLevel& level = cx.loops[cx.loop_levels];
    RELEASE_PENDING_OPERATORS(cx);
    if (cx.paren_count != level.paren_count) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    EMIT(cx, OP_ENDCND);
    level.condition_exit = APPEND_FORWARD_JUMP(cx.work, cx.st, OP_IFGOTO, -1);
    cx.last_opcode = OP_IFGOTO;
    level.getnext_position = -level.getnext_position;
    level.body_started = true;
    recompute_header_open(cx);
    statement_done(cx);
}

// ')' of @WHILE(.
void while_close(CompileContext& cx) {
    LoopLevel& level = cx.loops[cx.loop_levels];
    if (level.getnext_position < 0) return cx.fail(CSTAT_OPEN_CONDITION);
    close_body_statement(cx);
    if (cx.done) return;
    APPEND_JUMP(cx.work, cx.st, OP_GOTO, level.getnext_position);
    cx.last_opcode = OP_GOTO;
    const int32_t exit = cx.st.NUMINS + 1;
    PATCH_JUMP(cx.work, cx.st, level.condition_exit, exit);
    for (int32_t q : level.break_jumps) PATCH_JUMP(cx.work, cx.st, q, exit);
    cx.st.NINDEX = level.first_index - 1;
    level = LoopLevel{};
    --cx.loop_levels;
    --cx.open_loops;
    recompute_header_open(cx);
    --cx.paren_count;
    cx.opstack.resize(cx.opstack.size() - 2);
    cx.statement_begun = true;
    cx.statement_tokens = 2;
    cx.construct_end = cx.st.NUMINS;
}

// State 122: @BREAK, also written @BREAK() as the messages spell it. The
// jump goes to the exit of the innermost loop, which patches it when it
// closes (a set loop other than @FOR( refuses it then).
void break_statement(CompileContext& cx) {
    if (!cx.in_calc || cx.loop_levels == 0) return cx.fail(CSTAT_BREAK_PLACE);
    if (cx.token == TOK_BREAK_CALL) {
        SymbolValue value;
        if (!read_token(cx, TOK_RPAREN, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
    }
    const int32_t q = APPEND_FORWARD_JUMP(cx.work, cx.st, OP_GOTO, -1);
    cx.last_opcode = OP_GOTO;
    cx.loops[cx.loop_levels].break_jumps.push_back(q);
}

// ---- assignment targets ----

// The statement's own level: nothing open but an enclosing @FOR(, @IFC(
// (also after its @ELSE) or @WHILE( whose body holds the statement.
bool at_statement_level(const CompileContext& cx) {
    if (cx.opstack.empty()) return true;
    const OpSlot& top = cx.opstack.back();
    return top.tag == SLOT_OPERATOR && (top.value == TOK_FOR || top.value == TOK_IFC || top.value == TOK_WHILE);
}

// The calls that take the statement's targets (link inputs, matrix and
// date calls, samples, rank lists): a whole attribute before their '='
// is a target.
constexpr int16_t kTargetCalls[] = {TOK_OLE,      TOK_ODBC,    TOK_TEXT_LINK, TOK_READLN,   TOK_READRM,
                                    TOK_INPUT,    TOK_R,       TOK_POINTER,   TOK_QRAND,    TOK_STM2YMDHMS,
                                    TOK_STM2YMD,  TOK_EIGEN,   TOK_CHOLESKY,  TOK_INVERSE,  TOK_TRANSPOSE,
                                    TOK_REGRESS,  TOK_MTXMUL,  TOK_QRFACTOR,  TOK_RANK,     TOK_SORT};

bool is_link_input(int32_t t) { return t == TOK_OLE || t == TOK_ODBC || t == TOK_R || t == TOK_POINTER; }

// The most targets a call takes; 0 when it has no limit.
int32_t target_limit(int32_t t) {
    switch (t) {
        case TOK_STM2YMDHMS: case TOK_STM2YMD: case TOK_REGRESS: return 7;
        case TOK_EIGEN: return 5;
        case TOK_CHOLESKY: case TOK_INVERSE: case TOK_DETERMINANT: return 2;
        case TOK_TRANSPOSE: return 1;
        case TOK_QRFACTOR: return 3;
        default: return 0;
    }
}

void count_target(CompileContext& cx, int32_t kind, int32_t object) {
    ++cx.assignment_targets;
    cx.target_kind = kind;
    cx.target_object = object;
    cx.target_tokens = cx.statement_tokens;
}

// An omitted target or argument stands for the default.
void push_default(CompileContext& cx) { EMIT(cx, OP_PUSHDEFARG); }

// State 141: ',' at a statement start or right after ',' (or after the '('
// of a statement function): an omitted target of a CALC assignment, or an
// omitted argument of a call.
void empty_entry(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(CSTAT_SYNTAX);
    cx.istate = 17;
    if (cx.row_kind == ROW_KIND_NONE && (cx.statement_tokens == 1 || cx.after_target_comma) &&
        at_statement_level(cx)) {
        push_default(cx);
        count_target(cx, 0, 0);
        cx.after_target_comma = true;
        return;
    }
    push_default(cx);
    ARGUMENT_SEPARATOR_ACTION(cx);
}

// State 142: ')' right after ',': the call's last argument is omitted.
void empty_last_argument(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(CSTAT_SYNTAX);
    push_default(cx);
    cx.istate = 18;
    if (CALC_CONSTRUCT_CLOSE_ACTION(cx)) return;
    CLOSE_PARENTHESIS_ACTION(cx);
}

// State 152: '=' right after a target's ',': the last target is omitted.
void empty_last_target(CompileContext& cx) {
    if (!cx.in_calc || !cx.after_target_comma) return cx.fail(CSTAT_SYNTAX);
    push_default(cx);
    count_target(cx, 0, 0);
    cx.after_target_comma = false;
    cx.istate = 6;
    RELATION_ACTION(cx);
}

// ---- calls on the right of a CALC assignment ----

// States 134 and 151: a link input, a matrix or date call, or @QRAND( right
// after the '=' of an assignment. Its ')' writes the words that follow the
// opcode (CALC_INPUT_CALL_CLOSE).
void input_call_open(CompileContext& cx) {
    const int32_t t = cx.token;
    const bool link = is_link_input(t);
    if (!cx.in_calc) return cx.fail(link ? compile_status(ERR_I_O_OPERATIONS_APPEAR) : CSTAT_SYNTAX);
    const int32_t iface = cx.st.IFACECODE;
    if (t == TOK_OLE && (iface < 11 || iface > 14)) return cx.fail(CSTAT_NO_OLE);
    if (t == TOK_ODBC && (iface < 11 || iface > 14)) return cx.fail(CSTAT_NO_ODBC);
    if (cx.prev_state != 6 || cx.assignment_targets == 0)
        return cx.fail(link ? compile_status(ERR_INVALID_SYNTAX_CALC_SECTION) : CSTAT_SYNTAX);
    const int32_t limit = target_limit(t);
    if (limit > 0 && cx.assignment_targets > limit) return cx.fail(CSTAT_SYNTAX);
    if (link) ++cx.st.NEXTREFS;
    cx.opstack.push_back({TOKEN_ARGS(t), SLOT_OPERATOR});
    cx.opstack.push_back({t, SLOT_OPERATOR});
    ++cx.paren_count;
    cx.istate = 7;  // the arguments, as after any function's '('
    // A first argument left empty: an empty workbook name for @OLE(, the
    // default for the text inputs (counted as an argument).
    const char next = PEEK_SIGNIFICANT(cx);
    if (t == TOK_OLE && next == ',') {
        APPEND_PUSH_STR(cx.work, cx.st, "", 0);
        cx.last_opcode = OP_PUSH_STR;
        cx.istate = 3;
    } else if ((t == TOK_TEXT_LINK || t == TOK_READLN || t == TOK_READRM) && (next == ',' || next == ')')) {
        push_default(cx);
        cx.istate = 3;
    }
}

// ---- @RANK( @SORT( ----

// Operator-stack tags of a rank list: the list's head (its token), one
// key (two slots: the object, then its kind code), and a '-' waiting for
// its key.
constexpr int32_t SLOT_RANK_HEAD = 8;
constexpr int32_t SLOT_RANK_KEY = 9;
constexpr int32_t SLOT_RANK_MINUS = 10;

bool fail_rank(CompileContext& cx) {
    cx.fail(compile_status(ERR_INCORRECT_USAGE_RANK_SORT));
    return false;
}

// The slot of the list's head (0-based), -1 when none is open.
int32_t rank_head(const CompileContext& cx) {
    for (int32_t i = static_cast<int32_t>(cx.opstack.size()) - 1; i >= 0; --i)
        if (cx.opstack[static_cast<size_t>(i)].tag == SLOT_RANK_HEAD) return i;
    return -1;
}

// State 130: @RANK( or @SORT(, the right side of an assignment with one
// whole attribute as its target.
void rank_open(CompileContext& cx) {
    if (!cx.in_calc || cx.prev_state != 6 || cx.assignment_targets != 1 || cx.target_kind != NAME_ATTRIBUTE)
        return void(fail_rank(cx));
    // No key at all.
    if (PEEK_SIGNIFICANT(cx) == ')') return void(fail_rank(cx));
    cx.opstack.push_back({cx.token, SLOT_RANK_HEAD});
    ++cx.paren_count;
}

// State 150: '-' before a key: descending.
void rank_minus(CompileContext& cx) { cx.opstack.push_back({1, SLOT_RANK_MINUS}); }

// State 131: a key: an attribute of the target's set, or that set itself as
// the only key.
void rank_key(CompileContext& cx) {
    const int32_t head = rank_head(cx);
    if (head < 0) return void(fail_rank(cx));
    int32_t sign = 1;
    if (cx.opstack.back().tag == SLOT_RANK_MINUS) {
        sign = -1;
        cx.opstack.pop_back();
    }
    const size_t keys = (cx.opstack.size() - static_cast<size_t>(head) - 1) / 2;
    // A set key must stand alone.
    if (keys >= 1 && std::abs(cx.opstack.back().value) == RANK_KIND_SET) return void(fail_rank(cx));
    int32_t kind = 0, object = 0;
    FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, object);
    const int32_t target_set = int_word(cx, cx.st.ATTRSETH, cx.target_object);
    int32_t code = 0;
    if (kind == NAME_ATTRIBUTE) {
        if (int_word(cx, cx.st.ATTRSETH, object) != target_set)
            return cx.fail(compile_status(ERR_ALL_MODEL_OBJECTS_MUST));
        code = RANK_KIND_ATTRIBUTE;
    } else if (kind == NAME_SET && object == target_set && keys == 0) {
        code = RANK_KIND_SET;
    } else {
        return void(fail_rank(cx));
    }
    cx.opstack.push_back({object, SLOT_RANK_KEY});
    cx.opstack.push_back({sign * code, SLOT_RANK_KEY});
}

// State 132: ',' between keys; a set key takes no other.
void rank_comma(CompileContext& cx) {
    if (!cx.opstack.empty() && std::abs(cx.opstack.back().value) == RANK_KIND_SET &&
        cx.opstack.back().tag == SLOT_RANK_KEY)
        fail_rank(cx);
}

// State 133: ')' writes RANK or SORT, the key count and the keys.
void rank_close(CompileContext& cx) {
    const int32_t head = rank_head(cx);
    if (head < 0) return void(fail_rank(cx));
    const size_t first = static_cast<size_t>(head) + 1;
    const int32_t n = static_cast<int32_t>((cx.opstack.size() - first) / 2);
    if (n == 0) return void(fail_rank(cx));
    const int32_t opcode = cx.opstack[static_cast<size_t>(head)].value == TOK_RANK ? OP_RANK : OP_SORT;
    EMIT(cx, opcode, n);
    for (size_t i = first; i < cx.opstack.size(); ++i) APPEND_ILIST_WORD(cx.work, cx.st, cx.opstack[i].value);
    cx.opstack.resize(static_cast<size_t>(head));
    --cx.paren_count;
}

// ---- member ranges: "S = 1..N;" and "S = A .. B;" ----

bool range_target_ok(const CompileContext& cx) {
    return cx.in_calc && cx.assignment_targets == 1 && cx.target_kind == NAME_SET;
}

// State 161: '1..' right after the '=': the second end may begin with a digit.
void numbered_range_start(CompileContext& cx) {
    if (!range_target_ok(cx) || cx.prev_state != 6) return cx.fail(CSTAT_SYNTAX);
    cx.range_first = "1";
    cx.st.NAMESTART = 1;
}

// State 165: '..' after the first end, which the operand kept.
void member_range_start(CompileContext& cx) {
    if (!range_target_ok(cx) || cx.range_first.empty()) return cx.fail(CSTAT_SYNTAX);
}

// States 162 and 164: the last end.
void range_last(CompileContext& cx) {
    cx.range_last.assign(cx.symbol.name, static_cast<size_t>(std::max(cx.symbol.name_length, 0)));
    cx.st.NAMESTART = 11;
}

// State 163: the ';' ends the statement: ITERATESET, the set and both ends.
void range_end(CompileContext& cx) {
    if (cx.range_first.empty() || cx.range_last.empty()) return cx.fail(CSTAT_SYNTAX);
    EMIT(cx, OP_ITERATESET, cx.target_object);
    APPEND_ILIST_TEXT(cx.work, cx.st, cx.range_first.data(), static_cast<int32_t>(cx.range_first.size()));
    APPEND_ILIST_TEXT(cx.work, cx.st, cx.range_last.data(), static_cast<int32_t>(cx.range_last.size()));
    cx.last_opcode = OP_ITERATESET;
    statement_done(cx);
    cx.istate = STATEMENT_START_STATE;
}

// ---- @SOLVE( and the other submodel commands ----

int32_t command_opcode(int32_t token) {
    switch (token) {
        case TOK_SOLVE: return OP_SOLVE;
        case TOK_DEBUG: return OP_DEBUG;
        case TOK_GEN: return OP_GEN;
        case TOK_PIC: return OP_PICTURE;
        case TOK_GENXDET: return OP_GENXDE;
        case TOK_GENDUAL: return OP_GENDUAL;
        case TOK_STATS: return OP_STATS;
        default: return 0;
    }
}

// State 105: the command; its count word is written at the close.
void command_open(CompileContext& cx) {
    const int32_t opcode = command_opcode(cx.token);
    if (opcode == 0) return cx.fail(CSTAT_INTERNAL);
    if (!cx.in_calc) return cx.fail(CSTAT_COMMAND_OUTSIDE_CALC);
    EMIT(cx, opcode, 0);
    cx.opstack.push_back({cx.st.NUMINS, SLOT_SUBMODEL_LIST});
}

// State 108: a submodel of the list.
void command_submodel(CompileContext& cx) {
    int32_t kind = 0, k = 0;
    FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, k);
    if (kind != NAME_SUBMODEL) return cx.fail(CSTAT_NO_SUBMODEL);
    cx.opstack.push_back({k, SLOT_SUBMODEL_LIST});
}

// State 109: ')' or ');' ends the list and the statement.
void command_close(CompileContext& cx) {
    size_t base = cx.opstack.size();
    while (base > 0 && cx.opstack[base - 1].tag == SLOT_SUBMODEL_LIST) --base;
    if (base == cx.opstack.size()) return cx.fail(CSTAT_INTERNAL);
    const int32_t count_position = cx.opstack[base].value;
    const int32_t n = static_cast<int32_t>(cx.opstack.size() - base) - 1;
    PUT_ILIST_WORD(cx.work, cx.st, count_position, n);
    for (size_t i = base + 1; i < cx.opstack.size(); ++i) APPEND_ILIST_WORD(cx.work, cx.st, cx.opstack[i].value);
    cx.opstack.resize(base);
    // Generating and picturing write output: their statement ends as an
    // output statement.
    const int32_t opcode = GET_ILIST_WORD(cx.work, cx.st, count_position - 1);
    if (opcode == OP_GEN || opcode == OP_PICTURE) EMIT(cx, OP_ENDROW, ROW_KIND_OUTPUT);
    if (cx.token == TOK_RPAREN && PEEK_SIGNIFICANT(cx) == ';') {
        SymbolValue value;
        if (!read_token(cx, TOK_SEMICOLON, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
    }
    statement_done(cx);
    cx.istate = STATEMENT_START_STATE;
}

// ---- @SMPI( @SMPS( @GENSCENE( ----

// State 117 (@SMPI( @SMPS() and 139 (@GENSCENE(): a call whose arguments
// are compiled as expressions; its ')' writes the opcode and the count.
void scenario_call_open(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(CSTAT_COMMAND_OUTSIDE_CALC);
    if (cx.token != TOK_GENSCENE) {
        if (cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_SYNTAX);
        cx.row_kind = ROW_KIND_OUTPUT;
    }
    cx.opstack.push_back({ANY_ARGUMENTS, SLOT_OPERATOR});
    cx.opstack.push_back({cx.token, SLOT_OPERATOR});
    ++cx.paren_count;
    cx.istate = 7;  // the arguments, as after any function's '('
}

void scenario_call_close(CompileContext& cx, int32_t t) {
    RELEASE_PENDING_OPERATORS(cx);
    const size_t n = cx.opstack.size();
    // The ')' right after the call's '(' (read with the list of state 7).
    const bool empty = cx.prev_state == 7;
    const int32_t given = empty ? 0 : -cx.opstack[n - 2].value;
    if (t == TOK_GENSCENE && cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_TOO_MANY_RELATIONS);
    if (given < 1) return cx.fail(CSTAT_SYNTAX);
    cx.opstack.resize(n - 2);
    --cx.paren_count;
    // @SMPI( and @SMPS( count all their arguments, @GENSCENE( the submodels
    // after its scenario number.
    if (t == TOK_GENSCENE) return EMIT(cx, OP_GENSCEN, given - 1);
    EMIT(cx, t == TOK_SMPI ? OP_SMPI : OP_SMPS, given);
}

// ---- output statements in CALC ----

int32_t link_opcode(int32_t t) {
    switch (t) {
        case TOK_OLE: return OP_OLE;
        case TOK_ODBC: return OP_ODBC;
        case TOK_TEXT_LINK: return OP_TEXT;
        case TOK_POINTER: return OP_POINTER;
        case TOK_R: return OP_R;
        default: return 0;
    }
}

// State 135: a link at a statement start: "link(arguments) = objects;".
// The arguments are compiled as expressions; the ')' writes the link.
void output_statement_open(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(compile_status(ERR_I_O_OPERATIONS_APPEAR));
    const int32_t iface = cx.st.IFACECODE;
    if (cx.token == TOK_OLE && (iface < 11 || iface > 14)) return cx.fail(CSTAT_NO_OLE);
    if (cx.token == TOK_ODBC && (iface < 11 || iface > 14)) return cx.fail(CSTAT_NO_ODBC);
    if (link_opcode(cx.token) == 0) return cx.fail(CSTAT_INTERNAL);
    cx.opstack.push_back({ANY_ARGUMENTS, SLOT_OPERATOR});
    cx.opstack.push_back({cx.token, SLOT_OPERATOR});
    ++cx.paren_count;
    ++cx.link_calls_open;
    cx.istate = 7;
}

// Reads one symbol of the list; its position in the list (0 when none).
int32_t read_one_of(CompileContext& cx, const std::vector<int16_t>& list, SymbolValue& value) {
    int32_t ndxkod = 0, start = 0, s = 0;
    GETSYM(cx.work, cx.st, model_text(cx), cx.st.MODPTR, cx.txtend, KEYWORD_TABLE(), list.data(),
           static_cast<int32_t>(list.size()), ndxkod, value, TOK_END, start, 0, s);
    if (s >= 1) {
        cx.fail(SOURCE_READER_STATUS(s));
        return 0;
    }
    if (ndxkod >= 1) cx.errpos = start;
    return ndxkod;
}

// True when the next word of the source is @WRITE or @WRITEFOR.
bool write_call_follows(CompileContext& cx) {
    int32_t p = cx.st.BUFFPTR;
    const int32_t line = cx.st.CURLINE;
    static constexpr char kWord[] = "@WRITE";
    bool match = true;
    for (int32_t k = 0; k < 6 && match; ++k) {
        char c = ' ';
        GETKX2(cx.st, ' ', cx.st.SRCBUF, p, cx.st.SRCBUFLEN, 0, c);
        match = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == kWord[k];
    }
    cx.st.CURLINE = line;
    return match;
}

// ')' of the link: the link words, then '=' and the object list, which the
// action reads itself up to the statement's ';'.
void output_statement_close(CompileContext& cx, int32_t t) {
    RELEASE_PENDING_OPERATORS(cx);
    const size_t top = cx.opstack.size();
    const int32_t given = cx.prev_state == 7 ? 0 : -cx.opstack[top - 2].value;
    cx.opstack.resize(top - 2);
    --cx.paren_count;
    --cx.link_calls_open;
    APPEND_INSTRUCTION(cx.work, cx.st, link_opcode(t), 1, given);
    cx.last_opcode = link_opcode(t);
    SymbolValue value;
    if (!read_token(cx, TOK_EQ, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
    APPEND_ILIST_WORD(cx.work, cx.st, 0);
    if (t == TOK_TEXT_LINK && write_call_follows(cx)) {
        // "@TEXT(...) = @WRITE(...);": no objects; the @WRITE statement that
        // follows gives the texts and numbers to write.
        statement_done(cx);
        cx.free_text_output = true;
        cx.istate = STATEMENT_START_STATE;
        return;
    }
    const int32_t count_position = cx.st.NUMINS;
    const std::vector<int16_t> list = {TOK_NAME,   TOK_QUOTED, TOK_DUAL,  TOK_RANGEU, TOK_RANGED,
                                       TOK_STATUS, TOK_ITERS,  TOK_TIME,  TOK_OBJBND, TOK_VERSION,
                                       TOK_COMMA,  TOK_RPAREN, TOK_SEMICOLON};
    int32_t objects = 0, modifier = 0;
    bool modifier_name = false;
    for (;;) {
        const int32_t k = read_one_of(cx, list, value);
        if (cx.done) return;
        if (k == 0) return cx.fail(CSTAT_SYNTAX);
        const int32_t token = list[static_cast<size_t>(k - 1)];
        if (token == TOK_SEMICOLON) {
            if (modifier != 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
            if (objects == 0) return cx.fail(CSTAT_SYNTAX);
            break;
        }
        if (token == TOK_COMMA) {
            if (modifier != 0) return cx.fail(CSTAT_SYNTAX);
            continue;
        }
        if (token == TOK_RPAREN) {
            if (modifier == 0 || !modifier_name) return cx.fail(CSTAT_SYNTAX);
            modifier = 0;
            continue;
        }
        if (modifier != 0 && (token != TOK_NAME || modifier_name)) return cx.fail(CSTAT_SYNTAX);
        switch (token) {
            case TOK_DUAL: case TOK_RANGEU: case TOK_RANGED:
                modifier = token == TOK_DUAL ? 1 : token == TOK_RANGEU ? 2 : 3;
                modifier_name = false;
                continue;
            case TOK_STATUS: case TOK_ITERS: case TOK_TIME: case TOK_OBJBND: case TOK_VERSION: {
                if (objects != 0) return cx.fail(CSTAT_SYNTAX);
                if (!read_token(cx, TOK_RPAREN, value) || !read_token(cx, TOK_SEMICOLON, value))
                    return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
                const int32_t c = token == TOK_STATUS ? LINK_OBJECT_STATUS
                                  : token == TOK_ITERS ? LINK_OBJECT_ITERS
                                  : token == TOK_TIME  ? LINK_OBJECT_TIME
                                  : token == TOK_OBJBND ? LINK_OBJECT_OBJBND
                                                        : LINK_OBJECT_VERSION;
                APPEND_ILIST_WORD(cx.work, cx.st, c);
                APPEND_ILIST_WORD(cx.work, cx.st, c);
                objects = 1;
                PUT_ILIST_WORD(cx.work, cx.st, count_position, objects);
                statement_done(cx);
                cx.istate = STATEMENT_START_STATE;
                return;
            }
            case TOK_QUOTED: {
                if (t != TOK_TEXT_LINK) return cx.fail(CSTAT_TEXT_LITERAL);
                const int32_t position = APPEND_OUTPUT_TEXT_LITERAL(cx, value.text, value.text_length);
                if (cx.done) return;
                APPEND_ILIST_WORD(cx.work, cx.st, position);
                APPEND_ILIST_WORD(cx.work, cx.st, 13);
                ++objects;
                continue;
            }
            default: break;
        }
        // A name.
        int32_t kind = 0, index = 0;
        FIND_MODEL_NAME(cx.work, cx.st, value.name, kind, index);
        int32_t number = index, code = 0;
        switch (kind) {
            case NAME_SCALAR: code = 0; break;
            case NAME_ATTRIBUTE: code = 4; break;
            case NAME_ROW: code = 8; break;
            case NAME_SET:
                if (modifier != 0) return cx.fail(CSTAT_MODIFIER_ON_SET);
                code = 12;
                break;
            case NAME_INDEX:
                if (modifier != 0) return cx.fail(CSTAT_SYNTAX);
                number = cx.st.INDEXID[index - 1];
                code = 26;
                break;
            case NAME_SUBMODEL: return cx.fail(CSTAT_BAD_SUBMODEL);
            default: return cx.fail(CSTAT_UNKNOWN_OUTPUT_NAME);
        }
        if (modifier != 0) {
            code += modifier;
            modifier_name = true;
        }
        APPEND_ILIST_WORD(cx.work, cx.st, number);
        APPEND_ILIST_WORD(cx.work, cx.st, code);
        ++objects;
        int32_t room = 0;
        ILIST_ENSURE_ROOM(cx.work, cx.st, ILIST_COMPILER_HEADROOM, room);
        if (room != 0) return cx.fail(CSTAT_OUT_OF_MEMORY);
    }
    PUT_ILIST_WORD(cx.work, cx.st, count_position, objects);
    statement_done(cx);
    cx.istate = STATEMENT_START_STATE;
}

// ---- PROCEDURE ----

void release_parameters(CompileContext& cx);

// State 143: PROCEDURE.
void procedure_keyword(CompileContext& cx) {
    if (cx.in_calc) return cx.fail(CSTAT_NESTED_CALC);
    // The parameter table holds the parameters of this procedure only (a
    // head that failed earlier may have left some).
    release_parameters(cx);
}

// State 145: the procedure's name.
void procedure_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, st, cx.symbol.name, kind, index);
    if (kind != NAME_NOT_FOUND) return cx.fail(CSTAT_NAME_NOT_UNIQUE);
    int32_t s = 0;
    NAME_TABLE_INSERT(cx.work, st, st.PROCNAMEH, st.NPROCS, st.MAXPROCS, cx.symbol.name, cx.symbol.name_length,
                      st.PROCHASHH, st.PROCHASHSZ, s);
    if (s != 0) return cx.fail(CSTAT_OUT_OF_MEMORY);
    if (!ensure_int_block(cx, st.PROCNPARH, st.MAXPROCS)) return;
    put_int_word(cx, st.PROCNPARH, st.NPROCS, 0);
    cx.procno = st.NPROCS;
}

// State 157: a parameter name.
void procedure_parameter(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    int32_t s = 0;
    NAME_TABLE_INSERT(cx.work, st, st.PARNAMEH, st.NPARAMS, st.MAXPARAMS, cx.symbol.name, cx.symbol.name_length,
                      st.PARHASHH, st.PARHASHSZ, s);
    if (s != 0) cx.fail(CSTAT_OUT_OF_MEMORY);
}

// State 160: ':' ends the head; the body is read as CALC statements.
void procedure_body(CompileContext& cx) {
    if (cx.paren_count != 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    if (!cx.opstack.empty() || cx.open_ifc > 0 || cx.loop_levels > 0 || cx.insubmodel != 0 ||
        in_data_or_init(cx.st) || cx.procno < 1)
        return cx.fail(CSTAT_SYNTAX);
    put_int_word(cx, cx.st.PROCNPARH, cx.procno, cx.st.NPARAMS);
    cx.section = 1;
    cx.in_calc = true;
    statement_done(cx);
    cx.istate = STATEMENT_START_STATE;
}

void release_parameters(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    RLSBLK(st, st.PARNAMEH);
    RLSBLK(st, st.PARHASHH);
    st.NPARAMS = 0;
    st.MAXPARAMS = 0;
    st.PARHASHSZ = 0;
}

// State 144: ENDPROCEDURE. It ends a procedure body only.
void procedure_end(CompileContext& cx) {
    drop_own_frame(cx);
    if (!cx.in_calc || cx.procno == 0) return cx.fail(CSTAT_SYNTAX);
    if (!body_may_end(cx)) return;
    EMIT(cx, OP_ENDPROC);
    release_parameters(cx);
    cx.section = 1;
    cx.in_calc = false;
    cx.status = 0;
    cx.done = true;
    cx.istate = STATEMENT_START_STATE;
}

// ---- SUBMODEL ----

// State 110: SUBMODEL.
void submodel_keyword(CompileContext& cx) {
    if (cx.insubmodel != 0 || in_data_or_init(cx.st) || cx.in_calc) return cx.fail(CSTAT_SUBMODEL_HERE);
    if (cx.paren_count != 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    if (!cx.opstack.empty()) return cx.fail(CSTAT_SYNTAX);
}

// State 112: the submodel's name and its ':'.
void submodel_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, st, cx.symbol.name, kind, index);
    if (kind != NAME_NOT_FOUND) return cx.fail(CSTAT_NAME_NOT_UNIQUE);
    SymbolValue value;
    if (!read_token(cx, TOK_COLON, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
    int32_t s = 0;
    NAME_TABLE_INSERT(cx.work, st, st.SUBMNAMEH, st.NSUBMODELS, st.MAXSUBMODELS, cx.symbol.name,
                      cx.symbol.name_length, st.SUBMHASHH, st.SUBMHASHSZ, s);
    if (s != 0) return cx.fail(CSTAT_OUT_OF_MEMORY);
    const int32_t k = st.NSUBMODELS;
    if (!ensure_int_block(cx, st.SUBMRANGEH, 2 * st.MAXSUBMODELS)) return;
    put_int_word(cx, st.SUBMRANGEH, 2 * k - 1, st.NUMEXP + 1);
    put_int_word(cx, st.SUBMRANGEH, 2 * k, st.NUMEXP);
    GROW_SET_USAGE(cx.work, st, k + 1, s);
    if (s != 0) return cx.fail(CSTAT_OUT_OF_MEMORY);
    cx.insubmodel = 1;
    drop_own_frame(cx);
    cx.istate = STATEMENT_START_STATE;
    cx.status = 0;
    cx.done = true;
}

// State 111: ENDSUBMODEL.
void submodel_end(CompileContext& cx) {
    if (cx.insubmodel == 0) return cx.fail(CSTAT_SYNTAX);
    if (cx.paren_count != 0 || cx.loop_levels > 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    cx.insubmodel = 0;
    if (cx.st.NSUBMODELS >= 1 && cx.st.SUBMRANGEH != 0)
        put_int_word(cx, cx.st.SUBMRANGEH, 2 * cx.st.NSUBMODELS, cx.st.NUMEXP);
    statement_done(cx);
    cx.istate = STATEMENT_START_STATE;
    cx.status = 0;
    cx.done = true;
}

// ---- TITLE ----

// State 60: the title's text.
void title_text(CompileContext& cx) {
    int32_t s = 0;
    STORE_TITLE(cx.work, cx.st, cx.symbol.text, cx.symbol.text_length, s);
    if (s != 0) cx.fail(CSTAT_OUT_OF_MEMORY);
}

// ---- @POSD( ----

// State 146: @POSD( stands alone, outside CALC.
void posd_open(CompileContext& cx) {
    if (cx.in_calc || !cx.opstack.empty() || cx.paren_count != 0 || cx.statement_tokens > 1)
        return cx.fail(CSTAT_BAD_POSD);
}

// State 147: the attribute, of a two-dimensional set.
void posd_attribute(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    int32_t kind = 0, a = 0;
    FIND_MODEL_NAME(cx.work, st, cx.symbol.name, kind, a);
    if (kind != NAME_ATTRIBUTE) return cx.fail(CSTAT_BAD_POSD);
    int32_t owner = 0;
    for (int32_t s = 1; s <= st.NSETS && owner == 0; ++s)
        if (a >= int_word(cx, st.SETATTRH, s) && a < int_word(cx, st.SETATTRH, s + 1)) owner = s;
    if (owner == 0 || SET_DIMENSION(cx.work, st, owner) != 2) return cx.fail(CSTAT_BAD_POSD);
    if (st.NPOSD >= st.MAXPOSD || st.POSDH == 0) {
        const int32_t capacity = st.MAXPOSD < 4 ? 8 : 2 * st.MAXPOSD;
        if (!ensure_int_block(cx, st.POSDH, capacity)) return;
        st.MAXPOSD = capacity;
    }
    put_int_word(cx, st.POSDH, ++st.NPOSD, a);
    int32_t s = 0;
    MARK_SET_USED(cx.work, st, cx.insubmodel, owner, s);
    if (s != 0) cx.fail(CSTAT_OUT_OF_MEMORY);
}

// State 149: the ';' after @POSD( .. ) ends the unit.
void posd_end(CompileContext& cx) {
    statement_done(cx);
    cx.status = 0;
    cx.done = true;
}

// ---- @NULLSET( ----

// State 166: "@NULLSET(" set ")" ";" empties a derived set; the action reads
// the rest of the statement itself.
void nullset(CompileContext& cx) {
    if (!cx.in_calc) return cx.fail(CSTAT_BAD_NULLSET);
    SymbolValue value;
    if (!read_token(cx, TOK_NAME, value)) return cx.done ? void() : cx.fail(CSTAT_BAD_NULLSET);
    int32_t kind = 0, s = 0;
    FIND_MODEL_NAME(cx.work, cx.st, value.name, kind, s);
    if (kind != NAME_SET || (IS_PRIMITIVE_SET(cx.work, cx.st, s) & 1)) return cx.fail(CSTAT_BAD_NULLSET);
    if (!read_token(cx, TOK_RPAREN, value)) return cx.done ? void() : cx.fail(CSTAT_BAD_NULLSET);
    if (!read_token(cx, TOK_SEMICOLON, value)) return cx.done ? void() : cx.fail(CSTAT_BAD_NULLSET);
    EMIT(cx, OP_NULLSET, s);
    statement_done(cx);
    cx.istate = STATEMENT_START_STATE;
}

}  // namespace

bool IS_CALC_STATE(int32_t s) {
    switch (s) {
        case 33: case 60: case 99: case 100: case 105: case 106: case 108: case 109: case 110: case 111:
        case 112: case 113: case 117: case 122: case 123: case 125: case 130: case 131: case 132: case 133:
        case 134: case 135: case 139: case 143: case 144: case 145: case 146: case 147: case 148: case 149:
        case 150: case 151: case 152: case 156: case 157: case 158: case 159: case 160: case 161: case 162:
        case 163: case 164: case 165: case 166: case 141: case 142:
            return true;
        default:
            return false;
    }
}

void CALC_SECTION_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case 33:
            // TITLE without a text: the ';' ends an empty statement.
            if (PEEK_SIGNIFICANT(cx) == ';') drop_own_frame(cx);
            return;
        case 60: return title_text(cx);
        case 99: return calc_begin(cx);
        case 100: return calc_end(cx);
        case 105: return command_open(cx);
        case 106: return ifc_else(cx);
        case 108: return command_submodel(cx);
        case 109: return command_close(cx);
        case 110: return submodel_keyword(cx);
        case 111: return submodel_end(cx);
        case 112: return submodel_name(cx);
        case 113: return while_open(cx);
        case 122: return break_statement(cx);
        case 123: return;  // ',' between submodels
        case 125: return ifc_open(cx);
        case 143: return procedure_keyword(cx);
        case 144: return procedure_end(cx);
        case 145: return procedure_name(cx);
        case 146: return posd_open(cx);
        case 147: return posd_attribute(cx);
        case 148: return;  // ')' of @POSD(
        case 149: return posd_end(cx);
        case 156: ++cx.paren_count; return;  // '(' of the parameter list
        case 157: return procedure_parameter(cx);
        case 158: --cx.paren_count; return;  // ')' of the parameter list
        case 159: return;                    // ',' between parameters
        case 160: return procedure_body(cx);
        case 166: return nullset(cx);
        case 117: case 139: return scenario_call_open(cx);
        case 135: return output_statement_open(cx);
        case 130: return rank_open(cx);
        case 131: return rank_key(cx);
        case 132: return rank_comma(cx);
        case 133: return rank_close(cx);
        case 150: return rank_minus(cx);
        case 134: case 151: return input_call_open(cx);
        case 141: return empty_entry(cx);
        case 142: return empty_last_argument(cx);
        case 152: return empty_last_target(cx);
        case 161: return numbered_range_start(cx);
        case 162: case 164: return range_last(cx);
        case 163: return range_end(cx);
        case 165: return member_range_start(cx);
        default: return cx.fail(CSTAT_INTERNAL);
    }
}

bool CALC_CONDITION_END_ACTION(CompileContext& cx) {
    if (cx.token != TOK_COLON) return false;
    const int32_t t = innermost_frame_token(cx);
    if (t == TOK_IFC && cx.open_ifc > 0 && cx.ifc[cx.open_ifc].phase == 1) {
        ifc_condition_end(cx);
        return true;
    }
    if (t == TOK_WHILE && cx.loop_levels > 0 && cx.loops[cx.loop_levels].token == TOK_WHILE &&
        cx.loops[cx.loop_levels].getnext_position < 0) {
        while_condition_end(cx);
        return true;
    }
    if (t == TOK_IFC && cx.open_ifc > 0) {
        cx.fail(CSTAT_BAD_IFC);  // a second ':' in the @IFC(
        return true;
    }
    return false;
}

bool CALC_CONSTRUCT_CLOSE_ACTION(CompileContext& cx) {
    if (cx.token != TOK_RPAREN) return false;
    // Pending operators of the last statement are released first, so that
    // the innermost frame is the construct.
    const int32_t t = innermost_frame_token(cx);
    if (t == TOK_IFC && cx.open_ifc > 0) {
        ifc_close(cx);
        return true;
    }
    if (t == TOK_WHILE && cx.loop_levels > 0 && cx.loops[cx.loop_levels].token == TOK_WHILE) {
        while_close(cx);
        return true;
    }
    if (link_opcode(t) != 0 && cx.in_calc && cx.link_calls_open > 0 && cx.row_kind == ROW_KIND_NONE) {
        output_statement_close(cx, t);
        return true;
    }
    if (t == TOK_SMPI || t == TOK_SMPS || t == TOK_GENSCENE) {
        scenario_call_close(cx, t);
        return true;
    }
    return false;
}

// ---- assignment targets and the calls that take them ----

bool CALC_TARGET_POSITION(const CompileContext& cx) {
    if (!cx.in_calc || cx.row_kind != ROW_KIND_NONE) return false;
    if (cx.statement_tokens != 1 && !cx.after_target_comma) return false;
    return at_statement_level(cx);
}

void COUNT_CALC_TARGET(CompileContext& cx, int32_t kind, int32_t object) {
    count_target(cx, kind, object);
    cx.after_target_comma = false;
}

bool CALC_TARGET_SEPARATOR(CompileContext& cx) {
    if (!cx.in_calc || cx.row_kind != ROW_KIND_NONE || cx.assignment_targets < 1 ||
        cx.target_tokens != cx.statement_tokens - 1 || !at_statement_level(cx))
        return false;
    cx.after_target_comma = true;
    return true;
}

bool CALC_CALL_AFTER_EQUALS(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    int32_t p = st.BUFFPTR;
    const int32_t line = st.CURLINE;
    char c = ' ';
    GETKX2(st, ' ', st.SRCBUF, p, st.SRCBUFLEN, 0, c);
    st.CURLINE = line;
    if (c != '=') return false;
    for (int16_t t : kTargetCalls)
        if (is_true(KEYWORD_AHEAD(st, t, p))) return true;
    return false;
}

bool CALC_DETERMINANT_STATEMENT(CompileContext& cx) {
    if (!cx.in_calc || cx.prev_state != 6 || cx.assignment_targets < 2) return false;
    if (cx.assignment_targets > target_limit(TOK_DETERMINANT)) cx.fail(CSTAT_SYNTAX);
    return true;
}

bool IS_CALC_INPUT_CALL(int32_t t) {
    if (t == TOK_RANK || t == TOK_SORT) return false;
    for (int16_t c : kTargetCalls)
        if (c == t) return true;
    return false;
}

void CALC_INPUT_CALL_CLOSE(CompileContext& cx, int32_t t, int32_t n) {
    cx.target_call_closed = true;
    const int32_t opcode = TOKEN_OPCODE(t);
    const int32_t targets = cx.assignment_targets;
    switch (t) {
        case TOK_QRAND:
            if (n > 1) return cx.fail(CSTAT_SYNTAX);
            // One target only: with more the count word is one the run refuses
            // (message 187).
            EMIT(cx, opcode, targets == 1 ? n : -1);
            return;
        case TOK_MTXMUL:
            EMIT(cx, opcode);
            return;
        case TOK_INPUT: n = 1; [[fallthrough]];
        case TOK_OLE: case TOK_ODBC: case TOK_R: case TOK_POINTER: case TOK_TEXT_LINK: case TOK_READLN:
        case TOK_READRM:
            APPEND_INSTRUCTION(cx.work, cx.st, opcode, LINK_DIRECTION_INPUT, targets);
            APPEND_ILIST_WORD(cx.work, cx.st, n);
            cx.last_opcode = opcode;
            break;
        default:  // the date and matrix calls: the number of targets
            EMIT(cx, opcode, targets);
            break;
    }
    // These statements end with their call, or with the ')' of an enclosing
    // @FOR( that holds them directly.
    const bool must_end = t == TOK_READLN || t == TOK_READRM || t == TOK_INPUT || target_limit(t) > 0;
    if (must_end && PEEK_SIGNIFICANT(cx) == ')') {
        if (cx.opstack.empty() || cx.opstack.back().tag != SLOT_OPERATOR || cx.opstack.back().value != TOK_FOR)
            cx.fail(CSTAT_SYNTAX);
    }
}
