// Steps shared by the @function handlers of both interpreters: taking the
// arguments off the value stack, the text and deferred-error tests, domain
// errors and storing the result. See exec_frame.h for the dispatch protocol.
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

namespace function_args {

// The status of a text where a number is required (4 in both interpreters).
inline int32_t text_status(const ExecFrame& f) {
    return f.evaluator ? EVAL_TEXT_IN_ARITHMETIC : RUN_TEXT_IN_ARITHMETIC;
}
inline bool plain(const ExecFrame& f, int32_t pos) { return f.tag[pos] == TAG_VALUE; }
inline bool any_text(const ExecFrame& f, int32_t pos, int32_t k) {
    for (int32_t i = pos; i < pos + k; ++i)
        if (is_text(f, i)) return true;
    return false;
}
// Merges the frame flags of entries pos..pos+k-1 into pos's; true when pos
// then carries a deferred error. Nothing happens while no error frame exists.
inline bool merge_flags(ExecFrame& f, int32_t pos, int32_t k) {
    if (f.nframes <= 0) return false;
    for (int32_t i = pos + 1; i < pos + k; ++i)
        if (f.flag[i] > f.flag[pos]) f.flag[pos] = f.flag[i];
    return f.flag[pos] > 0;
}
inline void mark_undefined(ExecFrame& f, int32_t pos) {
    f.tag[pos] = TAG_UNDEFINED;
    f.index[pos] = -1;
}

// True when the stack holds at least k entries; else status becomes the
// internal-error status of code that reads below the stack's bottom (code
// the compiler does not write).
inline bool has_operands(const ExecFrame& f, int32_t k, int32_t& status) {
    if (k >= 0 && f.top >= k) return true;
    status = f.evaluator ? EVAL_UNSUPPORTED_OPCODE : RUN_UNSUPPORTED_OPCODE;
    return false;
}

// Takes the k arguments of a function: the top is lowered to the first one,
// whose position pos receives. Returns false when the instruction ends here:
// a text argument (status set; misuse_text: the evaluator's deferred status
// 15 instead of 4) or an argument carrying a deferred error (the result entry
// keeps it; the evaluator marks it undefined when k > 1).
bool take_args(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t k, int32_t& pos, int32_t& status,
               bool misuse_text = false);

// Raises the domain error (status 5) of the function at the opcode position
// `at` on the entry pos: deferred when the interpreter allows it. The
// evaluator first stores the measure of the violation in ERRRA1.
int32_t domain_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t at, int32_t pos, bool definite,
                     double measure);
// The same without a measure (ERRRA1 keeps its value).
int32_t domain_error_no_measure(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t at, int32_t pos,
                                bool definite);

// The result of a function of k arguments into entry pos: the value, and the
// tag and index folded over the arguments (the evaluator: TAG_VALUE, -1).
inline void store_result(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t k, double v) {
    f.value[pos] = v;
    fold_tags(work, st, f, pos, k);
}

}  // namespace function_args

// The families handled in their own files (each returns false for an opcode
// that is not its own).
bool dispatch_distribution_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode,
                                     int32_t& status);
bool dispatch_date_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_set_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
