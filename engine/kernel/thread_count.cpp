#include "engine/kernel/thread_count.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// OMP_NUM_THREADS as the thread setting -1 reads it: shorter than 16
// characters, leading blanks skipped, the leading digits taken (anything after
// them ignored), clamped to 1..32; 1 when missing, too long or without digits.
int32_t threads_from_environment() {
    const char* text = std::getenv("OMP_NUM_THREADS");
    if (text == nullptr || std::strlen(text) >= 16) return 1;
    while (*text == ' ') ++text;
    if (*text < '0' || *text > '9') return 1;
    int32_t n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + (*text - '0');
    if (n < 1) return 1;
    return n > 32 ? 32 : n;
}

}  // namespace

namespace {

int32_t threads_by_rule(int32_t rule) {
    if (rule == 0) return static_cast<int32_t>(omp_get_max_threads());
    if (rule == -1) return threads_from_environment();
    if (rule < 2) return 1;
    return rule;
}

}  // namespace

int32_t GET_THREAD_COUNT(const PRXTYPE& st) {
    // No more threads are started than the processors the engine may run on:
    // more only wait for each other, and a count far beyond them (NTHRDS
    // 2147483647) would ask for more threads and memory than any machine
    // has, so that every solve failed.
    const int32_t processors = std::max(static_cast<int32_t>(omp_get_num_procs()), 1);
    return std::min(threads_by_rule(st.NTHRDS), processors);
}
