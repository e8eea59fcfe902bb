// Model export: the generated model written by the solver library as an MPS
// or MPI file, or a stochastic program as an SMPS or SMPI file set.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// kind 1: MPS (SMPS for a stochastic program), 2: MPI (SMPI). The name ends
// at the terminator or at name_length. Failures are reported here.
void WRITE_SMPS(WORKWORD* work, PRXTYPE& st, const char* name, int32_t name_length, int32_t kind);

// True when the file can be opened (mode 1 for writing, else reading). The
// write test never empties an existing file and leaves no new file behind.
bool FILE_CAN_BE_OPENED(const char* name, int32_t mode);
// Appends the suffix at the name's terminator.
void APPEND_NAME_SUFFIX(char* name, int32_t name_length, const char* suffix);
// Cuts the name at the last "." of its last path component.
void CUT_EXTENSION(char* name, int32_t name_length);
