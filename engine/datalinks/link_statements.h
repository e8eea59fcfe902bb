// The link statements of CALC sections and procedures, which the executor
// runs through its link statement hook (executor/data_statements.h).
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

// Runs the link statement of `opcode` at f.IP; returns the executor status.
int32_t RUN_LINK_STATEMENT(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode);
