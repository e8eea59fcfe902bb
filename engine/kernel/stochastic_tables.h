// The stochastic tables of a model: stages, distributions, correlations,
// chance-constrained sets and the counts of the last stochastic solve.
#pragma once

#include "engine/kernel/prxtype.h"

// Empties the tables that the stochastic declarations fill while a model is
// generated (no stages, no distributions, correlations or chance sets) and
// forgets the counts of the last stochastic solve.
void RESET_MODEL_SP_TABLES(WORKWORD* work, PRXTYPE& st);

// Numeric arguments of each distribution kind 1..27 (word 0 holds 27, the
// number of kinds). Kind 1 is the outcome table, kinds 2..27 the parametric
// distributions, in the order of DISTRIBUTION_TYPE_CODES.
extern const int32_t DIST_PARAM_COUNTS[28];

// Kinds of distribution records.
constexpr int32_t DIST_KIND_ATTRIBUTE_TABLE = 0;
constexpr int32_t DIST_KIND_OUTCOME_TABLE = 1;
constexpr int32_t DIST_KIND_LAST = 27;
