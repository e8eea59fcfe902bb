// Model statistics: the compact statistics block of the STATS command and
// the model class and size block at the head of the solution report.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The model class words, indexed by MODCLASS (0 = not classified).
constexpr int32_t NUM_MODEL_CLASSES = 13;
extern const char* const MODEL_CLASS_WORDS[NUM_MODEL_CLASSES];

// MODEL_STATISTICS statuses.
constexpr int32_t STATS_DONE = 0;
constexpr int32_t STATS_NO_GENERATED_MODEL = 1;
constexpr int32_t STATS_NO_MEMORY = 2;

// mode >= 1 writes the statistics block of the read-back model; 0 or less
// only computes it.
void MODEL_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status);
// Computes and writes the block from the read-back arrays (1-based data);
// order and weights are scratch arrays of at least SMROWS entries.
void WRITE_MODEL_STATISTICS(WORKWORD* work, PRXTYPE& st, int32_t mode, const double* values, const int32_t* rows,
                            const int32_t* begins, const int32_t* nonlinear_rows, const double* rhs,
                            const int32_t* senses, int32_t* order, double* weights);
// The model class and size block of the solution report.
void MODEL_STATISTICS_REPORT(WORKWORD* work, PRXTYPE& st, UNIT unit);
// The STATS command's block: message 104 when the generated model has no
// rows and no columns, message 0 when memory ran out.
void SHOW_MODEL_STATISTICS(WORKWORD* work, PRXTYPE& st);
