#include "engine/solver/solver_race.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"
#include "engine/kernel/solve_codes.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"

namespace {

constexpr int kMaxSlots = 4;
constexpr int kBarrierMethod = 3, kNotRun = -1;
constexpr int kPrimal2Parameter = 1261;
constexpr int kInterruptedCode = 2023;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// What a slot's stop callback reads.
struct StopContext {
    PRXTYPE* st = nullptr;
    bool race_stops_it = true;  // false for slot 1, which only a user interrupt or a limit stops
};

void set_interrupt_flag(PRXTYPE& st) { __atomic_store_n(&st.INTERRUPT, 1, __ATOMIC_RELEASE); }

// The caller's thread's turn with the front end: messages, queued log
// lines, interrupts (an interrupt stops every slot).
void serve_front_end(PRXTYPE& st) {
    host().WINDOZ();
    RACE_FLUSH_LOG_LINES(&st);
    if (CHECK_INTERRUPT(st) > 0) set_interrupt_flag(st);
}

// The stop callback of a slot's copy: nonzero asks the library to stop. On
// a slot thread it only reads flags; on the caller's thread (a region
// without further threads) it also serves the front end.
int race_stop_callback(pKSmodel, int, void* user_data) {
    auto* ctx = static_cast<StopContext*>(user_data);
    PRXTYPE& st = *ctx->st;
    if (!RACE_SLOT_THREAD()) serve_front_end(st);
    if (__atomic_load_n(&st.INTERRUPT_STATUS, __ATOMIC_ACQUIRE) > 0) return -1;
    return ctx->race_stops_it ? -__atomic_load_n(&st.INTERRUPT, __ATOMIC_ACQUIRE) : 0;
}

// Everything the region's threads share.
struct Race {
    Race(PRXTYPE& state, intptr_t* slot_models, int32_t* slot_methods, int32_t* slot_rc, int slot_count,
         bool primal2_set)
        : st(state), models(slot_models), methods(slot_methods), rc(slot_rc), count(slot_count), primal2(primal2_set) {
        for (int l = 0; l < kMaxSlots; ++l) stop[l] = StopContext{&state, l > 0};
    }
    PRXTYPE& st;
    intptr_t* models;
    int32_t* methods;
    int32_t* rc;
    int count;
    bool primal2;
    StopContext stop[kMaxSlots];
    std::mutex lock;  // the winner, the copy error and the status word
    int winner = 0;
    int32_t copy_error = 0;
    int32_t status = STATUS_UNKNOWN;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
};

// One slot: copy the model, solve the copy with the slot's method, report.
void run_slot(Race& race, int l) {
    race.models[l] = 0;
    if (race.methods[l] == kNotRun) return;
    PRXTYPE& st = race.st;
    int error = 0;
    intptr_t copy = W_KScopyModel(&st.KSMODEL, &error);
    if (error != 0 || copy == 0) {
        // A copy that failed is a failed slot; a handle it may have returned is not used.
        std::lock_guard<std::mutex> lock(race.lock);
        race.copy_error = error;
        race.rc[l] = error > 0 ? error : KSERR_INVALID_HANDLE;
        return;
    }
    race.models[l] = copy;
    KS_CALLBACK callback = &race_stop_callback;
    void* data = &race.stop[l];
    W_KSsetCallback(&race.models[l], callback, data);
    if (race.methods[l] == kBarrierMethod && race.primal2)
        W_KSsetModelIntParameter(&race.models[l], kPrimal2Parameter, 1);
    int status = STATUS_UNKNOWN;
    race.rc[l] = W_KSoptimize(&race.models[l], race.methods[l], &status);
    std::lock_guard<std::mutex> lock(race.lock);
    race.status = status;
    if (race.winner == 0 && race.rc[l] == 0) {
        race.winner = l + 1;
        set_interrupt_flag(st);
    } else if (race.rc[l] == kInterruptedCode) {
        set_interrupt_flag(st);
    }
}

void take_slots(Race& race) {
    RaceSlotThreadMark mark;
    for (int l = race.next++; l < race.count; l = race.next++) {
        run_slot(race, l);
        race.finished.fetch_add(1, std::memory_order_release);
    }
}

void watch_slots(Race& race) {
    while (race.finished.load(std::memory_order_acquire) < race.count) {
        serve_front_end(race.st);
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace

void CONCURRENT_SOLVE_REGION(PRXTYPE& st, intptr_t* models, int32_t* methods, int32_t& copy_error, int32_t&,
                             KS_CALLBACK&, void*&, int32_t& primal2, int32_t* rc, int32_t& status,
                             int32_t& winner) {
    Race race(st, models, methods, rc, std::clamp(st.LCORES, 1, kMaxSlots), primal2 != 0);
    // Thread 0 (the caller's thread) serves the front end while the other
    // threads take the slots in turn; without further threads it runs the
    // slots itself.
#pragma omp parallel num_threads(race.count + 1) shared(race)
    {
        if (omp_get_num_threads() == 1) {
            for (int l = 0; l < race.count; ++l) run_slot(race, l);
        } else if (omp_get_thread_num() == 0) {
            watch_slots(race);
        } else {
            take_slots(race);
        }
    }
    RACE_FLUSH_LOG_LINES(&st);
    // The stop contexts end with this call: no copy keeps the race's callback.
    KS_CALLBACK none = nullptr;
    void* no_data = nullptr;
    for (int l = 0; l < race.count; ++l)
        if (models[l] != 0) W_KSsetCallback(&models[l], none, no_data);
    copy_error = race.copy_error;
    status = race.status;
    winner = race.winner;
}
