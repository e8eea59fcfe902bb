// The actions of the operator mechanics: operands that need no model table
// (numbers, quoted texts), unary and binary operators, plain parentheses, the
// objective and the relations.
#include <cstdint>

#include "engine/compiler/actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"

namespace {

// Argument counter of a plain parenthesis frame: one expression.
constexpr int32_t kParenthesisArguments = 1;

// States after which ')' closes a call that has no argument.
bool no_argument_state(int32_t s) {
    switch (s) {
        case 7: case 63: case 105: case 114: case 116: case 134: case 135: case 139: return true;
        default: return false;
    }
}

}  // namespace

// A plus sign leaves no trace. A minus gets its own token so that it is not taken for the binary
// one, and nothing is emitted yet because the operand is still to come.
void UNARY_OPERATOR_ACTION(CompileContext& cx) {
    if (cx.token == TOK_PLUS) return;
    const int32_t op = cx.token == TOK_MINUS ? TOK_UNARY_MINUS : cx.token;
    cx.opstack.push_back({op, SLOT_OPERATOR});
}

void OPERAND_ACTION(CompileContext& cx) {
    // A name keeps the flag as it is, so NAME_OPERAND_ACTION can still see it.
    if (cx.token != TOK_NAME) cx.after_target_comma = false;
    switch (cx.token) {
        case TOK_NUMBER:
            APPEND_PUSHN(cx.work, cx.st, cx.symbol.real_value);
            cx.last_opcode = OP_PUSHN;
            return;
        case TOK_QUOTED:
            APPEND_PUSH_STR(cx.work, cx.st, cx.symbol.text, cx.symbol.text_length);
            cx.last_opcode = OP_PUSH_STR;
            cx.threadsafe = 0;
            return;
        default:
            return NAME_OPERAND_ACTION(cx);
    }
}

// Emits the waiting operators that bind at least as tightly as the new one, then stacks the new
// one. In a - b - c the first minus is emitted when the second arrives, so equal precedence groups
// from the left.
void BINARY_OPERATOR_ACTION(CompileContext& cx) {
    const int32_t precedence = OPERATOR_PRECEDENCE(cx, cx.token);
    while (!cx.opstack.empty()) {
        const OpSlot top = cx.opstack.back();
        if (top.tag != SLOT_OPERATOR && top.tag != SLOT_WHOLE_ARGS) break;
        // An open frame ends the release: operators below it belong to the expression outside.
        if (top.value >= FIRST_FRAME_TOKEN || OPERATOR_PRECEDENCE(cx, top.value) < precedence) break;
        EMIT(cx, OPERATOR_OPCODE(top.value));
        cx.opstack.pop_back();
    }
    cx.opstack.push_back({cx.token, SLOT_OPERATOR});
}

void OPEN_PARENTHESIS_ACTION(CompileContext& cx) {
    if (cx.token != TOK_LPAREN) return FUNCTION_OPEN_ACTION(cx);
    // The counter goes beneath the marker, and CLOSE_PARENTHESIS_ACTION reads them as a pair at n
    // - 2 and n - 1. Both carry the operator tag, so their order is what tells them apart.
    cx.opstack.push_back({kParenthesisArguments, SLOT_OPERATOR});
    cx.opstack.push_back({TOK_LPAREN, SLOT_OPERATOR});
    ++cx.paren_count;
}

void CLOSE_PARENTHESIS_ACTION(CompileContext& cx) {
    if (--cx.paren_count < 0) return cx.fail(CSTAT_MISSING_LEFT_PAREN);
    // The operators of the inner expression must be emitted first, as they lie above the frame
    // marker that is tested next.
    RELEASE_PENDING_OPERATORS(cx);
    const size_t n = cx.opstack.size();
    if (n < 2 || cx.opstack[n - 1].tag != SLOT_OPERATOR || cx.opstack[n - 1].value != TOK_LPAREN)
        return FRAME_CLOSE_ACTION(cx);
    // A parenthesis holds exactly one expression.
    int32_t counter = cx.opstack[n - 2].value;
    // With an expression inside, the counter drops from 1 to 0 and passes. After one of the
    // no-argument states it stays 1 and the next test rejects the parenthesis.
    if (!((counter == 1 || counter == -1) && no_argument_state(cx.prev_state))) --counter;
    if (counter >= 1) return cx.fail(compile_status(ERR_IMPROPER_NUMBER_ARGUMENTS));
    cx.opstack.resize(n - 2);
    EMIT(cx, OP_NOP_CLOSE, TOK_LPAREN);
}

void OBJECTIVE_ACTION(CompileContext& cx) {
    if (cx.in_calc) return cx.fail(CSTAT_CALC_FORMAT);
    // The formula relies on the two token codes being 18 and 19: 74 - 72 is 2 and 74 - 76 is -2.
    // Renumbering either token breaks it.
    cx.row_kind = 74 - 4 * cx.token;  // MAX= 2, MIN= -2
}

void RELATION_ACTION(CompileContext& cx) {
    if (cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_TOO_MANY_RELATIONS);
    if (cx.in_calc && cx.token != TOK_EQ) return cx.fail(CSTAT_CALC_FORMAT);
    if (cx.st.OUTWRITES >= 1) return cx.fail(CSTAT_RELATION_IN_WRITE);
    switch (cx.token) {
        case TOK_EQ: case TOK_EQ_CONVEX: cx.row_kind = ROW_KIND_EQUAL; break;
        // A strict less-than gives the same row kind as less-or-equal, and the convex form differs
        // just by the mark emitted below.
        case TOK_LE: case TOK_LE_CONVEX: case TOK_LT: cx.row_kind = ROW_KIND_LESS; break;
        default: cx.row_kind = ROW_KIND_GREATER; break;
    }
    // The convexity marks stand before the left side's pending operators.
    if (cx.token == TOK_LE_CONVEX) EMIT(cx, OP_CONVEXROW);
    if (cx.token == TOK_EQ_CONVEX) EMIT(cx, OP_QCONVEXROW);
    if (cx.token == TOK_GE_CONCAVE) EMIT(cx, OP_CONCAVEROW);
    // Completes the left side, so that its operators are not still waiting when the right side is
    // read.
    RELEASE_PENDING_OPERATORS(cx);
    if (!CHECK_STATEMENT_PARENTHESES(cx)) return;
    // A set-loop condition still open (a '|' without its ':').
    if (cx.loop_levels > 0 && cx.loops[cx.loop_levels].getnext_position < 0) cx.fail(CSTAT_SYNTAX);
}
