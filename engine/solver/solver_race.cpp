#include "engine/solver/solver_race.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"
#include "engine/solver/solver_log.h"
#include "engine/solver/wrappers.h"

namespace {

constexpr int kMaxSlots = 4;
constexpr int kPrimalMethod = 1, kDualMethod = 2, kBarrierMethod = 3, kNotRun = -1;
constexpr int kSimplexIterations = 11210, kBarrierIterations = 11209;
constexpr int kPrimal2Parameter = 1261;
constexpr int kFinishingMethodItem = 11224;
constexpr int kInterruptedCode = 2023;
constexpr int kNoStatus = 12;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

thread_local bool t_slot_thread = false;

// Marks the current thread as a slot thread while it lives.
struct SlotThreadMark {
    SlotThreadMark() { t_slot_thread = true; }
    ~SlotThreadMark() { t_slot_thread = false; }
};

// Log lines of slot threads, waiting for the caller's thread.
struct LogQueue {
    std::mutex mutex;
    std::vector<std::pair<PRXTYPE*, std::string>> lines;
};

LogQueue& log_queue() {
    static LogQueue queue;
    return queue;
}

struct Slot {
    int method = kNotRun;
    int item = kNotRun;
    intptr_t model = 0;
    int rc = 0;
};

// What every slot's stop callback reads.
struct StopContext {
    PRXTYPE* st = nullptr;
    bool race_stops_it = true;  // false for slot 1, which only a user interrupt or a limit stops
};

void set_interrupt_flag(PRXTYPE& st) { __atomic_store_n(&st.INTERRUPT, 1, __ATOMIC_RELEASE); }

// The stop callback of a slot's copy: nonzero asks the library to stop. On a
// slot thread it only reads flags; on the caller's thread (a race without
// further threads) it also lets the front end pump its messages.
int race_stop_callback(pKSmodel, int, void* user_data) {
    auto* ctx = static_cast<StopContext*>(user_data);
    PRXTYPE& st = *ctx->st;
    if (!t_slot_thread) {
        host().WINDOZ();
        RACE_FLUSH_LOG_LINES(&st);
        if (CHECK_INTERRUPT(st) > 0) set_interrupt_flag(st);
    }
    if (__atomic_load_n(&st.INTERRUPT_STATUS, __ATOMIC_ACQUIRE) > 0) return -1;
    return ctx->race_stops_it ? -__atomic_load_n(&st.INTERRUPT, __ATOMIC_ACQUIRE) : 0;
}

void slot_from_code(int code, Slot& slot, bool& primal2) {
    switch (code) {
        case 1: slot.method = kPrimalMethod, slot.item = kSimplexIterations; break;
        case 3: slot.method = kBarrierMethod, slot.item = kBarrierIterations; break;
        case 4: slot.method = kNotRun, slot.item = kNotRun, primal2 = true; break;
        default: slot.method = kDualMethod, slot.item = kSimplexIterations; break;
    }
}

// Everything the region shares.
struct Race {
    Race(PRXTYPE& state, int slot_count) : st(state), count(slot_count) {}
    PRXTYPE& st;
    int count;
    Slot slots[kMaxSlots];
    StopContext stop[kMaxSlots];
    bool primal2 = false;
    int winner = 0;  // 1-based; 0 none yet
    std::mutex winner_lock;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
};

// One slot: copy the model, solve it with the slot's method, report.
void run_slot(Race& race, int l) {
    Slot& slot = race.slots[l];
    slot.model = 0;
    if (slot.method == kNotRun) return;
    PRXTYPE& st = race.st;
    int error = 0;
    slot.model = W_KScopyModel(&st.KSMODEL, &error);
    if (error != 0 || slot.model == 0) {
        // A copy that failed is a failed slot; a handle it may have returned is not used.
        slot.model = 0;
        slot.rc = error > 0 ? error : KSERR_INVALID_HANDLE;
        return;
    }
    KS_CALLBACK callback = &race_stop_callback;
    void* data = &race.stop[l];
    W_KSsetCallback(&slot.model, callback, data);
    if (slot.method == kBarrierMethod && race.primal2) W_KSsetModelIntParameter(&slot.model, kPrimal2Parameter, 1);
    int status = kNoStatus;
    slot.rc = W_KSoptimize(&slot.model, slot.method, &status);
    std::lock_guard<std::mutex> lock(race.winner_lock);
    if (race.winner == 0 && slot.rc == 0) {
        race.winner = l + 1;
        set_interrupt_flag(st);
    } else if (slot.rc == kInterruptedCode) {
        set_interrupt_flag(st);
    }
}

// The caller's thread while slot threads run: pump, poll, print queued lines.
void watch_slots(Race& race) {
    PRXTYPE& st = race.st;
    while (race.finished.load(std::memory_order_acquire) < race.count) {
        host().WINDOZ();
        RACE_FLUSH_LOG_LINES(&st);
        if (CHECK_INTERRUPT(st) > 0) set_interrupt_flag(st);
        std::this_thread::sleep_for(kPollInterval);
    }
}

void take_slots(Race& race) {
    SlotThreadMark mark;
    for (int l = race.next++; l < race.count; l = race.next++) {
        run_slot(race, l);
        race.finished.fetch_add(1, std::memory_order_release);
    }
}

// Thread 0 (the caller's thread) watches while the other threads take the
// slots in turn; without further threads it runs the slots itself.
void CONCURRENT_SOLVE_REGION(Race& race) {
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
    RACE_FLUSH_LOG_LINES(&race.st);
}

void set_name(char* name, const char* text) {
    std::memset(name, ' ', RACE_METHOD_NAME_LENGTH);
    std::memcpy(name, text, std::min<size_t>(std::strlen(text), RACE_METHOD_NAME_LENGTH));
}

void name_winner(Race& race, const Slot& winner, char* name) {
    switch (winner.method) {
        case kBarrierMethod: {
            int finishing = 0;
            intptr_t model = winner.model;
            const bool primal2_finished = race.primal2 &&
                                          W_KSgetInfo(&model, kFinishingMethodItem, &finishing) == 0 &&
                                          finishing != kBarrierMethod;
            set_name(name, primal2_finished ? "PRIMAL SIMPLEX #2" : "BARRIER");
            break;
        }
        case kDualMethod: set_name(name, "DUAL SIMPLEX"); break;
        case kPrimalMethod: set_name(name, "PRIMAL SIMPLEX #1"); break;
        default: set_name(name, "PRIMAL SIMPLEX #2"); break;
    }
}

}  // namespace

bool RACE_SLOT_THREAD() { return t_slot_thread; }

void RACE_QUEUE_LOG_LINE(PRXTYPE* st, const char* text) {
    if (text == nullptr) return;
    LogQueue& queue = log_queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.lines.emplace_back(st, text);
}

void RACE_FLUSH_LOG_LINES(PRXTYPE* st) {
    std::vector<std::string> mine;
    {
        LogQueue& queue = log_queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        auto keep = queue.lines.begin();
        for (auto& entry : queue.lines) {
            if (entry.first == st)
                mine.push_back(std::move(entry.second));
            else
                *keep++ = std::move(entry);
        }
        queue.lines.erase(keep, queue.lines.end());
    }
    for (std::string& line : mine) MODEL_LOG_CALLBACK(0, line.data(), st);
}

int32_t CONCURRENT_SOLVE(WORKWORD* work, PRXTYPE& st, char* method_name, int32_t& rc) {
    set_name(method_name, "");
    Race race(st, std::clamp(st.LCORES, 1, kMaxSlots));
    const int32_t codes[kMaxSlots] = {st.LCORE1, st.LCORE2, st.LCORE3, st.LCORE4};
    bool barrier = false;
    for (int l = 0; l < race.count; ++l) {
        slot_from_code(codes[l], race.slots[l], race.primal2);
        barrier = barrier || race.slots[l].method == kBarrierMethod;
        race.stop[l] = StopContext{&st, l > 0};
    }
    if (race.primal2 && !barrier) {
        ERRMSH(work, st, ERR_PRIMAL2_NOT_RUN_WITHOUT);
        st.SOLUTION_STATUS = kNoStatus;
        RLSGENERATED(work, st);
        return RACE_PRIMAL2_WITHOUT_BARRIER;
    }

    CONCURRENT_SOLVE_REGION(race);

    int w = race.winner;
    if (w == 0) {
        w = 1;  // slot 1's code decides
    } else if (st.TERSEO < 2) {
        name_winner(race, race.slots[w - 1], method_name);
    }
    Slot& winner = race.slots[w - 1];
    rc = winner.rc;
    if (winner.model != 0) {
        // The winner's copy becomes the solver model; the slot takes the
        // model loaded before the race so that it is deleted with the losers.
        std::swap(st.KSMODEL, winner.model);
        KS_CALLBACK none = nullptr;
        void* no_data = nullptr;
        W_KSsetCallback(&st.KSMODEL, none, no_data);  // its stop context ends with this call
        if (is_true(st.LOGOPEN)) REGISTER_LOG_FUNCTION(st);
    }
    for (Slot& slot : race.slots)
        if (slot.model != 0) W_KSdeleteModel(&slot.model);
    int count = 0;
    if (winner.item != kNotRun && W_KSgetInfo(&st.KSMODEL, winner.item, &count) == 0) {
        st.SOLSTATE = count;
        st.SOLVER_STATUS_INTS[3] = count;
    }
    return RACE_RAN;
}
