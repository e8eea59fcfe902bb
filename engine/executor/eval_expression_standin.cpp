// Stand-in until the model executor exists. Without an evaluator no
// expression can be computed: the call reports EVAL_NOT_AVAILABLE (callers
// print their "executor error" message), unless a test has installed its own
// evaluator. Weak definition, replaced by the real evaluator when linked.
#include "engine/executor/eval_expression_standin.h"

namespace {
EvalExpressionFn g_installed = nullptr;
}

void set_eval_expression_standin(EvalExpressionFn fn) { g_installed = fn; }

__attribute__((weak)) int32_t EVAL_EXPRESSION(WORKWORD* work, PRXTYPE& st, const int32_t* code,
                                              int32_t first, int32_t last, const int32_t* slots,
                                              int32_t nslots, const int32_t* atx, int32_t& stop,
                                              int32_t to_file, int32_t& status, double& aux,
                                              double& result) {
    aux = 0.0;
    result = 0.0;
    if (g_installed != nullptr)
        return g_installed(work, st, code, first, last, slots, nslots, atx, stop, to_file, status,
                           aux, result);
    stop = last;
    status = EVAL_NOT_AVAILABLE;
    return LFALSE;
}
