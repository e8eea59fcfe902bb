// Stochastic programming declarations: the stage, distribution, outcome-table,
// correlation and sample-size declarations @SPSTGVAR( .. @SPDISTSMST( close
// like the declarations of variable domains (the opcode alone, the statement
// a declaration row); @SPDISTTABLE( opens with its own state and closes with
// its opcode and argument count. @SPCHANCE( and the scenario queries compile
// as ordinary function calls.
#include "engine/compiler/actions.h"
#include "engine/compiler/expression_actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"

namespace {

constexpr int32_t kCallState = 7;  // a call was opened: its arguments follow

}  // namespace

void STOCHASTIC_DECLARATION_CLOSE_ACTION(CompileContext& cx, int32_t token, int32_t arguments) {
    if (token < TOK_SPSTGVAR || token > TOK_SPDISTSMST) return cx.fail(CSTAT_INTERNAL);
    const int32_t opcode = TOKEN_OPCODE(token);
    if (opcode == NO_TOKEN_OPCODE) return cx.fail(CSTAT_INTERNAL);
    if (token == TOK_SPDISTTABLE) {
        if (cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_SYNTAX);
        if (arguments < 2 || arguments > 3) return cx.fail(CSTAT_SYNTAX);
        cx.row_kind = ROW_KIND_DECLARATION;
        return EMIT(cx, opcode, arguments);
    }
    // The declaration is the whole statement.
    if (cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_TOO_MANY_RELATIONS);
    cx.row_kind = ROW_KIND_DECLARATION;
    EMIT(cx, opcode);
}

void SPDISTTABLE_OPEN_ACTION(CompileContext& cx) {
    // Only as a statement of the model section of its own; in CALC, SETS,
    // DATA and INIT sections it is no statement.
    if (cx.in_calc || cx.st.COMPSECTION != COMPILE_SECTION_MODEL || cx.row_kind != ROW_KIND_NONE)
        return cx.fail(CSTAT_SYNTAX);
    FUNCTION_OPEN_ACTION(cx);
    // The state has no token list of its own: the arguments are read as
    // those of any call.
    cx.istate = kCallState;
}
