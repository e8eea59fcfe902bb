// The families of models of the self-checking solve test: each adds its
// models to a run (with a label each, and the verdicts that need more than
// one answer), in the order main.cpp calls them.
#pragma once

#include "core.h"

namespace solvecheck {

// The random family (family_random.cpp): LPs, integer models, sets,
// semicontinuous columns and convex QPs; other families build on its models.
Model generate(uint64_t seed, int index, const std::set<std::string>& awaiting);
// Integer nonlinear models (family_nonlinear.cpp), every other one through
// the global search.
Model generate_nonlinear(uint64_t seed, int index, const std::set<std::string>& awaiting);
// Big-M models (family_big_m.cpp) and their switch models, one LP for each
// setting of the switches.
Model generate_big_m(uint64_t seed, int index, const std::set<std::string>& awaiting);
std::vector<Model> switch_models(const Model& m);
// Convex integer nonlinear models at large scales (family_scaled.cpp).
Model generate_scaled(uint64_t seed, int index);
// Convex integer QPs (family_integer_qp.cpp).
Model generate_integer_qp(uint64_t seed, int index);
// Products and pooling models through the global search (family_products.cpp).
Model generate_products(uint64_t seed, int index);

// A model and its twin (family_units.cpp): the same status, and the twin's
// point in the model's units one that meets its rows and bounds and gives
// its optimum; a refusal with 173 stands where refusal_allowed, "Local
// optimal" for "Global optimal" where local_allowed.
std::vector<std::string> check_units(const Model& m, const UnitFactors& f, const Report& base, const Report& other,
                                     bool refusal_allowed, bool local_allowed);
bool beyond_solvers(const Model& m, const Twin& tw);
// Variant v of model m in other units (rows, columns, the objective or all).
UnitFactors units_of(const Model& m, int index, int v);
// A products model's global optimum against the best point of a grid.
std::vector<std::string> check_products(const Model& m, const Report& rep);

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
void add_integer_qp(const Options& o, Suite& s);
void add_products(const Options& o, Suite& s);
void add_twins(const Options& o, Suite& s);
void add_loose(const Options& o, Suite& s);
void add_nonsmooth_twins(const Options& o, Suite& s);
void add_nlp(const Options& o, Suite& s);
void add_nlp_twins(const Options& o, Suite& s);
void add_lone_column(const Options& o, Suite& s);

}  // namespace solvecheck
