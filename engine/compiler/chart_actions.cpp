// Statement functions of CALC sections (state 116): the chart functions
// @CHART( and @CHARTBAR( .. @CHARTGANTT(, and @SET(, @APISET(, @DIVERT(,
// @SOLVERLOG(, @SOLU( and @TABLE(. Each is the whole statement: the call is
// opened like any function (its arguments compile as usual and its close
// writes the opcode and the argument count), the statement becomes an output
// statement (row kind 4), which the statement end closes with ENDROW 4 unless
// the opcode is a statement of its own. The chart builders read the
// arguments when the CALC section runs; attributes, row names and sets named
// directly as chart arguments are passed whole (see the operand actions).
#include "engine/compiler/actions.h"
#include "engine/compiler/chart_actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/kernel/chart_host.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"

bool IS_CHART_TOKEN(int32_t token) {
    return token == TOK_CHART || (token >= TOK_CHARTBAR && token <= TOK_CHARTGANTT);
}

void STATEMENT_FUNCTION_ACTION(CompileContext& cx) {
    // The model section refuses these tokens before any action runs (73);
    // DATA, INIT and SETS sections come here.
    if (!cx.in_calc) return cx.fail(CSTAT_CALC_ONLY);
    if (cx.row_kind != ROW_KIND_NONE) return cx.fail(CSTAT_SYNTAX);
    // The callable library makes charts only for a caller that installed a
    // chart host.
    if (IS_CHART_TOKEN(cx.token) && is_true(IS_API_BUILD()) && !chart_host_installed())
        return cx.fail(CSTAT_CHARTS_NOT_IN_API);
    cx.row_kind = ROW_KIND_OUTPUT;
    FUNCTION_OPEN_ACTION(cx);
}

bool OUTPUT_STATEMENT_OPCODE(int32_t opcode) {
    switch (opcode) {
        case OP_SET: case OP_APISET: case OP_GEN: case OP_PICTURE: case OP_SMPI: case OP_SMPS: case OP_STOP:
        case OP_CHART: case OP_DIVERT: case OP_SPDISTTABLE:
            return true;
        default:
            return opcode >= OP_CHARTBAR && opcode <= OP_CHARTGANTT;
    }
}
