// The actions of the compiler's states. COMPILE_STATEMENTS runs the action of
// every state it enters, with cx.istate the new state, cx.token the token that
// led there, cx.prev_state the state before and cx.symbol the value read. An
// action may consume further text itself, set cx.istate (the next step then
// reads with that state's list), emit words, or end the call (cx.fail(s), or
// cx.done with status 0).
//
// The statement framing, the statement end (';' and END), the model header
// and the operator mechanics live with the machine; the actions of the
// language's constructs are grouped by construct below. Routines marked
// "not built yet" are stand-ins (weak definitions in actions_standin.cpp)
// that end the call with CSTAT_NOT_SUPPORTED until their construct is built.
#pragma once

#include "engine/compiler/state_machine.h"

// Dispatches the action of cx.istate. A state without an action (48, 53, 77,
// 93, 107, 114, 115, 119, 120, 121) or out of range is a fault of the
// compiler itself: the call ends with CSTAT_INTERNAL.
void RUN_STATE_ACTION(CompileContext& cx);

// ---- expressions (states 2, 3, 4, 7, 18) ----

// State 2: '+' is dropped; '-' (as unary minus) and #NOT# wait on the stack.
void UNARY_OPERATOR_ACTION(CompileContext& cx);
// State 3: an operand. Numbers and quoted texts are emitted here; names go
// to NAME_OPERAND_ACTION.
void OPERAND_ACTION(CompileContext& cx);
// State 4: a binary operator releases the waiting operators that bind at
// least as strongly, then waits itself (all binary operators are
// left-associative).
void BINARY_OPERATOR_ACTION(CompileContext& cx);
// State 7: '(' opens a parenthesis frame; a function token goes to
// FUNCTION_OPEN_ACTION.
void OPEN_PARENTHESIS_ACTION(CompileContext& cx);
// State 18: ')' closes a plain parenthesis; any other frame goes to
// FRAME_CLOSE_ACTION.
void CLOSE_PARENTHESIS_ACTION(CompileContext& cx);

// The actions below are in expression_actions.cpp.
// A name as an operand, by its kind in the model tables (an unknown name
// becomes a new scalar variable).
void NAME_OPERAND_ACTION(CompileContext& cx);
// A function call opens its frame (state 7, any token but '(').
void FUNCTION_OPEN_ACTION(CompileContext& cx);
// ')' closes a function, subscript, set-loop, @FOR, declaration or procedure
// frame (the top of the stack).
void FRAME_CLOSE_ACTION(CompileContext& cx);
// Set-loop heads, index lists and conditions (states 8 to 14, 19, 20) and
// @SIZE( (24); subscripts (16) and the argument separator (17).
void SET_LOOP_ACTION(CompileContext& cx);
void SUBSCRIPT_OPEN_ACTION(CompileContext& cx);
void ARGUMENT_SEPARATOR_ACTION(CompileContext& cx);

// The functions that read their first argument themselves: @IN( and
// @INSERT( (state 59, a set name), @INDEX( (states 80 to 84 and 118, an
// optional set and a member) and @DETERMINANT( (states 153 to 155, an attribute).
void SPECIAL_FUNCTION_ACTION(CompileContext& cx);

// The ')' of a declaration call (@GIN( .. @ALLDIFF(, @BLOCKROW(, @WARN( and
// the stochastic declarations @SPSTGVAR( .. @SPDISTSMST(, token codes
// 217-265, 270, 339): FRAME_CLOSE_ACTION has released the pending operators,
// checked the argument count and removed the frame; this emits the
// declaration and sets the row kind. arguments = the arguments given.
// The declarations of variable domains and structure are handled at once;
// the stochastic ones go to STOCHASTIC_DECLARATION_CLOSE_ACTION.
void DECLARATION_CLOSE_ACTION(CompileContext& cx, int32_t token, int32_t arguments);
// Not built yet: the close of a stochastic declaration (@SPSTGVAR( ..
// @SPDISTSMST(, token codes 228-265).
void STOCHASTIC_DECLARATION_CLOSE_ACTION(CompileContext& cx, int32_t token, int32_t arguments);
// The opcode that the close of declaration token emits (GIN, BND, BIN, FREE,
// SEMIC, SOS1-3, CARD, PRIORITY, ALLDIFF, BLOCKROW, WARN); 0 for any other
// token.
int32_t DECLARATION_OPCODE(int32_t token);
// State 61: @WARN( opens its call like any function and reads its first
// argument, the message, at once as a text (quoted or bare): PUSH STR.
void WARN_OPEN_ACTION(CompileContext& cx);

// ---- rows (states 5, 6, 21 to 23) ----

// State 5: MAX= or MIN= makes the statement the objective.
void OBJECTIVE_ACTION(CompileContext& cx);
// State 6: a relation sets the row kind and releases the left side.
void RELATION_ACTION(CompileContext& cx);
// States 21 to 23: a row name in square brackets, '[' name ']', as the first
// thing of a statement.
void ROW_NAME_ACTION(CompileContext& cx);

// ---- sections and statements of their own ----

// Not built yet: declarations and stochastic declarations that have states
// of their own, chart statements, the SETS, DATA and INIT sections, output
// operations, CALC sections, procedures, submodels and TITLE (every state
// not named above or in RUN_STATE_ACTION).
void SECTION_ACTION(CompileContext& cx);

// Not built yet: the data-context flag of a DATA or INIT value list (states
// 28, 30, 32 and 85): 1 when the next value is a member name, so that
// numbers are not tried.
int32_t DATA_CONTEXT_FLAG(CompileContext& cx);
