// Numbered user-visible error messages. Arguments travel in the ERRIA*,
// ERRRA*, ERRTXT and ERRTXT2 fields of the state record.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/kernel/prxtype.h"

// Prints message code (and its position pictures) and returns; never stops the run.
void ERRMSH(WORKWORD* work, PRXTYPE& st, int32_t code);
// The input-position picture for a position of the current input line.
void SHOW_ERROR_POSITION(PRXTYPE& st, UNIT unit, int32_t position);
// Number of the compiled expression holding I-list position, 0 when none.
int32_t LOCATE_EXPRESSION(WORKWORD* work, PRXTYPE& st, int32_t position);
// Empty hook called once per ERRMSH call.
void ERRMSH_HOOK();

// Message arguments: ERRTXT or ERRTXT2 := text, blank-padded to the field.
void SET_ERRTXT(PRXTYPE& st, std::string_view text);
void SET_ERRTXT2(PRXTYPE& st, std::string_view text);
// The object name of message 102: CMDBUF := name, a blank and the terminator.
void SET_CMDBUF_NAME(PRXTYPE& st, std::string_view name);
// A failed library call: ERRIA1 := its code, ERRTXT := the function's name.
void SET_ERROR_TEXT(PRXTYPE& st, int32_t code, const char* function);
