// Values of INTERRUPT_STATUS, shared by the engine and the front end's
// status window (which hands the engine 0, 1 or 4).
#pragma once

#include <cstdint>

constexpr int32_t INTERRUPT_NONE = 0;
constexpr int32_t INTERRUPT_BY_USER = 1;
constexpr int32_t INTERRUPT_TIME_LIMIT = 2;
constexpr int32_t INTERRUPT_LIBRARY_LIMIT = 3;
constexpr int32_t INTERRUPT_SOLVER_ONLY = 4;  // the front end's "interrupt the solver, go on"
