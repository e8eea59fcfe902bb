// The actions of the expression states: names as operands, function calls
// and their argument checks, subscripts, and the set loops (@SUM( @MAX(
// @MIN( @PROD( @WRITEFOR( @FOR() with their index lists and conditions.
//
// Operands are emitted as soon as they are read; operators wait on the
// operator stack. A call or subscript opens a frame of two slots on the same
// stack: below, the count of arguments still allowed (ANY_ARGUMENTS counts
// down without limit); above, the function token (tag 0) or the object of a
// subscript (tags 1, 2, 3, 5). A set loop compiles into a SETUP/GETNEXT loop
// over its set; its index variables live on the index stack of the state
// record (NINDEX, INDEXID, INDEXBIND, INDEXNAME) while the loop is open.
#include "engine/compiler/expression_actions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/compiler/actions.h"
#include "engine/compiler/compile_support.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/var_bounds.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// The position of a plain '(' in a NOP ) marker, and of @MAX( / @MIN( loops.
constexpr int32_t NOP_MARK_SUM = TOK_LPAREN;  // 44
constexpr int32_t NOP_MARK_MAX = 69;

// Operator-stack tag of the object slot that @IN(, @INSERT(, @INDEX( and
// @DETERMINANT( keep below their frame (never an operator, never a frame).
constexpr int32_t SLOT_CALL_OBJECT = 6;

// @INDEX( marks in its counter slot whether the member was given.
constexpr int32_t INDEX_NO_MEMBER = -1;
constexpr int32_t INDEX_HAS_MEMBER = -2;

// ---- the per-token tables ----

struct TokenTables {
    std::array<int16_t, TOKEN_COUNT + 1> args{};
    std::array<int16_t, TOKEN_COUNT + 1> opcode{};
};

TokenTables build_token_tables() {
    TokenTables t;
    t.args.fill(1);
    t.opcode.fill(NO_TOKEN_OPCODE);
    auto args = [&](std::initializer_list<int32_t> codes, int32_t n) {
        for (int32_t c : codes) t.args[c] = static_cast<int16_t>(n);
    };
    auto arg_range = [&](int32_t from, int32_t to, int32_t n) {
        for (int32_t c = from; c <= to; ++c) t.args[c] = static_cast<int16_t>(n);
    };
    auto op = [&](int32_t code, int32_t opcode) { t.opcode[code] = static_cast<int16_t>(opcode); };
    auto op_range = [&](int32_t from, int32_t to, int32_t first_opcode) {
        for (int32_t c = from; c <= to; ++c) t.opcode[c] = static_cast<int16_t>(first_opcode + c - from);
    };

    // Distribution functions: PDF 134..157, INV 158..181, CDF 182..205, in
    // the order BETA CACY CHIS EXPO FDST GAMM GMBL LAPL LGST LOGN NORM PRTO
    // STUT TRIA UNIF WEIB BINO GEOM HYPG LOGR NEGB POIS BTBN SMST.
    constexpr int32_t kDistributionArgs[24] = {3, 3, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3,
                                               2, 4, 3, 3, 3, 2, 4, 2, 3, 2, 4, 2};
    for (int32_t form = 0; form < 3; ++form)
        for (int32_t k = 0; k < 24; ++k) t.args[134 + 24 * form + k] = static_cast<int16_t>(kDistributionArgs[k]);

    args({83, 90, 107, 133, 210, 211, 212, 215, 318, 334}, 0);
    args({51, 52, 56, 57, 58, 59, 61, 62, 68, 73, 76, 78, 79, 80, 81, 86, 108, 115, 124, 207, 208, 209, 220,
          223, 224, 225, 226, 270, 289, 291, 339},
         2);
    args({55, 60, 63, 74, 113, 116, 218, 222}, 3);
    args({67, 114}, 4);
    args({360}, 5);
    args({125}, 6);
    // Stochastic declarations.
    args({228, 229, 233, 235, 236, 243, 244, 245, 247, 249, 251, 260, 262, 265}, 2);
    args({230, 234, 237, 238, 239, 240, 242, 246, 250, 252, 253, 254, 255, 256, 257, 258, 259, 261}, 3);
    args({241, 248, 264}, 4);
    args({69, 70, 72, 92, 98, 99, 100, 101, 102, 104, 117, 213, 227, 231, 232, 263, 271, 272, 273, 274, 275, 276,
          277, 279, 280, 281, 282, 305, 313, 314, 315, 316, 317, 322, 325, 326, 327, 328, 329, 330, 331, 332, 333,
          337, 362, 363},
         ANY_ARGUMENTS);
    arg_range(340, 359, ANY_ARGUMENTS);
    t.args[TOK_WRITEFOR] = static_cast<int16_t>(ANY_ARGUMENTS);

    op_range(45, 78, 51);
    op_range(79, 81, 330);
    op_range(82, 88, 85);
    op(89, 255);
    op_range(90, 92, 92);
    op(93, 95);
    op_range(94, 104, 96);
    op_range(105, 124, 107);
    op_range(125, 133, 280);
    op_range(134, 155, 171);
    op(156, 237);
    op(157, 240);
    op_range(158, 179, 193);
    op(180, 238);
    op(181, 241);
    op_range(182, 203, 215);
    op(204, 239);
    op(205, 242);
    op_range(206, 209, 296);
    op(210, 127);
    op(211, 336);
    op_range(212, 216, 128);
    // Declarations of variable domains and structure, and the stochastic ones.
    op(217, OP_GIN);
    op(218, OP_BND);
    op(219, OP_BIN);
    op(220, OP_PRIORITY);
    op(221, OP_FREE);
    op(222, OP_SEMIC);
    op(223, OP_SOS1);
    op(224, OP_SOS2);
    op(225, OP_SOS3);
    op(226, OP_CARD);
    op(227, OP_ALLDIFF);
    for (int32_t c = 228; c <= 239; ++c) op(c, -23 - (c - 228));
    for (int32_t c = 240; c <= 262; ++c) op(c, 205 - c);
    op(263, OP_SPDISTTABLE);
    op(264, OP_SPDSTBTBN);
    op(265, OP_SPDSTSMST);
    op(339, OP_BLOCKROW);
    op_range(266, 269, 301);
    op(270, OP_WARN);
    op_range(273, 275, 141);
    op(276, 324);
    op(277, 325);
    op(278, 335);
    op(279, 329);
    op(280, 294);
    op(281, 95);
    op(282, 319);
    op(283, 311);
    op(284, 311);
    op_range(285, 288, 312);
    op(289, 318);
    op(290, 316);
    op(291, 320);
    op(292, 327);
    op(305, 159);
    op(313, 17);
    op(314, 150);
    op(315, 153);
    op(327, 153);
    op(328, 153);
    op(316, 151);
    op(317, 152);
    op(329, 152);
    op(318, 326);
    op(325, 154);
    op(326, 305);
    op(331, 168);
    op(332, 169);
    op(333, 253);
    op(334, 254);
    op(337, 255);
    op(338, 334);
    op_range(340, 359, 256);
    op(360, 295);
    op(361, 300);
    op(362, 328);
    op(363, 333);
    return t;
}

const TokenTables& token_tables() {
    static const TokenTables tables = build_token_tables();
    return tables;
}

// ---- small helpers ----

bool in_model_section(const CompileContext& cx) {
    return !cx.in_calc && cx.st.COMPSECTION == COMPILE_SECTION_MODEL;
}

// Records that the model section uses set s.
bool mark_set_used(CompileContext& cx, int32_t s) {
    if (!in_model_section(cx)) return true;
    int32_t status = 0;
    MARK_SET_USED(cx.work, cx.st, cx.insubmodel, s, status);
    if (status != 0) {
        cx.fail(CSTAT_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

// The set whose attributes include attribute a.
int32_t owner_set(const CompileContext& cx, int32_t a) {
    for (int32_t s = 1; s <= cx.st.NSETS; ++s)
        if (a >= int_word(cx, cx.st.SETATTRH, s) && a < int_word(cx, cx.st.SETATTRH, s + 1)) return s;
    return 0;
}

int32_t row_name_dimension(const CompileContext& cx, int32_t r) {
    return cx.st.ROWNAMEDIMH > 0 ? int_word(cx, cx.st.ROWNAMEDIMH, r) : 0;
}

bool is_frame_token(const OpSlot& slot) { return slot.tag == SLOT_OPERATOR && slot.value >= FIRST_FRAME_TOKEN; }

// Position (0-based) of the innermost frame's upper slot, -1 when there is none.
int32_t innermost_frame(const CompileContext& cx) {
    for (int32_t i = static_cast<int32_t>(cx.opstack.size()) - 1; i >= 1; --i) {
        const OpSlot& s = cx.opstack[static_cast<size_t>(i)];
        if (is_frame_token(s) || s.tag == SLOT_SET || s.tag == SLOT_ATTRIBUTE || s.tag == SLOT_ROW_NAME ||
            s.tag == SLOT_PROCEDURE)
            return i;
    }
    return -1;
}

// True when a call of one of the tokens is open anywhere on the stack.
bool inside_call(const CompileContext& cx, std::initializer_list<int32_t> tokens) {
    for (const OpSlot& s : cx.opstack)
        if (is_frame_token(s))
            for (int32_t t : tokens)
                if (s.value == t) return true;
    return false;
}

bool is_set_loop(int32_t t) { return t == TOK_FOR || (t >= TOK_SUM && t <= TOK_WRITEFOR); }
bool is_declaration(int32_t t) {
    return (t >= FIRST_DECLARATION_TOKEN && t <= LAST_DECLARATION_TOKEN) || t == TOK_WARN || t == TOK_BLOCKROW;
}
bool is_date_function(int32_t t) { return t >= TOK_YMD2STM && t <= TOK_STM2DWK; }
bool is_write_item(int32_t t) { return t == TOK_WRITE || t == TOK_OKBOX || t == TOK_STOP || t == TOK_PAUSE; }
bool is_chart_function(int32_t t) { return t >= TOK_CHARTBAR && t <= TOK_CHARTGANTT; }

// Calls whose close writes operand words that only the CALC, DATA and
// output-section compilers know (link directions and object lists, submodel
// lists, rank lists, assignment target counts).
bool closes_in_other_sections(int32_t t) {
    switch (t) {
        case 271: case 272: case 273: case 274: case 275: case 276: case 277: case 278: case 279:  // links
        case 283: case 284: case 285: case 286: case 287: case 288: case 289: case 292:            // targets
        case 305:                                                                                // @POINTER(
        case 313: case 314: case 315: case 316: case 317: case 327: case 328: case 329: case 330:  // submodels
        case 331: case 325: case 326:                                                            // stats, rank
            return true;
        default:
            return false;
    }
}

// A new entry on the index stack; false after failing with status 7.
bool push_index(CompileContext& cx, const char* name, int32_t length, int32_t bind) {
    PRXTYPE& st = cx.st;
    if (st.NINDEX >= 48) {
        cx.fail(CSTAT_INDEX_STACK_FULL);
        return false;
    }
    const int32_t k = ++st.NINDEX;
    std::memset(st.INDEXNAME[k - 1], ' ', sizeof st.INDEXNAME[k - 1]);
    if (length > 0) std::memcpy(st.INDEXNAME[k - 1], name, static_cast<size_t>(length));
    st.INDEXBIND[k - 1] = bind;
    st.INDEXID[k - 1] = st.LOOPOP >= 1 ? ++cx.last_index_id : k;
    return true;
}

// BEGSUBSCR, PUSHX of the innermost d index variables, ENDSUBSCR; false
// after failing with status 16 when fewer are in scope.
bool implicit_subscripts(CompileContext& cx, int32_t d) {
    if (cx.st.NINDEX < d) {
        cx.fail(CSTAT_INDEX_COUNT);
        return false;
    }
    EMIT(cx, OP_BEGSUBSCR);
    for (int32_t k = cx.st.NINDEX - d + 1; k <= cx.st.NINDEX; ++k) EMIT(cx, OP_PUSHX, cx.st.INDEXID[k - 1]);
    EMIT(cx, OP_ENDSUBSCR);
    return true;
}

void push_subscript_frame(CompileContext& cx, int32_t tag, int32_t count, int32_t object) {
    cx.opstack.push_back({count, tag});
    cx.opstack.push_back({object, tag});
    cx.subscript_frame_open = true;
}

// A name the model does not know becomes a new scalar variable; its number.
int32_t declare_scalar(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    int32_t s = 0;
    if (st.NSCLVARS + st.NVECVARS >= st.MAXVARS) {
        GROW_VAR_ARRAYS(cx.work, st, st.MAXVARS, s);
        if (s != 0 || st.NSCLVARS + st.NVECVARS >= st.MAXVARS) {
            cx.fail(CSTAT_OUT_OF_MEMORY);
            return 0;
        }
    }
    NAME_TABLE_INSERT(cx.work, st, st.SCLNAMEH, st.NSCLVARS, st.MAXSCLVARS, cx.symbol.name,
                      cx.symbol.name_length, st.SCLHASHH, st.SCLHASHSZ, s);
    if (s != 0) {
        cx.fail(CSTAT_OUT_OF_MEMORY);
        return 0;
    }
    const int32_t v = st.NSCLVARS;
    PUT_INT_ELEMENT(block_addr(cx.work, st, st.VARSTATH), v, VAR_OPEN);
    st.NVARS = st.NSCLVARS + st.NVECVARS;
    return v;
}

// The tests of a loop's bound index positions: each position's own index
// equals the enclosing loop's (PUSHX outer, PUSHX own, CMPEQ), joined by AND.
void emit_binding_tests(CompileContext& cx, const LoopLevel& level) {
    int32_t tests = 0;
    for (int32_t k = level.first_index; k <= cx.st.NINDEX; ++k) {
        const int32_t outer = cx.st.INDEXBIND[k - 1];
        if (outer == 0) continue;
        EMIT(cx, OP_PUSHX, cx.st.INDEXID[outer - 1]);
        EMIT(cx, OP_PUSHX, cx.st.INDEXID[k - 1]);
        EMIT(cx, OP_CMPEQ);
        if (++tests >= 2) EMIT(cx, OP_AND);
    }
}

// The membership test of a split loop's tuple in its set.
void emit_membership_test(CompileContext& cx, const LoopLevel& level) {
    EMIT(cx, OP_STOPGEN);
    for (int32_t k = level.first_index; k <= cx.st.NINDEX; ++k) EMIT(cx, OP_PUSHX, cx.st.INDEXID[k - 1]);
    EMIT(cx, OP_BEGINGEN);
    EMIT(cx, OP_IN, level.set);
}

// With loop optimisation, a loop over a derived set that binds some but not
// all of its positions to enclosing loops is split: a bound position takes
// the enclosing loop's index, each free one gets a loop of its own over its
// parent set (the first re-targets the SETUP already written), and the
// members are found by a membership test instead of scanning the whole set.
// An @FOR( keeps its single loop: its rows are named and ordered by the
// set's members.
void split_bound_loop(CompileContext& cx, LoopLevel& level) {
    PRXTYPE& st = cx.st;
    if (st.LOOPOP < 1 || level.split || level.bound_names == 0 || level.bound_names >= level.names_expected ||
        level.getnext_position <= 0 || level.token == TOK_FOR)
        return;
    level.split = true;
    cx.last_index_id = level.first_index_id;
    std::vector<int32_t> parents;
    for (int32_t k = level.first_index; k <= st.NINDEX; ++k) {
        const int32_t outer = st.INDEXBIND[k - 1];
        if (outer != 0) {
            st.INDEXID[k - 1] = st.INDEXID[outer - 1];
            continue;
        }
        st.INDEXID[k - 1] = ++cx.last_index_id;
        parents.push_back(SET_POSITION_PARENT(cx.work, st, level.set, k - level.first_index + 1));
    }
    int32_t getnext = level.getnext_position - 1;
    PUT_ILIST_WORD(cx.work, st, getnext - 1, parents[0]);  // the SETUP's set
    for (size_t p = 1; p < parents.size(); ++p) {
        level.outer_getnexts.push_back(getnext);
        if (level.token == TOK_FOR) EMIT(cx, OP_BEGFOR);
        getnext = APPEND_SET_LOOP_HEAD(cx.work, st, parents[p]);
        cx.last_opcode = OP_GETNEXT;
    }
    level.getnext_position = getnext + 1;
}

// A set-loop header (set, index list, condition) waits for its ':'.
void update_header_open(CompileContext& cx) {
    cx.loop_header_open = false;
    for (int32_t l = 1; l <= cx.loop_levels; ++l)
        if (!cx.loops[l].body_started) cx.loop_header_open = true;
}

// ---- names ----

// A name given directly as an argument of a chart statement or of
// @SPDISTTABLE( (the call is the innermost frame and the name is the whole
// argument) stands for the whole object.
bool whole_object_argument(CompileContext& cx) {
    if (cx.opstack.empty() || !is_frame_token(cx.opstack.back())) return false;
    const int32_t t = cx.opstack.back().value;
    if (t != TOK_CHART && !is_chart_function(t) && t != TOK_SPDISTTABLE && t != TOK_TABLE) return false;
    const char next = PEEK_SIGNIFICANT(cx);
    return next == ')' || next == ',';
}

// PUSHS: attribute a's position within its set s, and s.
void push_attribute(CompileContext& cx, int32_t a, int32_t s) {
    APPEND_INSTRUCTION(cx.work, cx.st, OP_PUSHS, a - int_word(cx, cx.st.SETATTRH, s) + 1, s);
    cx.last_opcode = OP_PUSHS;
}

// A set as an operand.
void set_operand(CompileContext& cx, int32_t s) {
    if (!mark_set_used(cx, s)) return;
    const int32_t frame = innermost_frame(cx);
    const int32_t t = frame >= 0 ? cx.opstack[static_cast<size_t>(frame)].value : 0;
    const bool whole_argument = frame >= 0 && is_frame_token(cx.opstack[static_cast<size_t>(frame)]) &&
                                frame == static_cast<int32_t>(cx.opstack.size()) - 1 &&
                                (t == TOK_CHART || t == TOK_CHARTSPACETIME || t == TOK_TABLE);
    if (whole_argument) return EMIT(cx, OP_PSHSTREF, s);
    const int32_t d = SET_DIMENSION(cx.work, cx.st, s);
    if (PEEK_SIGNIFICANT(cx) == '(') return push_subscript_frame(cx, SLOT_SET, d, s);
    if (!implicit_subscripts(cx, d)) return;
    EMIT(cx, OP_PUSHSETN, s);
    cx.threadsafe = 0;
}

// An attribute as an operand.
void attribute_operand(CompileContext& cx, int32_t a) {
    const int32_t s = owner_set(cx, a);
    if (s == 0) return cx.fail(CSTAT_BAD_ATTRIBUTE);
    if (!mark_set_used(cx, s)) return;
    const int32_t d = SET_DIMENSION(cx.work, cx.st, s);
    if (PEEK_SIGNIFICANT(cx) == '(') return push_subscript_frame(cx, SLOT_ATTRIBUTE, d, a);
    // The whole attribute: directly inside an argument context of its own,
    // or as a whole argument of a matrix function in a CALC section.
    if (!cx.opstack.empty() && cx.opstack.back().tag == SLOT_WHOLE_ARGS) return EMIT(cx, OP_PSHATREF, a);
    if (whole_object_argument(cx)) return EMIT(cx, OP_PSHATREF, a);
    if (cx.in_calc && !cx.opstack.empty() && is_frame_token(cx.opstack.back()) &&
        cx.opstack.back().value >= TOK_EIGEN && cx.opstack.back().value <= TOK_QRFACTOR) {
        const char next = PEEK_SIGNIFICANT(cx);
        if (next == ')' || next == ',') return EMIT(cx, OP_PSHATREF, a);
    }
    if (cx.loop_levels == 0) return cx.fail(CSTAT_BAD_ATTRIBUTE);
    if (!implicit_subscripts(cx, d)) return;
    push_attribute(cx, a, s);
}

// A row name as an operand.
void row_name_operand(CompileContext& cx, int32_t r) {
    // A chart argument names the whole row vector.
    if (whole_object_argument(cx) && cx.opstack.back().value != TOK_SPDISTTABLE) return EMIT(cx, OP_ROWVEC, r);
    const bool allowed = cx.in_calc || cx.st.COMPSECTION == COMPILE_SECTION_SETS || cx.st.OUTWRITES > 0 ||
                         inside_call(cx, {TOK_SPSTGROW, TOK_SPCHANCE, TOK_BLOCKROW});
    if (!allowed) return cx.fail(CSTAT_BAD_ROW_NAME);
    const int32_t d = row_name_dimension(cx, r);
    if (PEEK_SIGNIFICANT(cx) == '(' && d >= 1) return push_subscript_frame(cx, SLOT_ROW_NAME, d, r);
    if (d >= 1 && !implicit_subscripts(cx, d)) return;
    EMIT(cx, OP_PUSHSR, r);
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a PROCEDURE head anywhere in the model text names the procedure
// (any case; comments and quoted texts aside): a name called above its
// declaration, rather than one that no procedure has.
bool procedure_declared_in_text(CompileContext& cx, std::string_view name) {
    constexpr std::string_view kHead = "PROCEDURE";
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   char ux = x, uy = y;
                   UPPER_CHAR(ux, x);
                   UPPER_CHAR(uy, y);
                   return ux == uy;
               });
    };
    bool in_comment = false;
    std::string_view last_word;  // the word before, on the same line
    for (int32_t i = 1; i <= cx.st.MODLINES; ++i) {
        const char* text = nullptr;
        int32_t length = 0;
        MODEL_LINE(cx.work, cx.st, i, text, length);
        if (text == nullptr) continue;
        last_word = {};
        for (int32_t k = 0; k < length;) {
            const char c = text[k];
            if (in_comment) {
                in_comment = c != ';';
                ++k;
            } else if (c == '!') {
                in_comment = true;
                last_word = {};
                ++k;
            } else if (c == '\'' || c == '"') {
                const char* close = static_cast<const char*>(std::memchr(text + k + 1, c, length - k - 1));
                k = close ? static_cast<int32_t>(close - text) + 1 : length;
                last_word = {};
            } else if (is_name_char(c)) {
                const int32_t start = k;
                while (k < length && is_name_char(text[k])) ++k;
                const std::string_view word(text + start, static_cast<size_t>(k - start));
                if (same(last_word, kHead) && same(word, name)) return true;
                last_word = word;
            } else {
                if (c != ' ') last_word = {};
                ++k;
            }
        }
    }
    return false;
}

// Fails with the invalid-procedure-reference message; named, the message
// says that the procedure is called before it is declared, or, when the
// model declares none of that name, that there is no such procedure.
void fail_procedure_reference(CompileContext& cx, const char* name = nullptr, int32_t length = 0) {
    const std::string_view called = name ? std::string_view(name, static_cast<size_t>(std::max(length, 0))) : "";
    SET_ERRTXT2(cx.st, called);
    cx.st.ERRIA2 = !called.empty() && !procedure_declared_in_text(cx, called) ? 1 : 0;
    cx.fail(CSTAT_BAD_PROCEDURE);
}

// A new name alone as a CALC statement, or with an argument list and nothing
// after it, can only be the call of a procedure declared further down (or
// nowhere): a procedure may be called only below its own head. True after
// failing; statement_start: the name is the statement's first token.
bool undeclared_procedure_call(CompileContext& cx, bool statement_start) {
    if (!cx.in_calc || !statement_start) return false;
    PRXTYPE& st = cx.st;
    int32_t p = st.BUFFPTR;
    const int32_t line = st.CURLINE;
    auto next = [&] {
        char c = ' ';
        GETKX2(st, ' ', st.SRCBUF, p, st.SRCBUFLEN, 0, c);
        return c == TXTSENTINEL ? ' ' : c;
    };
    char c = next();
    if (c == '(') {
        // Past the argument list (a quoted text may hold parentheses).
        int32_t depth = 1;
        char quote = 0;
        while (depth > 0 && (c = next()) != ' ') {
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            }
        }
        c = depth == 0 ? next() : ' ';
    }
    st.CURLINE = line;
    if (c != ';' && c != ')') return false;
    fail_procedure_reference(cx, cx.symbol.name, cx.symbol.name_length);
    return true;
}

// A procedure name (CALC sections only).
void procedure_operand(CompileContext& cx, int32_t p) {
    if (!cx.in_calc) return fail_procedure_reference(cx);
    const int32_t parameters = cx.st.PROCNPARH > 0 ? int_word(cx, cx.st.PROCNPARH, p) : 0;
    const bool open_paren = PEEK_SIGNIFICANT(cx) == '(';
    // A statement start: after ';' (1), a ':' (14), CALC: (99), @ELSE (106)
    // or a procedure head (160).
    const int32_t from = cx.prev_state;
    if (from == 1 || from == 14 || from == 99 || from == 106 || from == 160) {
        // A procedure without parameters takes no argument list: its values
        // would stay on the value stack (an argument frame counting 0 has no
        // limit, as a call with any number of arguments).
        if (open_paren && parameters == 0) return cx.fail(CSTAT_ARGUMENT_COUNT);
        if (open_paren) return push_subscript_frame(cx, SLOT_PROCEDURE, parameters, p);
        if (parameters > 0) return cx.fail(CSTAT_ARGUMENT_COUNT);
        return EMIT(cx, OP_EXECPROC, p);
    }
    // Elsewhere a procedure only names the function that @INTEGRAL( or a
    // procedure chart works on; it has no value of its own (P + 1 is refused,
    // never taken as 0 + 1).
    const int32_t frame = innermost_frame(cx);
    const OpSlot* call = frame >= 0 ? &cx.opstack[static_cast<size_t>(frame)] : nullptr;
    if (call == nullptr || !is_frame_token(*call) ||
        !(call->value == TOK_INTEGRAL || (call->value >= TOK_CHARTPCURVE && call->value <= TOK_CHARTPSURFACE)))
        return fail_procedure_reference(cx);
    if (parameters > 0 && !open_paren) return cx.fail(CSTAT_ARGUMENT_COUNT);
    EMIT(cx, OP_PROCPTR, p);
}

// ---- set loops ----

// State 8 (@SUM( @MAX( @MIN( @PROD( @WRITEFOR() and state 19 (@FOR().
void set_loop_open(CompileContext& cx) {
    const int32_t t = cx.token;
    int32_t counter = 1;
    switch (t) {
        case TOK_SUM: APPEND_INSTRUCTION(cx.work, cx.st, OP_PUSHZ, 1); cx.last_opcode = OP_PUSHZ; break;
        case TOK_MAX_LOOP: EMIT(cx, OP_PUSH_INF); EMIT(cx, OP_NEGATE); break;
        case TOK_MIN_LOOP: EMIT(cx, OP_PUSH_INF); break;
        case TOK_PROD: APPEND_PUSHN(cx.work, cx.st, 1.0); cx.last_opcode = OP_PUSHN; break;
        case TOK_WRITEFOR:
            if (!cx.in_calc && cx.st.COMPSECTION != COMPILE_SECTION_DATA) return cx.fail(CSTAT_WRITEFOR_PLACE);
            if (cx.in_calc && cx.link_calls_open > 0) return cx.fail(CSTAT_WRITE_IN_LINK);
            ++cx.st.OUTWRITES;
            counter = ANY_ARGUMENTS;
            break;
        case TOK_FOR:
            // In the model section an @FOR( stands only inside other @FOR(s.
            if (in_model_section(cx)) {
                for (size_t i = cx.opstack.size(); i-- > 0;) {
                    const OpSlot& s = cx.opstack[i];
                    if (s.tag == SLOT_OPERATOR && s.value < FIRST_FRAME_TOKEN) continue;  // pending operator
                    if (!is_frame_token(s) || s.value != TOK_FOR) return cx.fail(CSTAT_BAD_FOR);
                    if (i == 0) break;
                    --i;  // the frame's counter slot
                }
            }
            EMIT(cx, OP_BEGFOR);
            break;
        default:
            return cx.fail(CSTAT_SYNTAX);
    }
    cx.opstack.push_back({counter, SLOT_OPERATOR});
    cx.opstack.push_back({t, SLOT_OPERATOR});
    ++cx.paren_count;
    ++cx.open_loops;
    cx.loop_header_open = true;
}

// State 9: the loop's set.
void set_loop_set(CompileContext& cx) {
    int32_t kind = 0, s = 0;
    FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, s);
    if (kind != NAME_SET) return cx.fail(CSTAT_BAD_SET);
    if (cx.loop_levels >= MAX_LOOP_LEVELS) return cx.fail(CSTAT_SET_STACK_FULL);
    if (!mark_set_used(cx, s)) return;
    LoopLevel& level = cx.loops[++cx.loop_levels];
    level = LoopLevel{};
    level.set = s;
    level.token = cx.opstack.empty() ? 0 : cx.opstack.back().value;
    level.paren_count = cx.paren_count;
    level.first_index = cx.st.NINDEX + 1;
    level.first_index_id = cx.last_index_id;
    const int32_t getnext = APPEND_SET_LOOP_HEAD(cx.work, cx.st, s);
    level.getnext_position = getnext + 1;
    APPEND_LINEMARK(cx.work, cx.st, cx.st.CURLINE);
    cx.st.LASTMARK = cx.st.CURLINE;
    cx.last_opcode = OP_LINEMARK;
    const int32_t d = SET_DIMENSION(cx.work, cx.st, s);
    level.names_expected = d;
    if (PEEK_SIGNIFICANT(cx) == '(') return;
    // No index list: the set's positions become implicit index variables.
    if (cx.st.NINDEX + d > 48) return cx.fail(CSTAT_INDEX_STACK_FULL);
    for (int32_t k = 0; k < d; ++k)
        if (!push_index(cx, nullptr, 0, 0)) return;
    level.names_given = d;
}

// State 11: one name of the index list.
void set_loop_index_name(CompileContext& cx) {
    LoopLevel& level = cx.loops[cx.loop_levels];
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, index);
    if (kind != NAME_NOT_FOUND && kind != NAME_INDEX) return cx.fail(CSTAT_INDEX_NAME_TAKEN);
    if (++level.names_given > level.names_expected) return cx.fail(CSTAT_INDEX_COUNT);
    const int32_t bind = kind == NAME_INDEX ? index : 0;
    if (!push_index(cx, cx.symbol.name, cx.symbol.name_length, bind)) return;
    if (bind != 0) ++level.bound_names;
}

// State 20: '|' opens the loop's condition.
void set_loop_condition(CompileContext& cx) {
    LoopLevel& level = cx.loops[cx.loop_levels];
    split_bound_loop(cx, level);
    EMIT(cx, OP_BEGCND);
    if (level.split) {
        emit_membership_test(cx, level);
        EMIT(cx, OP_DUPETOS);
        level.condition_exit = APPEND_FORWARD_JUMP(cx.work, cx.st, OP_IFGOTO, CONDITION_JUMP_PLACEHOLDER);
        cx.last_opcode = OP_IFGOTO;
    } else if (level.bound_names > 0) {
        emit_binding_tests(cx, level);
        EMIT(cx, OP_DUPETOS);
        level.condition_exit = APPEND_FORWARD_JUMP(cx.work, cx.st, OP_IFGOTO, CONDITION_JUMP_PLACEHOLDER);
        cx.last_opcode = OP_IFGOTO;
    }
    level.getnext_position = -level.getnext_position;
}

// State 14: ':' starts the loop's body.
void set_loop_body(CompileContext& cx) {
    if (cx.loop_levels == 0 || cx.loops[cx.loop_levels].body_started) return cx.fail(CSTAT_SYNTAX);
    LoopLevel& level = cx.loops[cx.loop_levels];
    RELEASE_PENDING_OPERATORS(cx);
    if (cx.paren_count != level.paren_count) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
    split_bound_loop(cx, level);
    const int32_t getnext_opcode = (level.getnext_position < 0 ? -level.getnext_position : level.getnext_position) - 1;
    if (level.getnext_position < 0) {
        if (level.condition_exit != 0) EMIT(cx, OP_AND);
        const int32_t endcnd = cx.st.NUMINS + 1;
        EMIT(cx, OP_ENDCND);
        if (level.condition_exit != 0) PATCH_JUMP(cx.work, cx.st, level.condition_exit, endcnd);
        APPEND_JUMP(cx.work, cx.st, OP_IFGOTO, getnext_opcode);
        cx.last_opcode = OP_IFGOTO;
        level.getnext_position = getnext_opcode + 1;
    } else if (level.bound_names > 0) {
        EMIT(cx, OP_BEGCND);
        if (level.split)
            emit_membership_test(cx, level);
        else
            emit_binding_tests(cx, level);
        EMIT(cx, OP_ENDCND);
        APPEND_JUMP(cx.work, cx.st, OP_IFGOTO, getnext_opcode);
        cx.last_opcode = OP_IFGOTO;
    }
    level.body_started = true;
    update_header_open(cx);
    // The statements of an @FOR( body get frames of their own.
    if (level.token == TOK_FOR) cx.construct_flag = false;
}

// ')' of a set loop; the frame is still on the stack, n = the body's items.
void set_loop_close(CompileContext& cx, int32_t t, int32_t n) {
    if (cx.loop_levels == 0 || cx.loops[cx.loop_levels].token != t) return cx.fail(CSTAT_SYNTAX);
    LoopLevel& level = cx.loops[cx.loop_levels];
    if (level.getnext_position < 0) return cx.fail(CSTAT_OPEN_CONDITION);
    switch (t) {
        case TOK_SUM: EMIT(cx, OP_ADD); break;
        case TOK_MAX_LOOP: EMIT(cx, OP_MAX); break;
        case TOK_MIN_LOOP: EMIT(cx, OP_MIN); break;
        case TOK_PROD: EMIT(cx, OP_MUL); break;
        case TOK_WRITEFOR: EMIT(cx, OP_WRITEFOR, n); break;
        case TOK_FOR: {
            // The ')' must end the construct: ')' or ';' follows.
            int32_t p = cx.st.BUFFPTR;
            const int32_t line = cx.st.CURLINE;
            char next = ' ';
            GETKX2(cx.st, ' ', cx.st.SRCBUF, p, cx.st.SRCBUFLEN, 0, next);
            cx.st.CURLINE = line;
            if (next != ')' && next != ';') {
                cx.errpos = p;
                return cx.fail(CSTAT_SYNTAX);
            }
            // Its last body statement ends here.
            if (cx.statement_begun) {
                CLOSE_ROW(cx);
                if (cx.done) return;
            }
            cx.row_kind = ROW_KIND_NONE;
            break;
        }
        default:
            break;
    }
    const int32_t loop_exit = APPEND_SET_LOOP_TAIL(cx.work, cx.st, level.getnext_position - 1);
    // The outer levels of a split loop close the same way, innermost first.
    for (size_t q = level.outer_getnexts.size(); q-- > 0;) {
        if (t == TOK_FOR) EMIT(cx, OP_ENDFOR);
        APPEND_SET_LOOP_TAIL(cx.work, cx.st, level.outer_getnexts[q]);
    }
    cx.last_opcode = OP_POPSET;
    if (t == TOK_WRITEFOR) {
        cx.writefor_end = cx.st.NUMINS;
        cx.writefor_count = n;
    }
    if (t == TOK_FOR) EMIT(cx, OP_ENDFOR);
    if (t == TOK_SUM || t == TOK_PROD) APPEND_INSTRUCTION(cx.work, cx.st, OP_NOP_CLOSE, NOP_MARK_SUM);
    if (t == TOK_MAX_LOOP || t == TOK_MIN_LOOP) APPEND_INSTRUCTION(cx.work, cx.st, OP_NOP_CLOSE, NOP_MARK_MAX);
    if (t == TOK_WRITEFOR && cx.st.OUTWRITES > 0) --cx.st.OUTWRITES;
    if (!level.break_jumps.empty()) {
        // Only @FOR( (and @WHILE() may hold breaks, and only in CALC. A
        // break leaves the way the last GETNEXT does, through the POPSET
        // that closes the loop's set frame and the ENDFOR after it: a jump
        // past them would leave the frame open, and every later loop and
        // set function would step that frame instead of its own. (An @FOR(
        // is never split into levels, so this POPSET is its only one.)
        if (!cx.in_calc || t != TOK_FOR) return cx.fail(CSTAT_BREAK_PLACE);
        for (int32_t q : level.break_jumps) PATCH_JUMP(cx.work, cx.st, q, loop_exit);
        level.break_jumps.clear();
    }
    cx.st.NINDEX = level.first_index - 1;
    // A loop's index numbers name its slots of the run's loop-index slots,
    // which the loop gives back when it ends: a loop that follows it uses
    // the same numbers again.
    cx.last_index_id = level.first_index_id;
    --cx.loop_levels;
    --cx.open_loops;
    update_header_open(cx);
    cx.opstack.resize(cx.opstack.size() - 2);
    if (t == TOK_FOR) {
        // The construct is a statement of its own, complete with its ENDFOR.
        cx.statement_begun = true;
        cx.statement_tokens = 2;
    }
}

// ---- @SIZE(, @IN(, @INSERT(, @INDEX(, @DETERMINANT( ----

// State 24: @SIZE( reads its set and its ')'.
void size_call(CompileContext& cx) {
    SymbolValue value;
    if (!read_token(cx, TOK_NAME, value)) return cx.done ? void() : cx.fail(CSTAT_BAD_SET);
    int32_t kind = 0, s = 0;
    FIND_MODEL_NAME(cx.work, cx.st, value.name, kind, s);
    if (kind != NAME_SET) return cx.fail(CSTAT_BAD_SET);
    if (!read_token(cx, TOK_RPAREN, value)) return cx.done ? void() : cx.fail(CSTAT_SYNTAX);
    if (!mark_set_used(cx, s)) return;
    EMIT(cx, OP_SIZE, s);
    cx.st.NAMESTART = 11;
    cx.istate = 18;
}

// State 59: @IN( and @INSERT( read their set; one ',' per index follows.
void in_call_open(CompileContext& cx) {
    SymbolValue value;
    if (!read_token(cx, TOK_NAME, value)) return cx.done ? void() : cx.fail(CSTAT_BAD_IN);
    int32_t kind = 0, s = 0;
    FIND_MODEL_NAME(cx.work, cx.st, value.name, kind, s);
    if (kind != NAME_SET) return cx.fail(CSTAT_BAD_IN);
    if (!mark_set_used(cx, s)) return;
    cx.opstack.push_back({s, SLOT_CALL_OBJECT});
    cx.opstack.push_back({SET_DIMENSION(cx.work, cx.st, s) + 1, SLOT_OPERATOR});
    cx.opstack.push_back({cx.token, SLOT_OPERATOR});
    ++cx.paren_count;
    if (cx.token == TOK_IN) EMIT(cx, OP_STOPGEN);
}

// The member argument of @INDEX(: a member of a primitive set by its
// position, any other name or text as a text.
void index_member(CompileContext& cx) {
    const size_t n = cx.opstack.size();
    if (n < 3 || cx.opstack[n - 1].value != TOK_INDEX) return cx.fail(CSTAT_BAD_INDEX_CALL);
    OpSlot& marker = cx.opstack[n - 2];
    if (marker.value == INDEX_HAS_MEMBER) return cx.fail(CSTAT_BAD_INDEX_CALL);
    const int32_t set = cx.opstack[n - 3].value;
    if (cx.token == TOK_NAME) {
        int32_t s = set > 0 && IS_PRIMITIVE_SET(cx.work, cx.st, set) ? set : 0;
        int32_t pos = 0;
        FIND_PRIMITIVE_MEMBER(cx.work, cx.st, cx.symbol.name, s, pos);
        if (pos > 0) {
            APPEND_PUSHN(cx.work, cx.st, pos);
            cx.last_opcode = OP_PUSHN;
        } else {
            APPEND_PUSH_STR(cx.work, cx.st, cx.symbol.name, cx.symbol.name_length);
            cx.last_opcode = OP_PUSH_STR;
            cx.threadsafe = 0;
        }
    } else {
        APPEND_PUSH_STR(cx.work, cx.st, cx.symbol.text, cx.symbol.text_length);
        cx.last_opcode = OP_PUSH_STR;
        cx.threadsafe = 0;
    }
    marker.value = INDEX_HAS_MEMBER;
}

void index_call(CompileContext& cx) {
    const size_t n = cx.opstack.size();
    switch (cx.istate) {
        case 80:  // @INDEX(
            EMIT(cx, OP_STOPGEN);
            cx.opstack.push_back({0, SLOT_CALL_OBJECT});
            cx.opstack.push_back({INDEX_NO_MEMBER, SLOT_OPERATOR});
            cx.opstack.push_back({TOK_INDEX, SLOT_OPERATOR});
            ++cx.paren_count;
            return;
        case 81: {  // the first argument: a set, or the member
            if (cx.token == TOK_NAME) {
                int32_t kind = 0, s = 0;
                FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, s);
                if (kind == NAME_SET && n >= 3) {
                    if (!mark_set_used(cx, s)) return;
                    cx.opstack[n - 3].value = s;
                    return;
                }
            }
            return index_member(cx);
        }
        case 82:  // ',' after the set
            if (n < 3 || cx.opstack[n - 3].value == 0 || cx.opstack[n - 2].value == INDEX_HAS_MEMBER)
                return cx.fail(CSTAT_BAD_INDEX_CALL);
            return;
        case 83: case 118:
            return index_member(cx);
        default:  // 84: nothing to do
            return;
    }
}

void determinant_call(CompileContext& cx) {
    switch (cx.istate) {
        case 153:
            // D, ERR = @DETERMINANT( A); writes its results (marked below the
            // attribute); a bare call would leave its value behind and is
            // refused.
            if (CALC_DETERMINANT_STATEMENT(cx)) {
                if (cx.done) return;
                cx.opstack.push_back({TOK_DETERMINANT, SLOT_OPERATOR});
            } else if (cx.statement_tokens == 1 && cx.row_kind == ROW_KIND_NONE) {
                return cx.fail(CSTAT_BAD_DETERMINANT);
            }
            ++cx.paren_count;
            return;
        case 154: {
            int32_t kind = 0, a = 0;
            FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, a);
            const int32_t s = kind == NAME_ATTRIBUTE ? owner_set(cx, a) : 0;
            // Two index sets with equal member counts, as the run checks again.
            if (s == 0 || !is_true(IS_SQUARE_MATRIX(cx.work, cx.st, s))) return cx.fail(CSTAT_BAD_DETERMINANT);
            cx.opstack.push_back({a, SLOT_CALL_OBJECT});
            return;
        }
        default: {  // 155, after ')'
            --cx.paren_count;
            if (cx.opstack.empty() || cx.opstack.back().tag != SLOT_CALL_OBJECT) return cx.fail(CSTAT_SYNTAX);
            const int32_t a = cx.opstack.back().value;
            cx.opstack.pop_back();
            cx.st.NAMESTART = 11;
            cx.istate = 18;
            if (!cx.opstack.empty() && cx.opstack.back().tag == SLOT_OPERATOR &&
                cx.opstack.back().value == TOK_DETERMINANT) {
                cx.opstack.pop_back();
                EMIT(cx, OP_PSHATREF, a);
                return CALC_INPUT_CALL_CLOSE(cx, TOK_DETERMINANT, 1);
            }
            EMIT(cx, OP_DETERM_SCLR, a);
            return;
        }
    }
}

// ---- closing calls ----

// Argument-count check at ')'; n = the arguments given. False after failing.
bool close_counter(CompileContext& cx, int32_t start, int32_t& n) {
    static constexpr int32_t kNoArgumentStates[] = {7, 63, 105, 114, 116, 134, 135, 139};
    int32_t counter = cx.opstack[cx.opstack.size() - 2].value;
    bool empty_call = false;
    if (counter == 1 || counter == -1 || counter == 0)
        for (int32_t s : kNoArgumentStates)
            if (cx.prev_state == s) empty_call = true;
    // A function without arguments takes none (a call given one would leave
    // its value on the stack for a later statement to trip over).
    if (counter == 0 && !empty_call) {
        cx.fail(CSTAT_ARGUMENT_COUNT);
        return false;
    }
    if (!empty_call) --counter;
    if (counter >= 1) {
        cx.fail(CSTAT_ARGUMENT_COUNT);
        return false;
    }
    n = counter <= -1 ? -1 - counter : start;
    return true;
}

// Step 6 of a call's close: the function's opcode with its count.
void function_close(CompileContext& cx, int32_t t, int32_t n) {
    if (cx.in_calc && IS_CALC_INPUT_CALL(t)) return CALC_INPUT_CALL_CLOSE(cx, t, n);
    if (closes_in_other_sections(t)) return cx.fail(CSTAT_NOT_SUPPORTED);
    const int32_t opcode = TOKEN_OPCODE(t);
    if (opcode == NO_TOKEN_OPCODE) return cx.fail(CSTAT_SYNTAX);
    bool counted = false;
    switch (t) {
        case TOK_SMAX: case TOK_SMIN: case TOK_MULTINV:
            if (n < 1) return cx.fail(CSTAT_SYNTAX);
            counted = true;
            break;
        case TOK_USER:
            if (n < 1) return cx.fail(CSTAT_SYNTAX);
            if (cx.st.IFACECODE != 13 && cx.st.IFACECODE != 14) return cx.fail(CSTAT_NO_USER_FUNCTION);
            ++cx.st.NEXTREFS;
            counted = true;
            break;
        case TOK_SET:
            if (n < 1 || n > 3) return cx.fail(CSTAT_BAD_SET_CALL);
            counted = true;
            break;
        case TOK_APISET:
            if (n < 1 || n > 3) return cx.fail(CSTAT_ARGUMENT_COUNT);
            counted = true;
            break;
        case TOK_QRAND:
            if (n > 1) return cx.fail(CSTAT_SYNTAX);
            counted = true;
            break;
        case TOK_SOLU:
            if (n > 3) return cx.fail(CSTAT_BAD_SOLU);
            counted = true;
            break;
        case TOK_DIVERT:
            if (n > 2) return cx.fail(CSTAT_ARGUMENT_COUNT);
            counted = true;
            break;
        case TOK_SOLVERLOG:
            if (n > 1) return cx.fail(CSTAT_ARGUMENT_COUNT);
            counted = true;
            break;
        case TOK_SPCHANCE:
            if (n < 2 || n > 4) return cx.fail(CSTAT_BAD_SPCHANCE);
            counted = true;
            break;
        case TOK_WRITE: case TOK_OKBOX: case TOK_STOP: case TOK_PAUSE: case TOK_CHART: case TOK_TABLE:
        case TOK_RCMD:
            counted = true;
            break;
        default:
            counted = is_chart_function(t);
            break;
    }
    if (is_date_function(t)) EMIT(cx, OP_BEGINGEN);
    if (counted) {
        EMIT(cx, opcode, n);
    } else {
        EMIT(cx, opcode);
    }
    if (is_write_item(t) && cx.st.OUTWRITES > 0) --cx.st.OUTWRITES;
    // In the model section a call's end is marked for the later passes.
    if (in_model_section(cx)) APPEND_INSTRUCTION(cx.work, cx.st, OP_NOP_CLOSE, t);
}

}  // namespace

// ---- the tables ----

int32_t TOKEN_ARGS(int32_t code) {
    return code >= 1 && code <= TOKEN_COUNT ? token_tables().args[static_cast<size_t>(code)] : 1;
}

int32_t TOKEN_OPCODE(int32_t code) {
    return code >= 1 && code <= TOKEN_COUNT ? token_tables().opcode[static_cast<size_t>(code)] : NO_TOKEN_OPCODE;
}

// ---- the actions ----

void NAME_OPERAND_ACTION(CompileContext& cx) {
    if (cx.token != TOK_NAME) return cx.fail(CSTAT_SYNTAX);
    PRXTYPE& st = cx.st;
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, st, cx.symbol.name, kind, index);
    const bool target = CALC_TARGET_POSITION(cx);
    const bool statement_start = target && !cx.after_target_comma;
    cx.after_target_comma = false;
    if (kind == NAME_NOT_FOUND && cx.in_calc && cx.prev_state == 6 &&
        is_true(KEYWORD_AHEAD(st, TOK_DOTDOT, st.BUFFPTR))) {
        // The first end of a member range "S = A .. B;": kept for the range.
        cx.range_first.assign(cx.symbol.name, static_cast<size_t>(std::max(cx.symbol.name_length, 0)));
        return;
    }
    if (kind == NAME_NOT_FOUND) {
        // A member of a primitive set may stand for its position.
        if (st.USEPNM >= 1) {
            int32_t s = 0, pos = 0;
            FIND_PRIMITIVE_MEMBER(cx.work, st, cx.symbol.name, s, pos);
            if (pos > 0) {
                APPEND_PUSHN(cx.work, st, pos);
                cx.last_opcode = OP_PUSHN;
                return;
            }
        }
        if (undeclared_procedure_call(cx, statement_start)) return;
        index = declare_scalar(cx);
        if (cx.done) return;
        kind = NAME_SCALAR;
    }
    if (target) {
        // A CALC assignment's target: a scalar, a set, or a whole attribute
        // before ',' or before '=' and a call that takes targets.
        const char next = PEEK_SIGNIFICANT(cx);
        const bool counted = next == ',' || next == '=';
        switch (kind) {
            case NAME_SCALAR:
                EMIT(cx, OP_PUSHV, index);
                if (counted) COUNT_CALC_TARGET(cx, kind, index);
                return;
            case NAME_SET:
                if (next == '(') break;
                EMIT(cx, OP_PSHSTREF, index);
                if (counted) COUNT_CALC_TARGET(cx, kind, index);
                return;
            case NAME_ATTRIBUTE:
                if (next != ',' && !(next == '=' && CALC_CALL_AFTER_EQUALS(cx))) break;
                EMIT(cx, OP_PSHATREF, index);
                COUNT_CALC_TARGET(cx, kind, index);
                return;
            default:
                break;
        }
    }
    switch (kind) {
        case NAME_SCALAR: return EMIT(cx, OP_PUSHV, index);
        case NAME_SET: return set_operand(cx, index);
        case NAME_ATTRIBUTE: return attribute_operand(cx, index);
        case NAME_INDEX: return EMIT(cx, OP_PUSHX, st.INDEXID[index - 1]);
        case NAME_ROW: return row_name_operand(cx, index);
        case NAME_SUBMODEL:
            if (!cx.in_calc) return cx.fail(CSTAT_BAD_SUBMODEL);
            return EMIT(cx, OP_PUSHSUBM, index);
        case NAME_PROCEDURE: return procedure_operand(cx, index);
        case NAME_PROC_PARAMETER:
            if (!cx.in_calc) return cx.fail(CSTAT_SYNTAX);
            return EMIT(cx, OP_PUSHDUMMYVAR, index);
        default:
            return cx.fail(CSTAT_SYNTAX);
    }
}

void FUNCTION_OPEN_ACTION(CompileContext& cx) {
    const int32_t t = cx.token;
    // These map to opcodes that carry an operand word their close never
    // writes, which would misalign the instruction list. @SYSTEM( and @RIM(
    // are functions of the language that this system does not run: they are
    // refused as not supported, like the other functions without a
    // behaviour, wherever an operand may stand.
    if (t == TOK_SYSTEM || t == TOK_RIM) return cx.fail(CSTAT_NOT_SUPPORTED);
    if (t == TOK_BREAK_CALL) return cx.fail(CSTAT_SYNTAX);
    if (closes_in_other_sections(t)) return cx.fail(CSTAT_NOT_SUPPORTED);
    cx.opstack.push_back({TOKEN_ARGS(t), SLOT_OPERATOR});
    cx.opstack.push_back({t, SLOT_OPERATOR});
    ++cx.paren_count;
    if (is_write_item(t)) ++cx.st.OUTWRITES;
    // The date functions are evaluated whole by the generator.
    if (is_date_function(t)) EMIT(cx, OP_STOPGEN);
}

void SUBSCRIPT_OPEN_ACTION(CompileContext& cx) {
    if (!cx.subscript_frame_open) return cx.fail(CSTAT_SYNTAX);
    cx.subscript_frame_open = false;
    ++cx.paren_count;
    EMIT(cx, OP_BEGSUBSCR);
}

void ARGUMENT_SEPARATOR_ACTION(CompileContext& cx) {
    RELEASE_PENDING_OPERATORS(cx);
    const size_t n = cx.opstack.size();
    // Between the targets of a CALC assignment.
    if (CALC_TARGET_SEPARATOR(cx)) return;
    if (n < 2 || innermost_frame(cx) != static_cast<int32_t>(n) - 1) return cx.fail(CSTAT_SYNTAX);
    OpSlot& counter = cx.opstack[n - 2];
    if (counter.value == 1 || (counter.value == 0 && counter.tag == SLOT_OPERATOR))
        return cx.fail(CSTAT_ARGUMENT_COUNT);
    --counter.value;
}

void FRAME_CLOSE_ACTION(CompileContext& cx) {
    const size_t n = cx.opstack.size();
    if (n < 2 || innermost_frame(cx) != static_cast<int32_t>(n) - 1) return cx.fail(CSTAT_SYNTAX);
    const OpSlot top = cx.opstack.back();

    // Subscripts and procedure arguments.
    if (top.tag != SLOT_OPERATOR) {
        int32_t given = 0;
        if (!close_counter(cx, 0, given)) return;
        cx.opstack.resize(n - 2);
        EMIT(cx, OP_ENDSUBSCR);
        switch (top.tag) {
            case SLOT_ATTRIBUTE: {
                return push_attribute(cx, top.value, owner_set(cx, top.value));
            }
            case SLOT_SET:
                EMIT(cx, OP_PUSHSETN, top.value);
                cx.threadsafe = 0;
                return;
            case SLOT_ROW_NAME:
                return EMIT(cx, OP_PUSHSR, top.value);
            default:  // a procedure call is a statement
                EMIT(cx, OP_EXECPROC, top.value);
                cx.istate = STATEMENT_START_STATE;
                return;
        }
    }

    const int32_t t = top.value;
    int32_t given = 0;
    if (t == TOK_INDEX) {
        // @INDEX( takes an optional set and exactly one member.
        if (n < 3 || cx.opstack[n - 2].value != INDEX_HAS_MEMBER) return cx.fail(CSTAT_BAD_INDEX_CALL);
        const int32_t set = cx.opstack[n - 3].value;
        cx.opstack.resize(n - 3);
        EMIT(cx, OP_BEGINGEN);
        return EMIT(cx, OP_INDEX, set);
    }
    if (!close_counter(cx, TOKEN_ARGS(t), given)) return;
    if (is_set_loop(t)) return set_loop_close(cx, t, given);
    cx.opstack.resize(n - 2);
    if (is_declaration(t)) return DECLARATION_CLOSE_ACTION(cx, t, given);
    if (t == TOK_IN || t == TOK_INSERT) {
        if (cx.opstack.empty() || cx.opstack.back().tag != SLOT_CALL_OBJECT) return cx.fail(CSTAT_BAD_IN);
        const int32_t set = cx.opstack.back().value;
        cx.opstack.pop_back();
        if (t == TOK_IN) {
            EMIT(cx, OP_BEGINGEN);
            return EMIT(cx, OP_IN, set);
        }
        EMIT(cx, OP_INSERT, set);
        if (in_model_section(cx)) APPEND_INSTRUCTION(cx.work, cx.st, OP_NOP_CLOSE, t);
        return;
    }
    function_close(cx, t, given);
}

void SET_LOOP_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case 8: case 19: return set_loop_open(cx);
        case 9: return set_loop_set(cx);
        case 10: ++cx.paren_count; return;
        case 11: return set_loop_index_name(cx);
        case 12: {
            const LoopLevel& level = cx.loops[cx.loop_levels];
            if (level.names_given >= level.names_expected) return cx.fail(CSTAT_INDEX_COUNT);
            return;
        }
        case 13: {
            const LoopLevel& level = cx.loops[cx.loop_levels];
            if (level.names_given != level.names_expected) return cx.fail(CSTAT_INDEX_COUNT);
            --cx.paren_count;
            return;
        }
        case 14: return set_loop_body(cx);
        case 20: return set_loop_condition(cx);
        case 24: return size_call(cx);
        default: return cx.fail(CSTAT_INTERNAL);
    }
}

void SPECIAL_FUNCTION_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case 59: return in_call_open(cx);
        case 153: case 154: case 155: return determinant_call(cx);
        default: return index_call(cx);
    }
}
