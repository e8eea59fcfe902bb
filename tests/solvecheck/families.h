// The families of models of the self-checking solve test: each adds its
// models to a run (with a label each, and the verdicts that need more than
// one answer), in the order main.cpp calls them.
#pragma once

#include "core.h"

namespace solvecheck {

// The random family (family_random.cpp): LPs, integer models, sets,
// semicontinuous columns and convex QPs; other families build on its models.
Model generate(uint64_t seed, int index, const std::set<std::string>& awaiting);

void add_regression_cases(const Options& o, Suite& s);
void add_random(const Options& o, Suite& s);
void add_chance(const Options& o, Suite& s);
void add_nonlinear(const Options& o, Suite& s);
void add_big_m(const Options& o, Suite& s);
void add_scaled(const Options& o, Suite& s);
void add_nonsmooth(const Options& o, Suite& s);
void add_large_nonsmooth(const Options& o, Suite& s);
void add_log_exp(const Options& o, Suite& s);
void add_row_scaled(const Options& o, Suite& s);
void add_units(const Options& o, Suite& s);

}  // namespace solvecheck
