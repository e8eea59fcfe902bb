/*
 * Carries progress and stop requests between the solver library's callbacks and the front end,
 * with the state record as the ground they share. The progress and interrupt callbacks ask
 * ON_RUN_OWNER_THREAD first: the owner drains queued notices, updates the status block and calls
 * the host, while another thread only touches the atomic interrupt words and queues notices under
 * g_queue_mutex. CLEAR_INTERRUPT has to run on the calling thread before a run, since it records
 * the owner and wipes old stop requests. After a library call, INTERRUPT_FROM_SOLVER_CODE turns
 * the return code into the recorded interrupt status.
 */
#include "engine/solverlib/solver_callbacks.h"

#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Library items read by the callbacks.
constexpr int kItemNonzeros = 11801, kItemNlNonzeros = 11802, kItemNlVariables = 11804;
constexpr int kItemGenProgress = 11800;
constexpr int kItemScenarios = 13221;
constexpr int kItemObjective = 11700, kItemInfeasibility = 11701, kItemBest = 11702, kItemIterations = 11703,
              kItemBound = 11704, kItemStatus = 11705, kItemSteps = 11707, kItemActive = 11708;
constexpr int kItemDebugSteps = 11858, kItemDebugActive = 11857;

// Callback locations.
constexpr int kLocGenStart = 7, kLocGenMiddle = 8, kLocGenEnd = 9;
constexpr int kLocMultistartStep = 13;
constexpr int kLocSpGenStart = 17, kLocSpGenStep = 18, kLocSpGenEnd = 19;
constexpr int kLocWaitAndSee = 22, kLocWaitAndSeeEnd = 23, kLocBenchmark = 24, kLocBenchmarkEnd = 25;

// Status-block integers that only the generation callback writes.
constexpr int32_t kSbNonzeros = 6, kSbNlNonzeros = 7, kSbNlRows = 8, kSbNlVariables = 9;

// Stands in SB_BEST and SB_BOUND for "nothing to show": there is no incumbent yet, or the solver
// class reports no such value.
constexpr double kNoValue = 1e307;
// Compared with the absolute value, so 1e30 and -1e30 both count as infinite whichever way the
// model optimizes.
constexpr double kLibraryInfinity = 1e30;

PRXTYPE& state_of(void* user_data) { return *static_cast<PRXTYPE*>(user_data); }

// The thread id as a plain integer, so that CBOWNER can hold it and be read and written
// atomically; 0 there means no owner is recorded.
uintptr_t this_thread_token() { return static_cast<uintptr_t>(pthread_self()); }

// The interrupt words are ordinary integers of the record that several threads use at once. Reads
// and writes that may cross threads go through this acquire and release pair.
int32_t load(const int32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
void store(int32_t& word, int32_t v) { __atomic_store_n(&word, v, __ATOMIC_RELEASE); }

int32_t& sb_int(PRXTYPE& st, int32_t i) { return st.SOLVER_STATUS_INTS[i]; }
double& sb_real(PRXTYPE& st, int32_t i) { return st.SOLVER_STATUS_REALS[i]; }

// Notices queued by threads that may not call the front end, per state record.
struct QueuedNotice {
    int32_t maximum;
    std::string text;
};
// Guards g_queue. It is held only while the map is changed, not during a front-end call.
std::mutex g_queue_mutex;
// An entry exists only while notices wait: draining and CLEAR_INTERRUPT erase it. The key is the
// record's address, so runs on different records do not mix their notices.
std::map<const PRXTYPE*, std::vector<QueuedNotice>> g_queue;

// Zero stages still counts as stochastic; only a negative NSTAGES means an ordinary model.
bool is_stochastic(const PRXTYPE& st) { return st.NSTAGES >= 0; }

void trace_line(PRXTYPE& st, const char* text) {
    if (st.TRACELV < 1) return;
    WRITE_LINE(st, st.SCRUNIT, text, static_cast<int32_t>(std::strlen(text)));
    host().PRINTB();
}

void post_box(PRXTYPE& st, int32_t maximum, const char* text) { host().KSBPOST(&st, &maximum, text); }

// The progress maximum of the deterministic-equivalent generation: variables
// times scenarios, when both are known and the product fits.
int32_t deteq_steps(intptr_t model) {
    int variables = 0;
    double scenarios = 0.0;
    if (W_KSgetInfo(&model, KORVA_INFO_VARIABLES, &variables) != 0) return INTBIG;
    if (W_KSgetStocInfo(&model, kItemScenarios, 0, &scenarios) != 0) return INTBIG;
    const double product = static_cast<double>(variables) * scenarios;
    // The product is formed in double, so 100000 variables times 50000 scenarios gives 5e9 and
    // falls back to INTBIG instead of overflowing. The negated test also sends a NaN there.
    if (!(product >= 0.0 && product <= INTBIG)) return INTBIG;
    return static_cast<int32_t>(product);
}

// Locations 17-19 of a stochastic model: the generation of its deterministic
// equivalent.
void stochastic_generation(PRXTYPE& st, intptr_t model, int location, const char* box_text) {
    // The step location moves the box to the model's variable count; if that cannot be read, the
    // box stays where it was.
    if (location == kLocSpGenStep) {
        int variables = 0;
        if (W_KSgetInfo(&model, KORVA_INFO_VARIABLES, &variables) == 0) host().KSBUPDT(&variables);
    } else if (location == kLocSpGenStart) {
        trace_line(st, " SP GENERATION START");
        post_box(st, deteq_steps(model), box_text);
    } else if (location == kLocSpGenEnd) {
        trace_line(st, " SP GENERATION END");
        host().KSBREMV();
    }
}

// Reads into a local first, so a failed read leaves `value` as it was. The callers rely on this to
// keep the last good figure in the status block.
template <typename T>
bool callback_item(intptr_t model, int location, int item, T& value) {
    T v{};
    if (W_KSgetCallbackInfo(&model, location, item, &v) != 0) return false;
    value = v;
    return true;
}

template <typename T>
bool quick_item(intptr_t model, int location, int item, T& value) {
    T v{};
    if (W_KSgetQuickbackInfo(&model, location, item, &v) != 0) return false;
    value = v;
    return true;
}

// Keeps a counter from running backwards when a later report is lower: 120 after 150 leaves 150.
void raise_to(int32_t& field, int value) { field = std::max(field, static_cast<int32_t>(value)); }

// Steps 1-8 of the solve callback: the status block, on the owner's thread.
void update_solve_status(PRXTYPE& st, intptr_t model, int location) {
    sb_int(st, SB_SOLVERTYPE) = st.SOLVECLASS;
    sb_int(st, SB_CLASS) = st.MODCLASS;
    int status = 0, iterations = 0, steps = 0, active = 0;
    double value = 0.0;
    // SOLUTION_STATUS keeps the library's value as read; the range check near the end of this
    // function changes only SB_STATE.
    if (quick_item(model, location, kItemStatus, status)) st.SOLUTION_STATUS = sb_int(st, SB_STATE) = status;
    if (quick_item(model, location, kItemIterations, iterations)) raise_to(sb_int(st, SB_ITERS), iterations);
    if (quick_item(model, location, kItemInfeasibility, value)) sb_real(st, SB_INF) = value;
    if (st.OBJROW > 0 && quick_item(model, location, kItemObjective, value)) sb_real(st, SB_OBJ) = value;

    const int32_t type = st.SOLVECLASS;
    // Best objective and bound, unless a progress box of its own is shown.
    auto best_and_bound = [&] {
        // PROGRESSBOX is -1 while the wait-and-see or benchmark solver runs, so the figures of
        // those side solves do not overwrite those of the main solve. For multistart the best
        // value is taken only at kLocMultistartStep, the bound at every location.
        if (st.PROGRESSBOX != 0) return;
        // The library's infinity stands for "no incumbent yet": the status
        // block then holds none, and no caller is handed the start values.
        if ((type != SOLVECLASS_MULTISTART || location == kLocMultistartStep) &&
            quick_item(model, location, kItemBest, value))
            sb_real(st, SB_BEST) = std::fabs(value) >= kLibraryInfinity ? kNoValue : value;
        if (quick_item(model, location, kItemBound, value)) sb_real(st, SB_BOUND) = value;
    };
    if (type == SOLVECLASS_GLOBAL || type == SOLVECLASS_MULTISTART || type == SOLVECLASS_STANDARD ||
        type == SOLVECLASS_BRANCH_AND_PRICE) {
        if (quick_item(model, location, kItemSteps, steps)) raise_to(sb_int(st, SB_STEPS), steps);
        best_and_bound();
        if (quick_item(model, location, kItemActive, active)) sb_int(st, SB_ACTIVE) = active;
    } else if (type == SOLVECLASS_DEBUGGER) {
        // The debugger's counts are read as model items: the steps from the model of this
        // callback, the active count from st.KSMODEL.
        if (W_KSgetInfo(&model, kItemDebugSteps, &steps) == 0) raise_to(sb_int(st, SB_STEPS), steps);
        if (W_KSgetInfo(&st.KSMODEL, kItemDebugActive, &active) == 0) sb_int(st, SB_ACTIVE) = active;
        best_and_bound();
    } else {
        // The remaining classes have no steps, bound or best value, so markers replace whatever an
        // earlier solve left in these fields.
        sb_int(st, SB_STEPS) = sb_int(st, SB_ACTIVE) = -1;
        sb_real(st, SB_BOUND) = sb_real(st, SB_BEST) = kNoValue;
    }

    if (is_stochastic(st)) {
        stochastic_generation(st, model, location, " Generating deterministic equivalent ...");
        if (location == kLocSpGenEnd) host().SETPANE0LOCK2(&st, "Solving ...");
    }
    // The running box is removed before the new one is posted. best_and_bound has already run in
    // this call, so setting PROGRESSBOX here takes effect from the next callback, both on entering
    // and on leaving the side solve.
    if (location == kLocWaitAndSee || location == kLocBenchmark) {
        st.PROGRESSBOX = -1;
        host().KSBREMV();
        post_box(st, 0, location == kLocWaitAndSee ? " Running wait-and-see solver ..." : " Running benchmark solver ...");
    } else if (location == kLocWaitAndSeeEnd || location == kLocBenchmarkEnd) {
        st.PROGRESSBOX = 0;
        host().KSBREMV();
    }
    if (sb_int(st, SB_STATE) < STATUS_OPTIMAL || sb_int(st, SB_STATE) > STATUS_LOADED)
        sb_int(st, SB_STATE) = STATUS_UNKNOWN;
    // Comes last so that the window sees the finished block. The window may set SB_USERSTOP during
    // this call, which SOLVE_PROGRESS_CALLBACK reads straight afterwards.
    REFRESH_STATUS_WINDOW(st, 0);
}

}  // namespace

// ---- Front-end work of the callbacks ----

bool ON_RUN_OWNER_THREAD(const PRXTYPE& st) {
    // Two tests are needed. The OpenMP number rejects the other members of a team even when no
    // owner is recorded; the token rejects a thread the library started itself, which is in no
    // parallel region, and thread 0 of a team that another thread opened.
    if (omp_in_parallel() && omp_get_thread_num() != 0) return false;
    const uintptr_t owner = __atomic_load_n(&st.CBOWNER, __ATOMIC_ACQUIRE);
    return owner == 0 || owner == this_thread_token();
}

void POST_PROGRESS_NOTICE(PRXTYPE& st, int32_t maximum, const char* text) {
    if (ON_RUN_OWNER_THREAD(st)) {
        // Older notices go first, so the box shown last is the newest one.
        DRAIN_CALLBACK_QUEUE(st);
        post_box(st, maximum, text);
        return;
    }
    std::lock_guard<std::mutex> lock(g_queue_mutex);
    // The text is copied into a string, so the caller's buffer need not outlive this call.
    g_queue[&st].push_back({maximum, text});
}

void DRAIN_CALLBACK_QUEUE(PRXTYPE& st) {
    if (!ON_RUN_OWNER_THREAD(st)) return;
    std::vector<QueuedNotice> notices;
    {
        std::lock_guard<std::mutex> lock(g_queue_mutex);
        auto it = g_queue.find(&st);
        if (it == g_queue.end()) return;
        // The notices are taken out under the lock and posted after it is released, so solver
        // threads can go on queueing while the front end is busy.
        notices.swap(it->second);
        g_queue.erase(it);
    }
    for (const QueuedNotice& n : notices) post_box(st, n.maximum, n.text.c_str());
}

void REFRESH_STATUS_WINDOW(PRXTYPE& st, int32_t) {
    if (!ON_RUN_OWNER_THREAD(st)) return;
    host().NWATSUPC(st.APILINK, st.SOLVER_STATUS_INTS, st.SOLVER_STATUS_REALS);
}

// ---- Interrupt state ----

void SET_INTERRUPT_FLAG(PRXTYPE& st) { store(st.INTERRUPT, 1); }

void CLEAR_INTERRUPT(PRXTYPE& st) {
    // From here on the other threads are kept off the front end; a run started from another thread
    // has to call this again on that thread.
    __atomic_store_n(&st.CBOWNER, this_thread_token(), __ATOMIC_RELEASE);
    {
        std::lock_guard<std::mutex> lock(g_queue_mutex);
        // Notices left over from an earlier run on this record are dropped, not shown.
        g_queue.erase(&st);
    }
    host().SETFEINTFLAG(0);
    store(sb_int(st, SB_STATE), 0);
    // A stop request left here would make the first progress callback of the new run answer
    // nonzero and end it at once.
    store(sb_int(st, SB_USERSTOP), 0);
    store(st.INTERRUPT, 0);
    store(st.INTERRUPT_STATUS, INTERRUPT_NONE);
}

int32_t INTERRUPT_FROM_SOLVER_CODE(PRXTYPE& st, int32_t& rc) {
    // The first recorded cause wins: after a user interrupt, a time-limit code from the library
    // does not replace it. Zero and negative values count as nothing recorded.
    const int32_t known = load(st.INTERRUPT_STATUS);
    if (known > 0) return known;
    switch (rc) {
        case KSERR_LIMIT_REACHED:
            store(st.INTERRUPT_STATUS, INTERRUPT_LIBRARY_LIMIT);
            return INTERRUPT_LIBRARY_LIMIT;
        case KSERR_TIME_LIMIT:
            store(st.INTERRUPT_STATUS, INTERRUPT_TIME_LIMIT);
            return INTERRUPT_TIME_LIMIT;
        case KSERR_INTERRUPTED: {
            // A racing solver stopped by the winner is no interrupt; other
            // threads never ask the front end.
            if (!ON_RUN_OWNER_THREAD(st)) return known;
            int answer = 0;
            host().USERINTERRUPT(st.APILINK, &answer);
            // The status window's button stopped the run even when the front
            // end's own flag was cleared meanwhile.
            if (answer <= 0 && load(sb_int(st, SB_USERSTOP)) != 0) answer = INTERRUPT_BY_USER;
            store(st.INTERRUPT_STATUS, answer);
            return answer;
        }
        default:
            return known;
    }
}

// ---- Callbacks ----

int INTERRUPT_CALLBACK(pKSmodel, int, void* user_data) {
    PRXTYPE& st = state_of(user_data);
    if (ON_RUN_OWNER_THREAD(st)) {
        DRAIN_CALLBACK_QUEUE(st);
        host().WINDOZ();
    }
    // Read after the host call, so an interrupt recorded during that call is answered in the same
    // callback. The status is returned with its own sign, while the other callbacks negate their
    // flag.
    return load(st.INTERRUPT_STATUS);
}

int STOP_SOLVERS_CALLBACK(pKSmodel, int, void* user_data) {
    PRXTYPE& st = state_of(user_data);
    if (ON_RUN_OWNER_THREAD(st)) {
        DRAIN_CALLBACK_QUEUE(st);
        host().WINDOZ();
    }
    return -load(st.INTERRUPT);
}

int GEN_PROGRESS_CALLBACK(pKSmodel model, int location, void* user_data) {
    PRXTYPE& st = state_of(user_data);
    const intptr_t handle = reinterpret_cast<intptr_t>(model);
    if (!ON_RUN_OWNER_THREAD(st)) return -load(sb_int(st, SB_USERSTOP));
    DRAIN_CALLBACK_QUEUE(st);
    // For an ordinary model, a handle other than the loaded one leaves the status block alone and
    // only passes on the stop request. A stochastic run is let through with any handle.
    if (handle != st.KSMODEL && !is_stochastic(st)) {
        host().WINDOZ();
        return -load(sb_int(st, SB_USERSTOP));
    }
    int count = 0;
    double progress = 0.0;
    // The dummy row's entries are taken off, with 0 as the floor, so a count of 0 with DUMMYROW at
    // 1 does not show as -1.
    if (callback_item(handle, location, kItemNonzeros, count))
        sb_int(st, kSbNonzeros) = std::max(count - st.DUMMYROW, 0);
    if (callback_item(handle, location, kItemNlNonzeros, count)) sb_int(st, kSbNlNonzeros) = count;
    sb_int(st, kSbNlRows) = st.SMNLROWS;
    if (callback_item(handle, location, kItemNlVariables, count)) sb_int(st, kSbNlVariables) = count;
    if (callback_item(handle, location, kItemGenProgress, progress)) sb_real(st, SB_GENPROG) = progress;

    const double shown = sb_real(st, SB_GENPROG);
    // The small addition makes up for rounding before the fraction is cut: 56.995 becomes 57,
    // while 56.5 stays 56.
    int32_t position = static_cast<int32_t>(std::trunc(shown != 0.0 ? shown + 0.01 : shown));
    host().KSBUPDT(&position);

    int32_t phase = 0;
    if (location == kLocGenStart) phase = 1;
    if (location == kLocGenMiddle) phase = 2;
    if (location == kLocGenEnd) phase = 3;
    // A stochastic model reports phase 2 at every location, whatever was chosen above. The phase
    // is set back to 0 before returning, so it is nonzero only during the host calls that follow.
    if (is_stochastic(st)) phase = 2;
    sb_int(st, SB_PHASE) = phase;
    host().WATSUPGEN(st.APILINK, st.SOLVER_STATUS_INTS, st.SOLVER_STATUS_REALS);
    if (is_stochastic(st)) stochastic_generation(st, handle, location, "Generating deterministic equivalent ...");
    sb_int(st, SB_PHASE) = 0;
    return -load(sb_int(st, SB_USERSTOP));
}

int SOLVE_PROGRESS_CALLBACK(pKSmodel model, int location, void* user_data) {
    PRXTYPE& st = state_of(user_data);
    if (ON_RUN_OWNER_THREAD(st)) {
        DRAIN_CALLBACK_QUEUE(st);
        update_solve_status(st, reinterpret_cast<intptr_t>(model), location);
    }
    // Has to follow the status update, which may bring in a new stop request. INTERRUPT goes
    // before SB_USERSTOP, and either one stops the run.
    const int answer = load(st.INTERRUPT) > 0 ? -1 : -load(sb_int(st, SB_USERSTOP));
    if (answer != 0 && is_true(IS_API_BUILD())) {
        POST_PROGRESS_NOTICE(st, 0, " Interrupting in callback ...");
        // Set only when nothing is recorded yet (another thread may have).
        int32_t seen = load(st.INTERRUPT_STATUS);
        // A failed exchange reloads `seen`, so the loop ends once another thread has recorded a
        // cause. If `seen` is 0 and a time limit stores 2 meanwhile, the exchange fails, `seen`
        // becomes 2 and the 2 stays.
        while (seen <= 0 && !__atomic_compare_exchange_n(&st.INTERRUPT_STATUS, &seen, INTERRUPT_BY_USER, false,
                                                         __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        }
    }
    return answer;
}

int USERCALC_EVALUATE(pKSmodel&, int& argument_count, double* arguments, PRXTYPE& st, double* result) {
    *result = user_function_hook != nullptr ? user_function_hook(st, argument_count, arguments) : 0.0;
    return 0;
}

// Makes no owner check: the hook runs on whichever thread evaluates the row, so it has to cope
// with being called from solver threads.
int USERCALC_BRIDGE(pKSmodel model, int argument_count, double* arguments, void* user_data, double* result) {
    return USERCALC_EVALUATE(model, argument_count, arguments, state_of(user_data), result);
}
