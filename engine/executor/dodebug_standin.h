// The model debugger for infeasible or unbounded models, as @DEBUG calls it.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// flags bit 0: work on the `count` submodels of `list`. Sets INTERRUPT_STATUS
// as the solve command does.
void DODEBUG(WORKWORD* work, PRXTYPE& st, int32_t flags, int32_t count, const int32_t* list);
