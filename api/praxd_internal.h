// Inside the callable library: the environment record and the engine
// callbacks that the library answers.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "api/praxd.h"

struct PRXTYPE;

// One environment: created by KScreateEnvPrx, freed by KSdeleteEnvPrx.
struct PrxEnv {
    PRXTYPE* state = nullptr;        // the engine state record; owned
    int32_t log_open = 0;            // 1 while a log file opened here is open
    char* script = nullptr;          // copy of the running script; owned
    size_t script_length = 0;        // its characters before the NUL
    size_t cursor = 0;               // next character of the input not yet read
    // A line longer than the engine's text width is handed out in pieces:
    // line_goes_on while pieces of it are left, line_end its end (trailing
    // blanks dropped).
    bool line_goes_on = false;
    size_t line_end = 0;
    PrxSolverCallback solver_callback = nullptr;
    void* solver_data = nullptr;
    PrxErrorCallback error_callback = nullptr;
    void* error_data = nullptr;
    void** pointers = nullptr;       // @POINTER(n) is pointers[n - 1]
    size_t* pointer_sizes = nullptr; // its size in bytes; SIZE_MAX when registered without one
    int32_t pointer_count = 0;
    bool running = false;            // a script of this environment is running
    pthread_t script_thread{};       // the thread that runs it (valid while running)
    bool in_solver_callback = false; // the solver callback is running (it may poll USERINTERRUPT)
    int32_t interrupt = 0;           // 1 after the solver callback asked to interrupt
    // Status values, in the order of the information types 0..6.
    int32_t variables = 0, integer_variables = 0, nonlinear_variables = 0, constraints = 0,
            nonlinear_constraints = 0, nonzeros = 0, nonlinear_nonzeros = 0;
    int32_t iterations = 0, steps = 0;
    double infeasibility = 0.0, objective = 0.0, objective_bound = 1e40, best_objective = 1e40;
    // A line source in place of a script (KSexecuteInputPrx).
    PrxInputCallback input = nullptr;
    void* input_data = nullptr;
    bool input_ended = false;
    bool out_of_memory = false;      // the run ended because a line could not be held
    std::string input_text;          // the last line it gave, with a line end
    std::string input_name;          // names the line source in messages (KSsetInputNamePrx)
    bool input_typed = false;        // its lines are typed at a terminal (KSsetInputTypedPrx)
    int64_t line_number = 0;         // lines of the script or line source read so far
    // The chart host of KSsetChartHostPrx; has_chart_host when one is set.
    PrxChartHost chart_host{};
    bool has_chart_host = false;
};

// Hands the engine the environment's chart host, or the refusing stand-ins
// when it has none (before each run).
void INSTALL_CHART_HOST(const PrxEnv& env);

// Clears the floating-point exception flags when any is set.
void CLEAR_FP_STATUS();
// Keeps a caller's windows responsive; nothing to do for a terminal process.
void PUMP_MESSAGES();

// Engine callbacks. handle is the address of the engine's APILINK field,
// which holds the environment pointer.
// The next script line (at most *length characters, unterminated); returns 1
// when the script has no further line.
int GETCALLINPUT(intptr_t* handle, char* buffer, int32_t element_length, int32_t* length);
// Hands one error message to the caller's error callback.
void SIGERROR(intptr_t* handle, int32_t* code, const char* text);
// *flag = the environment's interrupt flag. While it is 0, the caller's
// solver callback is asked first (on the script's thread only), so that a
// request reaches work that has no status to report, such as a CALC loop.
int USERINTERRUPT(intptr_t* handle, int32_t* flag);
// Clears the floating-point flags and pumps messages.
int WINDOZ();
// A notice for the user: written to standard error.
int SIGBOXF(const char* text, int32_t length);
// Status values from the engine while it generates and solves.
int STATUPD(intptr_t* handle, int32_t* code, double* value);
void WATSUPGEN(intptr_t* handle, int32_t* ints, double* doubles);
void NWATSUPC(intptr_t* handle, int32_t* ints, double* doubles);
// @POINTER transfers between the engine and caller memory: 0 done, 1 the
// position is not registered.
int GETPTRVALS(intptr_t* handle, int32_t* position, int32_t* count, double* values);
int PUTPTRVALS(intptr_t* handle, int32_t* position, int32_t* count, const double* values);
int PUTPTRSET(intptr_t* handle, int32_t* position, int32_t* count, const char* text);
int GETPTRNAMES(intptr_t* handle, int32_t* position, int32_t* room, int32_t* width, char* names,
                int32_t* stored, int32_t* found);
