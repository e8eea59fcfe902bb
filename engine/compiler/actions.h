// The actions of the compiler's states. COMPILE_STATEMENTS runs the action of
// every state it enters, with cx.istate the new state, cx.token the token that
// led there, cx.prev_state the state before and cx.symbol the value read. An
// action may consume further text itself, set cx.istate (the next step then
// reads with that state's list), emit words, or end the call (cx.fail(s), or
// cx.done with status 0).
//
// The statement framing, the statement end (';' and END), the model header
// and the operator mechanics live with the machine; the actions of the
// language's constructs are grouped by construct below.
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
// The close of a stochastic declaration (@SPSTGVAR( .. @SPDISTSMST(, token
// codes 228-265; stochastic_actions.cpp).
void STOCHASTIC_DECLARATION_CLOSE_ACTION(CompileContext& cx, int32_t token, int32_t arguments);
// State 140: @SPDISTTABLE( opens its call; only a statement of the model
// section of its own (stochastic_actions.cpp).
void SPDISTTABLE_OPEN_ACTION(CompileContext& cx);
// State 116: a statement function of a CALC section (@CHART( and the chart
// kinds, @SET(, @APISET(, @DIVERT(, @SOLVERLOG(, @SOLU(, @TABLE() starts the
// statement (chart_actions.cpp).
void STATEMENT_FUNCTION_ACTION(CompileContext& cx);
// The opcodes that may end a statement begun by a statement function (SET,
// APISET, GEN, PICTURE, SMPI, SMPS, STOP, CHART, the chart kinds, DIVERT,
// SPDISTTABLE); any other last opcode gives CSTAT_STATEMENT_FUNCTION_MISUSE.
bool OUTPUT_STATEMENT_OPCODE(int32_t opcode);
constexpr int32_t CSTAT_STATEMENT_FUNCTION_MISUSE = compile_status(ERR_IMPROPER_USAGE_CALC_COMMAND);  // 245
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

// Every state that none of the groups below claims: the states that no
// entry of the table leads to (29, 54, 94, 98, 124). Its action ends
// the call with CSTAT_NOT_SUPPORTED should one be entered.
void SECTION_ACTION(CompileContext& cx);

// The data-context flag of a DATA or INIT value list (states 28, 30, 32 and
// 85): 1 when the next value is a member name, so that numbers are not tried
// (data_section.cpp).
int32_t DATA_CONTEXT_FLAG(CompileContext& cx);

// ---- CALC sections, procedures, submodels (calc_section.cpp) ----

// The states of CALC:, ENDCALC, PROCEDURE heads and ENDPROCEDURE, SUBMODEL
// and ENDSUBMODEL, TITLE, @POSD, @ELSE, @IFC(, @WHILE(, @BREAK, the submodel
// commands (@SOLVE( ..) and the CALC-only statements that have states of
// their own (33, 60, 99, 100, 105, 106, 108 to 113, 117, 122, 123, 125,
// 130 to 135, 139, 141, 142, 143 to 152, 156 to 166): @RANK( / @SORT(
// (130 to 133, 150), the calls that take an assignment's targets (134,
// 151), omitted targets and arguments (141, 142, 152) and member ranges
// (161 to 165).
bool IS_CALC_STATE(int32_t s);
void CALC_SECTION_ACTION(CompileContext& cx);
// ':' (state 14) that ends the condition of the innermost @IFC( or @WHILE(;
// false (nothing done) when the ':' belongs to a set loop.
bool CALC_CONDITION_END_ACTION(CompileContext& cx);
// ')' (state 18) that closes the innermost @IFC( or @WHILE( construct, a
// scenario call (@SMPI( @SMPS( @GENSCENE() or the link of a CALC output
// statement; false (nothing done) when the innermost frame is another.
bool CALC_CONSTRUCT_CLOSE_ACTION(CompileContext& cx);

// CALC assignments with several targets: "A, B, err = @CHOLESKY(M);". The
// targets are whole attributes (PSHATREF), scalars (PUSHV), sets (PSHSTREF)
// or omitted (PUSHDEFARG), separated by ','; the call after the '=' records
// their number.
// True when the name just read stands where a target stands (in CALC, at
// the statement's start or after a target's ',', at the statement's level).
bool CALC_TARGET_POSITION(const CompileContext& cx);
// Counts the operand just read as a target.
void COUNT_CALC_TARGET(CompileContext& cx, int32_t kind, int32_t object);
// A ',' right after a target separates it from the next (true; nothing is
// emitted); false when the ',' is no target separator.
bool CALC_TARGET_SEPARATOR(CompileContext& cx);
// True when '=' and one of the calls that take targets come next: the
// attribute before them is a whole target.
bool CALC_CALL_AFTER_EQUALS(CompileContext& cx);
// The calls opened right after a CALC assignment's '=' whose ')' writes
// words of their own: the link inputs, the text inputs, @QRAND( and the
// date and matrix calls.
bool IS_CALC_INPUT_CALL(int32_t t);
// True when @DETERMINANT( stands right after the '=' of a CALC statement
// with several targets (the determinant and the error flag): the statement
// form, whose ')' closes as the calls above (more than two targets fail).
bool CALC_DETERMINANT_STATEMENT(CompileContext& cx);
// The ')' of such a call with n arguments: the opcode and, by call, the
// direction 0, the targets and the argument count (links and text inputs),
// the number of targets (date and matrix calls), the argument count
// (@QRAND(, 0 or 1) or nothing (@MTXMUL().
void CALC_INPUT_CALL_CLOSE(CompileContext& cx, int32_t t, int32_t n);

// ---- output operations of DATA sections (output_ops.cpp) ----

// The states of an output item: the link and its texts (63 to 66), the right
// side (68 to 71, 78, 86), status values (79), @TABLE( (101 to 104) and the
// item's closing ';' (67).
bool IS_OUTPUT_OP_STATE(int32_t s);
void OUTPUT_OP_ACTION(CompileContext& cx);
// The ';' (state 1) that ends a write-program output item (link = @WRITE(
// ..): moves the program to OUTPROGH and writes its operation; false
// (nothing done) when no such item is open.
bool OUTPUT_PROGRAM_END_ACTION(CompileContext& cx);
// ENDDATA / ENDINIT: the DATA/INIT section's end action calls this; it
// appends the section-end operation (the single word 0) when the section
// wrote output operations. status 51 - 10 when memory fails.
void END_OUTPUT_SECTION(CompileContext& cx);
// Appends a text literal of an output list to TXTLITH (its characters and
// the terminator) and returns the position of its first character; 0 after
// failing with the memory status.
int32_t APPEND_OUTPUT_TEXT_LITERAL(CompileContext& cx, const char* text, int32_t length);

// ---- SETS, DATA and INIT sections (sets_section.cpp, data_section.cpp) ----

// True when cx.istate is a state of a SETS declaration (35 to 47, 49 to 52,
// 55 to 57, 62, 87, 88, 136 to 138, and the link-text states 73 to 75 inside
// a SETS section).
bool IS_SETS_STATE(const CompileContext& cx);
void SETS_SECTION_ACTION(CompileContext& cx);
// The ';' (state 1) that ends a set's membership condition; false (nothing
// done) outside a SETS section.
bool SETS_CONDITION_END_ACTION(CompileContext& cx);
// True when cx.istate is a state of a DATA or INIT item (25 to 28, 30 to 32,
// 34, 58, 72 to 76, 85, 89 to 92, 95 to 97; 73 to 75 outside SETS).
bool IS_DATA_STATE(const CompileContext& cx);
void DATA_SECTION_ACTION(CompileContext& cx);
