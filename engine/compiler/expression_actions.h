// Per-token tables of the expression compiler: how many arguments a function
// takes and which opcode its call emits when it closes.
#pragma once

#include <cstdint>

// Any number of arguments.
constexpr int32_t ANY_ARGUMENTS = -1;
// The token emits no opcode of its own when its call closes.
constexpr int32_t NO_TOKEN_OPCODE = -1000;

// Arguments of the call opened by token code (1..TOKEN_COUNT): 0, a fixed
// count, or ANY_ARGUMENTS. Operators and other non-call tokens give 1.
int32_t TOKEN_ARGS(int32_t code);
// Opcode emitted when the call of token code closes; NO_TOKEN_OPCODE when none.
int32_t TOKEN_OPCODE(int32_t code);
