/*
 * Turns the NTHRDS setting into a thread count of at least 1: 0 asks OpenMP, -1 reads
 * OMP_NUM_THREADS, and other values below 2 give 1.
 */
#include "engine/generator/thread_count.h"

#include <omp.h>

#include <cerrno>
#include <cstdlib>

int32_t GET_THREAD_COUNT(const PRXTYPE& st) {
    const int32_t rule = st.NTHRDS;
    if (rule == 0) return static_cast<int32_t>(omp_get_max_threads());
    if (rule == -1) {
        const char* text = std::getenv("OMP_NUM_THREADS");
        if (text == nullptr || *text == '\0') return 1;
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(text, &end, 10);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        // A list such as 4,2 stops at the comma and gives 1.
        if (errno != 0 || end == text || (end && *end != '\0')) return 1;
        if (n < 1) return 1;
        // Only the environment value is capped; a positive NTHRDS is returned as set.
        if (n > 32) return 32;
        return static_cast<int32_t>(n);
    }
    if (rule < 2) return 1;
    return rule;
}
