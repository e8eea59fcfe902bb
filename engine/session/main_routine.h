// The engine's main routine PRAXO: one complete engine run for a caller
// without a window program (the callable API). It writes the start-up banner,
// reads the configuration file, sizes and allocates the work array itself,
// queues the start-up command file AUTOPX.DAT when one exists, runs the
// command loop until QUIT, and then releases everything it set up.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/kernel/prxtype.h"

// Work-array sizing: the smallest work array, words per megabyte, the
// bisection tolerance and the share of the largest successful trial used.
constexpr int64_t WORK_ARRAY_MIN_WORDS = 64000;
constexpr int64_t WORDS_PER_MEGABYTE = 262144;
constexpr int64_t WORK_ARRAY_BISECTION_TOLERANCE = 10000;
constexpr float WORK_ARRAY_SAFETY_FACTOR = 0.9f;
// Largest work array: word positions are 32-bit integers.
constexpr int64_t WORK_ARRAY_MAX_WORDS = (static_cast<int64_t>(INTBIG) / 8) * 8;

// The start-up command file, looked for in the current directory.
constexpr const char* STARTUP_COMMAND_FILE = "AUTOPX.DAT";

// Export: runs the engine once. link is a word holding the callable API's
// environment handle; COMMND keeps its value in APILINK. Returns 1 after the
// command loop has run, 0 when no work array could be allocated. The state
// record stays the caller's; KSENV is left for the caller to delete.
int32_t PRAXO(PRXTYPE& st, intptr_t& link);

// Queues AUTOPX.DAT as take level 1 when it exists; nothing otherwise.
void OPEN_STARTUP_FILE(PRXTYPE& st);

// Size in words of the work array for a limit of megabytes: the whole limit
// when a trial of that size succeeds, else 0.9 x the largest size that the
// bisection found, rounded down to a multiple of 8 words; 0 when not even
// WORK_ARRAY_MIN_WORDS can be had. trial(words) tries an array of that size.
int64_t WORK_ARRAY_WORDS(int64_t megabytes, const std::function<bool(int64_t)>& trial);

// The two banner lines of a run (without the blank lines around them).
void BANNER_LINES(char* first, char* second, int32_t room);
