// The solver status window without widgets: what each engine report changes,
// when a report is dropped because it comes within the update interval, the
// texts of every field and the interrupt flag. The dialog copies the field
// texts into its controls; every rule is checked headless.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/solve_codes.h"

// Controls of the status window that show values.
enum StatusControl : int {
    SC_VARIABLES = 129,
    SC_NONLINEAR_VARIABLES = 131,
    SC_INTEGERS = 133,
    SC_CONSTRAINTS = 136,
    SC_NONLINEAR_CONSTRAINTS = 138,
    SC_ITERATIONS = 140,
    SC_INFEASIBILITY = 141,
    SC_OBJECTIVE = 142,
    SC_BEST_OBJECTIVE = 143,
    SC_STEPS = 144,
    SC_OBJECTIVE_BOUND = 145,
    SC_ACTIVE = 146,
    SC_NONZEROS = 147,
    SC_NONLINEAR_NONZEROS = 148,
    SC_MEMORY = 149,
    SC_MODEL_CLASS = 154,
    SC_ELAPSED = 156,
    SC_STATE = 185,
    SC_SOLVER_TYPE = 186,
};

extern const char* const MODEL_CLASS_NAMES[13];
extern const char* const SOLVER_TYPE_NAMES[8];
// Name of a solver state code ("Unknown" outside 0..11).
const char* StateName(int code);
// Class name, with "/POSD" when the model has @POSD matrices and the class is above 0.
std::string ModelClassText(int modelClass, int posdCount);
// Elapsed run time: seconds rounded to whole seconds, "hh:mm:ss" (more hour
// digits from 100 hours on).
std::string ElapsedText(double seconds);
// A real as the window shows it: "%g", ". . ." from magnitude 1e200 on, and
// "0" for a negative zero.
std::string StatusRealText(double value);
// An integer shown as ". . ." when negative (steps, active nodes).
std::string CountOrNotAvailable(int value);

// The answer of the calc-section interrupt dialog as a flag: choices 0, 1, 2
// ("Interrupt both", "Interrupt Solver but continue Calc script", "Don't
// interrupt"); Cancel gives 0.
int CalcInterruptFlag(bool ok, int choice);
// The calc-section dialog is asked while a calc section runs a solve of its
// own (engine item 89 set, item 85 above 1).
inline bool AskCalcInterrupt(int executingCalc, int solverDepth) { return executingCalc != 0 && solverDepth > 1; }

// What the engine hands the window and what the window shows.
class StatusModel {
public:
    // Reads of the engine: its run clock (seconds) and engine items.
    std::function<double()> runClock = [] { return 0.0; };
    std::function<int(int item)> engineItem = [](int) { return 0; };

    // Counters and values.
    int variables = 0, constraints = 0, nonzeros = 0, integers = 0;
    int nonlinearNonzeros = 0, nonlinearConstraints = 0, nonlinearVariables = 0;
    int modelClass = 0, iterations = 0, state = STATUS_UNKNOWN, steps = -1, active = -1, solverType = 0;
    double infeasibility = 0, objective = 0, bestObjective = 1e200, objectiveBound = 1e200;
    int memoryShown = 0;
    int interruptFlag = INTERRUPT_NONE;
    int updateInterval = 2;
    std::string modelName;
    int64_t now = 0, lastRefresh = 0, lastElapsed = 0, lastMemory = 0;
    static constexpr int MEMORY_DIVISOR = 256;

    // The texts of the controls (control id -> text) and the ones changed
    // since the window last took them.
    std::map<int, std::string> fields;
    std::map<int, bool> changed;
    std::string title;
    std::string Field(int id) const {
        auto it = fields.find(id);
        return it == fields.end() ? std::string() : it->second;
    }

    // One engine status report (codes 1..7 counters, 8 class, 9..1023 a
    // control, 1024 and above only the elapsed time). Code 0 is handled by
    // the window (run start and end). Returns false when it was dropped.
    bool OnStatusUpdate(int code, int value, int64_t time);
    // The run-status block: writes the interrupt flag into ints[5].
    bool OnSolverProgress(int32_t* ints, const double* doubles, int64_t time);
    // Generator memory: free words (negated for "show now") and pool words.
    bool ShowMemory(int32_t freeWords, int32_t poolWords, int64_t time);
    void SetState(int code);
    void UpdateElapsed();
    void Reset(int clearCounters);
    void Refresh();
    void UpdateTitle();
    std::string programName = "Praxo 19.0";

private:
    void Set(int id, const std::string& text);
    void SetInt(int id, int value) { Set(id, std::to_string(value)); }
};
