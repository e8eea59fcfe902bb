// The SET command: shows one engine parameter, changes it after checking the
// new value, or restores every parameter to its default. All of its output
// goes to the terminal unit SCRUNIT.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The body of SET, entered with INPOS on the command word. Asks "Parameter?"
// (a keyword or a parameter number) and "New value?" unless the answers
// follow on the line; an empty value reply shows the current value.
void PARAMETER_COMMAND(WORKWORD* work, PRXTYPE& st);

// Asks for the solver code of XSOLVR and, for a code above 0, the module name.
// True (-1) when the reply is usable: code -1 for an empty reply, else 0..6
// with module_name (800 characters) holding the name followed by a zero byte
// (empty for code 0). False (0) for an unusable code or a missing name.
int32_t SOLVER_MODULE_PROMPT(WORKWORD* work, PRXTYPE& st, int32_t& code, char* module_name);

