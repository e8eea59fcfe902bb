// The solver library's version texts and the deletion of its objects, as the
// engine's start-up, exit and callers need them.
//
// Stand-in until the solver driver and its solver-library wrapper layer exist:
// no solver library is loaded yet, so no solver model or environment can have
// been created and the version texts say that the library is missing.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Room the callers give each text (terminated).
constexpr int32_t KORVA_VERSION_TEXT_LEN = 256;

// The solver library's version text and its build text (NUL-terminated).
void W_KSgetVersionInfo(char* version, char* build);
// Deletes a solver-library model and sets the handle to 0.
void W_KSdeleteModel(intptr_t& model);
// Export: deletes the solver-library environment held in KSENV (when one is);
// 0 when done.
int32_t DELETEKORVA(PRXTYPE& st);
