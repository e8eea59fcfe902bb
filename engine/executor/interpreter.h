// Pieces shared by the two interpreter loops (executor and evaluator): the
// core instruction groups and the small steps around them. Each run_* returns
// true when it handled the opcode; status > 0 ends the run.
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

// Pushes, set loops and jumps (1-13, 15, 16).
bool run_stack_instruction(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// Operators (21, 22, 31-45).
bool run_operator(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// Row and loop markers of the executor (0, -1 .. -5, -7, -12, -15 .. -17,
// -58, -59, -62, -63, 250-252).
bool run_row_instruction(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// The opcode families built elsewhere, in dispatch order.
bool run_opcode_family(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// The internal-error status of a run whose code reads below the bottom of
// the value stack (code the compiler does not write).
inline int32_t stack_underflow(const ExecFrame& f) {
    return f.evaluator ? EVAL_UNSUPPORTED_OPCODE : RUN_UNSUPPORTED_OPCODE;
}
// Message 85; the run's stack-overflow status.
int32_t stack_overflow(WORKWORD* work, PRXTYPE& st, ExecFrame& f);
// Jumps to target. The executor counts the jump and polls for an interrupt
// on the 1001st; a poll that stops the run returns its status. The evaluator
// ends normally on a target below 1.
int32_t take_jump(PRXTYPE& st, ExecFrame& f, int32_t target);
// The run status that stops a run for CHECK_INTERRUPT's answer; 0 to go on.
int32_t interrupt_run_status(int32_t interrupt);
// Pushes variable v as PUSHV does, recording it for the row in symbolic runs.
void push_variable(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t v);
// At a BEGSUBSCR (f.IP): a subscript of loop indexes only, BEGSUBSCR PUSHX
// k1 .. PUSHX kd ENDSUBSCR PUSHS a s (X( I, J) in a sum), run as one step
// with the result the instructions one by one give (the executor's runs).
// False, with nothing done, for any other form and whenever one of them
// would build a set, overflow the stack or report an error.
bool loop_subscript(WORKWORD* work, PRXTYPE& st, ExecFrame& f);
// The status of an instruction that the compiler writes but that has no
// handler yet: the feature is not built (message 152, no further report).
// A code outside the instruction list's range, or one no compiler writes, is
// an internal fault (reported, status 58).
int32_t not_built(PRXTYPE& st, const ExecFrame& f, int32_t opcode);
// Writes " Unsupported function code: " (executor) or "UNSUPPORTED FUNCTION: "
// (evaluator) with the opcode to the screen.
void report_unsupported(PRXTYPE& st, const ExecFrame& f, int32_t opcode);
// Sets up a frame for a run: empty stores, FOR level 1 decided.
void reset_frame(ExecFrame& f);
// Releases the run's temporary texts and error-frame arrays.
void release_frame(PRXTYPE& st, ExecFrame& f);
