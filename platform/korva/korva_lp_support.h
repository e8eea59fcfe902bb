// What the LP, MIP and file parts of the library share beyond the store.
#pragma once

#include <initializer_list>
#include <memory>

#include "korva_model_store.h"

class ClpSimplex;

namespace korva {

// Callback locations passed to KS_CALLBACK.
constexpr int kLocationPrimal = 1;
constexpr int kLocationDual = 2;
constexpr int kLocationBarrier = 3;
constexpr int kLocationMip = 5;

// A CLP model of the store's linear program.
std::unique_ptr<ClpSimplex> make_clp(const ModelStore& s);

// The first positive time limit among the parameter ids; 0 when none.
double time_limit_seconds(const Model& m, std::initializer_list<int> ids);

// Slack or surplus of each row for the activities (KSgetSlacks).
void compute_slacks(const ModelStore& s, const std::vector<double>& activity, double* slacks);

// The store of a model that holds the solution the flag names
// (&Solution::has_lp or &Solution::has_incumbent), or null with the code why not.
ModelStore* store_with_solution(pKSmodel model, bool Solution::*has, int& rc);

}  // namespace korva

#include <new>

namespace korva {

// Runs a body that calls into CLP, CBC or CoinUtils, which report some
// failures by throwing: no exception may leave a C function of the library.
template <class Body>
int guarded(Body&& body, int on_failure = KSERR_NUMERIC_ERROR) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    } catch (...) {
        return on_failure;
    }
}

}  // namespace korva
