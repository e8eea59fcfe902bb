/*
 * Turns engine reports into the texts of a status display. A report first passes the interval
 * test, then updates the held numbers, and Set stores each new text and marks its control as
 * changed. Refresh sends every held value down the same path, and Reset ends with it. The report
 * methods store their time in now before reading the clock, while a caller of UpdateElapsed or
 * Refresh sets now itself.
 */
#include "frontend/shell/status_logic.h"

#include <cmath>
#include <cstdio>

#include "frontend/shell/front_tables.h"

const char* const MODEL_CLASS_NAMES[13] = {". . .", "LP",  "PILP",  "MILP", "QP",   "PIQP",  "MIQP",
                                           "NLP",   "PINLP", "MINLP", "CONE", "PICONE", "MICONE"};
// Indexed directly by the solver type, so the type constants accepted in OnSolverProgress must
// stay below 8.
const char* const SOLVER_TYPE_NAMES[8] = {". . .", "Global", "Multistart", "B-and-B", ". . .", "Debugger", ". . .", "BNP"};

const char* StateName(int code) {
    static const char* const names[12] = {"Unknown",  "Global Opt", "Global Opt", "Infeasible",
                                          "Unbounded", "Feasible",  "Inf or Unb", "Near Opt",
                                          "Local Opt", "Local Inf", "Feas/Cut",   "Numeric Err"};
    return code >= 0 && code <= 11 ? names[code] : "Unknown";
}

std::string ModelClassText(int modelClass, int posdCount) {
    // An unknown class becomes 0, which also rules out the suffix below. Class 4 with a count of 2
    // gives "QP/POSD", while class 13 gives ". . .".
    if (modelClass < 0 || modelClass > 12) modelClass = 0;
    std::string text = MODEL_CLASS_NAMES[modelClass];
    if (posdCount > 0 && modelClass > 0) text += "/POSD";
    return text;
}

std::string ElapsedText(double seconds) {
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(seconds > 0)) seconds = 0;
    // For example 3661.5 seconds becomes 3662, which splits into 1, 1 and 2 and gives "01:01:02".
    const long long total = static_cast<long long>(seconds + 0.5);
    const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", h, m, s);
    return buffer;
}

std::string StatusRealText(double value) {
    // Infinities end here too. The value 1e200 that Reset stores for bounds therefore reads as not
    // available.
    if (std::fabs(value) >= 1e200) return NOT_AVAILABLE_TEXT;
    if (value == 0) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string CountOrNotAvailable(int value) { return value < 0 ? std::string(NOT_AVAILABLE_TEXT) : std::to_string(value); }

int CalcInterruptFlag(bool ok, int choice) {
    if (!ok) return INTERRUPT_NONE;
    return choice == 0 ? INTERRUPT_BY_USER : choice == 1 ? INTERRUPT_SOLVER_ONLY : INTERRUPT_NONE;
}

void StatusModel::Set(int id, const std::string& text) {
    auto it = fields.find(id);
    // An equal text adds no mark, but a mark left from an earlier change stays until the window
    // takes it.
    if (it != fields.end() && it->second == text) return;
    fields[id] = text;
    changed[id] = true;
}

void StatusModel::UpdateElapsed() {
    // The run clock is read at most once for each new value of now.
    if (now == lastElapsed) return;
    lastElapsed = now;
    Set(SC_ELAPSED, ElapsedText(runClock()));
}

bool StatusModel::OnStatusUpdate(int code, int value, int64_t time) {
    if (code == 0) return true;
    now = time;
    // Only positive codes are held back. With an interval of 2 and the last accepted report at
    // 100, one at 101 is dropped and one at 102 passes. A dropped value is not stored anywhere.
    if (code > 0 && now - lastRefresh < updateInterval) return false;
    lastRefresh = now;
    UpdateElapsed();
    // The sign only decides about the interval: -8 and 8 change the same field.
    const int c = code < 0 ? -code : code;
    // This table and the pointer table below run in parallel in the order of codes 1 to 7, so a
    // change to one needs the same change in the other.
    static const int counterControls[7] = {SC_VARIABLES, SC_CONSTRAINTS, SC_NONZEROS, SC_INTEGERS,
                                           SC_NONLINEAR_NONZEROS, SC_NONLINEAR_CONSTRAINTS,
                                           SC_NONLINEAR_VARIABLES};
    int* counters[7] = {&variables, &constraints, &nonzeros, &integers,
                        &nonlinearNonzeros, &nonlinearConstraints, &nonlinearVariables};
    if (c >= 1 && c <= 7) {
        *counters[c - 1] = value;
        SetInt(counterControls[c - 1], value);
    } else if (c == 8) {
        modelClass = value;
        Set(SC_MODEL_CLASS, ModelClassText(value, engineItem(86)));
    } else if (c >= 9 && c <= 1023) {
        // Only controls the window has; others are ignored by the window.
        SetInt(c, value);
    }
    return true;
}

bool StatusModel::OnSolverProgress(int32_t* ints, const double* d, int64_t time) {
    // Written before any early return, so the engine gets the interrupt answer even from a report
    // that is not shown.
    ints[5] = interruptFlag;
    if (ints[12] > 0) return false;
    now = time;
    // A report inside the interval still passes when ints[1] is set, an interrupt is pending or
    // ints[10] is 3.
    if (now - lastRefresh < updateInterval && ints[1] == 0 && interruptFlag == 0 && ints[10] != 3) return false;
    lastRefresh = now;
    UpdateElapsed();
    // A value of 1e200 or more in magnitude, or NaN, fails this test and leaves the last objective
    // on show.
    if (std::fabs(d[1]) < 1e200 && d[1] != objective) {
        objective = d[1];
        Set(SC_OBJECTIVE, StatusRealText(objective));
    }
    if (d[0] != infeasibility) {
        infeasibility = d[0];
        Set(SC_INFEASIBILITY, StatusRealText(infeasibility));
    }
    // Keeps the held number and its text in step, so a later Refresh repeats what was shown.
    auto update = [this](int& held, int value, int id) {
        if (held == value) return;
        held = value;
        SetInt(id, value);
    };
    update(iterations, ints[3], SC_ITERATIONS);
    update(nonzeros, ints[6], SC_NONZEROS);
    update(nonlinearNonzeros, ints[7], SC_NONLINEAR_NONZEROS);
    update(nonlinearConstraints, ints[8], SC_NONLINEAR_CONSTRAINTS);
    update(nonlinearVariables, ints[9], SC_NONLINEAR_VARIABLES);
    if (ints[14] != modelClass) {
        modelClass = ints[14];
        Set(SC_MODEL_CLASS, ModelClassText(modelClass, engineItem(86)));
    }
    const int type = ints[2];
    // Any other type leaves the extended fields below as they were.
    if (type == SOLVECLASS_GLOBAL || type == SOLVECLASS_MULTISTART || type == SOLVECLASS_STANDARD ||
        type == SOLVECLASS_DEBUGGER || type == SOLVECLASS_BRANCH_AND_PRICE) {
        if (type != solverType) {
            solverType = type;
            Set(SC_SOLVER_TYPE, SOLVER_TYPE_NAMES[type]);
        }
        if (std::fabs(d[3]) < 1e200 && d[3] != bestObjective) {
            bestObjective = d[3];
            Set(SC_BEST_OBJECTIVE, StatusRealText(bestObjective));
        }
        if (std::fabs(d[2]) < 1e200 && d[2] != objectiveBound) {
            objectiveBound = d[2];
            Set(SC_OBJECTIVE_BOUND, StatusRealText(objectiveBound));
        }
        if (ints[4] != steps) {
            steps = ints[4];
            Set(SC_STEPS, CountOrNotAvailable(steps));
        }
        if (ints[11] != active) {
            active = ints[11];
            Set(SC_ACTIVE, CountOrNotAvailable(active));
        }
    }
    SetState(ints[0]);
    return true;
}

bool StatusModel::ShowMemory(int32_t freeWords, int32_t poolWords, int64_t time) {
    now = time;
    // Zero or negated free words skip the interval test and do not move lastMemory, so they do not
    // delay the next ordinary report.
    if (freeWords > 0) {
        if (now - lastMemory < updateInterval) return false;
        lastMemory = now;
    }
    // Widened before the negation, because the smallest 32-bit value has no positive counterpart
    // in 32 bits.
    const int64_t freeCount = freeWords < 0 ? -static_cast<int64_t>(freeWords) : freeWords;
    // Pool words less free words are the words in use: 1048576 less 524288, divided by 256, shows
    // 2048.
    const int k = static_cast<int>((static_cast<int64_t>(poolWords) - freeCount) / MEMORY_DIVISOR);
    // The test for an empty field lets the first report through even when its value equals the
    // initial 0.
    if (k == memoryShown && !Field(SC_MEMORY).empty()) return false;
    memoryShown = k;
    SetInt(SC_MEMORY, k);
    return true;
}

void StatusModel::SetState(int code) {
    // Without the test for an empty text, a first report equal to the initial state would leave
    // the field blank.
    if (code == state && !Field(SC_STATE).empty()) return;
    state = code;
    Set(SC_STATE, StateName(code));
}

void StatusModel::UpdateTitle() {
    title = programName + " Solver Status";
    if (!modelName.empty()) title += " [" + modelName + "]";
}

// The interrupt flag, lastMemory and the update interval survive a reset.
void StatusModel::Reset(int clearCounters) {
    infeasibility = 0;
    objective = 0;
    bestObjective = 1e200;
    objectiveBound = 1e200;
    state = STATUS_UNKNOWN;
    modelClass = 0;
    solverType = 0;
    iterations = 0;
    steps = -1;
    active = -1;
    UpdateTitle();
    // Backdated by one interval so the next report is not dropped: with 2 this is -2, and time 0
    // already passes.
    lastRefresh = -updateInterval;
    lastElapsed = -updateInterval;
    // With zero the model's size counters stay, and Refresh shows them again.
    if (clearCounters) {
        variables = constraints = nonzeros = integers = 0;
        nonlinearNonzeros = nonlinearConstraints = nonlinearVariables = 0;
    }
    Refresh();
}

void StatusModel::Refresh() {
    SetInt(SC_VARIABLES, variables);
    SetInt(SC_CONSTRAINTS, constraints);
    SetInt(SC_NONZEROS, nonzeros);
    SetInt(SC_INTEGERS, integers);
    SetInt(SC_NONLINEAR_NONZEROS, nonlinearNonzeros);
    SetInt(SC_NONLINEAR_CONSTRAINTS, nonlinearConstraints);
    SetInt(SC_NONLINEAR_VARIABLES, nonlinearVariables);
    Set(SC_INFEASIBILITY, StatusRealText(infeasibility));
    Set(SC_OBJECTIVE, StatusRealText(objective));
    Set(SC_BEST_OBJECTIVE, StatusRealText(bestObjective));
    Set(SC_OBJECTIVE_BOUND, StatusRealText(objectiveBound));
    Set(SC_STEPS, CountOrNotAvailable(steps));
    Set(SC_ACTIVE, CountOrNotAvailable(active));
    Set(SC_STATE, StateName(state));
    Set(SC_MODEL_CLASS, ModelClassText(modelClass, engineItem(86)));
    // Guards the table, since solverType is a public member that other code can set.
    Set(SC_SOLVER_TYPE, SOLVER_TYPE_NAMES[solverType >= 0 && solverType < 8 ? solverType : 0]);
    SetInt(SC_ITERATIONS, iterations);
    // Generator memory in use: item 80 whole units of 2^30 words, item 10 the rest.
    const int64_t words = static_cast<int64_t>(engineItem(80)) * (int64_t{1} << 30) + engineItem(10);
    // Done in 64 bits with the divisor ShowMemory uses. Item 80 at 1 and item 10 at 256 give
    // 4194305.
    memoryShown = static_cast<int>(words / MEMORY_DIVISOR);
    SetInt(SC_MEMORY, memoryShown);
    UpdateElapsed();
}
