// Stage timers for profiling: with PRAXO_STAGE_TIMES set in the environment
// every timed stage writes one line to standard error when it ends: its wall
// seconds, the processor seconds of the whole process over the same span,
// their ratio (the cores the stage kept busy) and the processor seconds of
// the thread that ran it (the rest is the other threads' share). Unset, a
// timer costs one test of a flag.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace stagetimes {

inline bool enabled() {
    static const bool on = std::getenv("PRAXO_STAGE_TIMES") != nullptr;
    return on;
}

inline double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class Stage {
public:
    explicit Stage(const char* name) : on_(enabled()) {
        if (!on_) return;
        name_ = name;
        start();
    }
    // A stage whose name is made only when the timers are on.
    template <class Name>
    explicit Stage(Name&& make_name, int) : on_(enabled()) {
        if (!on_) return;
        name_ = make_name();
        start();
    }
    ~Stage() {
        if (!on_) return;
        const double wall = seconds(CLOCK_MONOTONIC) - wall_;
        const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_;
        const double own = seconds(CLOCK_THREAD_CPUTIME_ID) - own_;
        std::fprintf(stderr, "stage %-26s wall %8.4f s  cpu %8.4f s  cores %5.2f  own thread %8.4f s\n",
                     name_.c_str(), wall, cpu, wall > 0.0 ? cpu / wall : 0.0, own);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

private:
    void start() {
        wall_ = seconds(CLOCK_MONOTONIC);
        cpu_ = seconds(CLOCK_PROCESS_CPUTIME_ID);
        own_ = seconds(CLOCK_THREAD_CPUTIME_ID);
    }
    bool on_;
    std::string name_;
    double wall_ = 0.0, cpu_ = 0.0, own_ = 0.0;
};

}  // namespace stagetimes
