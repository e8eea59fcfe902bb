// CALC statements that act on the model through the solver driver: @SOLVE,
// @DEBUG, @PIC, @SMPI, @GEN, @GENXDET, @GENDUAL, @SMPS, @GENSCENE, @STATS,
// @NEXTKBEST and @SOLVERLOG; and the solution queries @DUAL, @RANGEU,
// @RANGED, @STATUS, @ITERS, @OBJBND, @TIME and @SOLU.
#pragma once

#include <cstdint>

#include "engine/executor/exec_frame.h"

// Executor statuses of these statements (messages in the CALC status table).
constexpr int32_t RUN_NO_DUALS = 20;            // 140
constexpr int32_t RUN_RANGE_ON_INTEGER = 17;    // 121
constexpr int32_t RUN_RANGES_OFF = 24;          // 184
constexpr int32_t RUN_TEXT_EXPECTED = 27;       // 216
constexpr int32_t RUN_LOG_NOT_OPENED = 75;      // 7
constexpr int32_t RUN_SOLU_USAGE = 79;          // 286
constexpr int32_t RUN_COMMAND_MISUSE = 101;     // 255
constexpr int32_t RUN_SUBMODEL_EXPECTED = 114;  // 100
constexpr int32_t RUN_LIBRARY_ERROR = 121;      // 191
constexpr int32_t RUN_KBEST_REFUSED = 139;      // 376

// The @STATUS code of a SOLUTION_STATUS (3 = undetermined).
int32_t STATUS_QUERY_CODE(const PRXTYPE& st);

// Per-solve time limit of @SOLVE and @DEBUG: ARM_TIME_LIMIT saves TIMLIM in
// TIMLIMSAV and, with TATSLV set, lowers TIMLIM to the solve's deadline
// (run time + 0.5 + TATSLV, truncated) when that comes first; returns the
// deadline. RESTORE_TIME_LIMIT puts TIMLIM back.
int32_t ARM_TIME_LIMIT(PRXTYPE& st);
void RESTORE_TIME_LIMIT(PRXTYPE& st);

// What @SOLVE (debug false) or @DEBUG (true) does after the driver returned
// with `interrupt` = INTERRUPT_STATUS and `deadline` from ARM_TIME_LIMIT:
// 0 goes on, else the status that stops the CALC section.
int32_t SOLVE_STATEMENT_STOP(PRXTYPE& st, bool debug, int32_t interrupt, int32_t deadline);
// The same for the generate-type statements, from CHECK_INTERRUPT's answer.
int32_t GENERATE_STATEMENT_STOP(int32_t answer);

// The solve driver's work that these statements start. The solver, a higher
// layer, registers it at start-up (register_solver_hooks); unregistered, a
// statement that needs it ends with "not supported" (message 152).
struct SolveDriverHooks {
    // A run of the solve driver (SOLVER of solver/solve_command.h).
    int32_t (*solve)(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t count, const int32_t* list,
                     int32_t outline_request, int32_t option, const char* name, int32_t length,
                     int32_t flags) = nullptr;
    // The model debugger (DODEBUG).
    void (*debug)(WORKWORD* work, PRXTYPE& st, int32_t flags, int32_t count, const int32_t* list) = nullptr;
    // Opens the solver log: SOLVE_LOG_OPENED or one of the failures below.
    int32_t (*open_log)(PRXTYPE& st, const char* name, int32_t append, int32_t keep_open, int32_t level) = nullptr;
    void (*close_log)(PRXTYPE& st) = nullptr;
    // The solution report of @SOLU: full or nonzeros only, under header, of
    // the object `name` (empty: the whole model).
    void (*solution_report)(WORKWORD* work, PRXTYPE& st, int32_t full, const char* header, int32_t header_length,
                            const char* name, int32_t name_length) = nullptr;
};
extern SolveDriverHooks solve_driver_hooks;

// Results of SolveDriverHooks::open_log.
constexpr int32_t SOLVE_LOG_OPENED = 0;
constexpr int32_t SOLVE_LOG_NOT_OPENED = 1;
constexpr int32_t SOLVE_LOG_LIBRARY_FAILED = 2;
