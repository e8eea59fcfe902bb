// Declarations of variable domains and model structure: @GIN(, @BND(,
// @BIN(, @FREE(, @SEMIC(, @SOS1( .. @SOS3(, @CARD(, @PRIORITY(, @ALLDIFF(,
// @BLOCKROW( and @WARN(. They are written as calls that make up a statement
// of their own: the arguments compile as ordinary expressions, the call's
// ')' emits the declaration's opcode (no argument count, no end-of-call
// marker) and makes the statement a declaration row, which the statement end
// closes with ENDROW 3. The row generator and the executor give the opcodes
// their meaning; the compiler imposes nothing on the argument values.
#include "engine/compiler/actions.h"
#include "engine/compiler/expression_actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/kernel/memory.h"

namespace {

// The domain declarations are @GIN( .. @ALLDIFF( (including @PRIORITY(),
// @BLOCKROW( and @WARN(.
bool domain_declaration(int32_t token) {
    return (token >= TOK_GIN && token <= TOK_ALLDIFF) || token == TOK_BLOCKROW || token == TOK_WARN;
}

}  // namespace

int32_t DECLARATION_OPCODE(int32_t token) {
    return domain_declaration(token) ? TOKEN_OPCODE(token) : 0;
}

void DECLARATION_CLOSE_ACTION(CompileContext& cx, int32_t token, int32_t arguments) {
    const int32_t opcode = DECLARATION_OPCODE(token);
    if (opcode == 0) return STOCHASTIC_DECLARATION_CLOSE_ACTION(cx, token, arguments);
    // A declaration is the whole statement: no relation, objective or other
    // declaration may have come first.
    if (cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_TOO_MANY_RELATIONS);
    cx.row_kind = ROW_KIND_DECLARATION;
    EMIT(cx, opcode);
}

void WARN_OPEN_ACTION(CompileContext& cx) {
    cx.opstack.push_back({TOKEN_ARGS(TOK_WARN), SLOT_OPERATOR});
    cx.opstack.push_back({TOK_WARN, SLOT_OPERATOR});
    ++cx.paren_count;
    // The message, quoted or bare, is the first argument.
    char text[SYMBOL_TEXT_LEN];
    int32_t length = 0;
    READ_TEXT_SYMBOL(cx.work, cx.st, model_text(cx), cx.st.MODPTR, cx.txtend, text, length);
    APPEND_PUSH_STR(cx.work, cx.st, text, length);
    cx.last_opcode = OP_PUSH_STR;
    cx.threadsafe = 0;
}
