// Data statements of CALC sections and procedures. The link statements
// (@TEXT, @READLN, @READRM, @INPUT, @R, @RCMD, @POINTER, @OLE, @ODBC) move
// data through the data links, a higher layer, so they run through a hook
// the links register at start-up (register_datalink_hooks).
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

// Runs the link statement of `opcode` at f.IP; returns the executor status.
using LinkStatementRunner = int32_t (*)(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode);
// Unregistered, a link statement ends with "not supported" (message 152).
extern LinkStatementRunner link_statement_hook;
