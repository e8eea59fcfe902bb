// The symbolic row evaluator folds an @function whose arguments are all known
// by running the @function library's own handler on them, so a fold gives the
// same value (and the same domain verdict) as the numeric run would.
#include <cmath>
#include <memory>

#include "engine/executor/exec_frame.h"
#include "engine/executor/executor_calls.h"
#include "engine/executor/interpreter.h"

void SYMBOLIC_LIBRARY_FOLD(WORKWORD* work, PRXTYPE& st, int32_t op, int32_t n, const double* args,
                           double& value, int32_t& status) {
    constexpr int32_t kFolded = 0, kCannotRun = 1, kInvalid = 2;
    value = 0.0;
    status = kCannotRun;
    if (n < 0 || n >= EVAL_STACK_LIMIT) return;

    auto frame = std::make_unique<ExecFrame>();
    ExecFrame& f = *frame;
    reset_frame(f);
    f.evaluator = true;
    // The opcode, then the argument count for the functions that carry one.
    const int32_t code[2] = {op, n};
    f.code = code;
    f.IP = 1;
    f.IEND = 2;
    for (int32_t i = 0; i < n; ++i) push_value(f, args[i]);

    int32_t run_status = 0;
    bool handled = false;
    // Handlers write message arguments into the state record; the symbolic
    // pass runs on several threads, so folds through the library take turns.
#pragma omp critical(symbolic_library_fold)
    handled = dispatch_functions(work, st, f, op, run_status);

    if (handled && run_status == 0 && f.top == 1) {
        const bool clean = f.flag[1] == 0 && f.tag[1] != TAG_UNDEFINED && f.tag[1] != TAG_TEXT;
        if (clean && std::isfinite(f.value[1])) {
            value = f.value[1];
            status = kFolded;
        } else {
            status = kInvalid;
        }
    } else if (handled && run_status == EVAL_UNDEFINED_ARITHMETIC) {
        status = kInvalid;
    }
    release_frame(st, f);
}
