// Model-file import: an MPS, MPI or LP file read by the solver library into
// a new model, written back as model text that becomes the current model.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Model file kinds: 1 MPS (format flag 1 fixed, 0 free), 2 MPI, 3 LP.
constexpr int32_t MODEL_FILE_MPS = 1;
constexpr int32_t MODEL_FILE_MPI = 2;
constexpr int32_t MODEL_FILE_LP = 3;

// Statuses of LOADMPFILE.
constexpr int32_t IMPORT_DONE = 0;
constexpr int32_t IMPORT_NO_MODEL = 1;
constexpr int32_t IMPORT_BAD_FILE = 3;
constexpr int32_t IMPORT_NO_FILE = 4;
constexpr int32_t IMPORT_NOT_INSTALLED = 5;
constexpr int32_t IMPORT_LIBRARY = 6;

// The RMPS, FRMPS, RMPI and RLPF commands: the file name from the command
// line or asked for with "File name?".
void IMPORT_MODEL_FILE_CMD(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t mps_format);
// Reads the file (name ended by the terminator or by the buffer's end). The
// file is read into a new solver model, which replaces the old one only when
// the import succeeded; every failure is reported here.
void LOADMPFILE(WORKWORD* work, PRXTYPE& st, const char* name, int32_t name_length, int32_t kind,
                int32_t mps_format, int32_t& status);
