// What the LP, MIP and file parts of the library share beyond the store.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <coin/ClpEventHandler.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/ClpSolve.hpp>
#include <coin/CoinMessageHandler.hpp>

#include "korva_model_store.h"
#include "korva_nlp_reform.h"

class CbcModel;
class OsiClpSolverInterface;

namespace korva {

// Callback locations passed to KS_CALLBACK.
constexpr int kLocationPrimal = 1;
constexpr int kLocationDual = 2;
constexpr int kLocationBarrier = 3;
constexpr int kLocationMip = 5;

// CLP's initialSolve takes Ctrl-C for itself while it runs (it sets its
// iteration limit to 0 and ends as if out of iterations), so the host never
// hears of the interrupt and the run goes on as after a failure. Every
// initial solve here leaves Ctrl-C to the host, which stops the run through
// its callback (CallbackEvents).
inline ClpSolve initial_solve_options(ClpSolve::SolveType type = ClpSolve::automatic) {
    ClpSolve options;
    options.setSolveType(type);
    options.setSpecialOption(2, 1);  // no interrupt handling of CLP's own
    return options;
}

inline int initial_solve(ClpSimplex& clp, ClpSolve::SolveType type = ClpSolve::automatic) {
    ClpSolve options = initial_solve_options(type);
    return clp.initialSolve(options);
}

// Calls the model's progress callback after every simplex iteration and
// stops the run when it answers nonzero. A stop holds for the rest of the
// run: a host may answer nonzero once only (a terminal's Ctrl-C is taken
// when it is read), and CLP goes on after a stopped phase (the clean-up of a
// presolved solve, another method) with the callback asked afresh.
class CallbackEvents : public ClpEventHandler {
public:
    CallbackEvents(pKSmodel handle, Registration<KS_CALLBACK> callback, int location, Progress* progress)
        : handle_(handle), callback_(callback), location_(location), progress_(progress) {}
    CallbackEvents(const CallbackEvents& other) = default;
    ClpEventHandler* clone() const override { return new CallbackEvents(*this); }
    int event(Event which) override {
        if (which != endOfIteration || callback_.function == nullptr) return -1;
        if (*stopped_) return 0;  // stopped already: every later phase stops at once
        if (model_ != nullptr) {
            progress_->iterations = model_->numberIterations();
            progress_->objective = model_->objectiveValue();
            progress_->infeasibility = model_->sumPrimalInfeasibilities();
            progress_->status = KS_STATUS_UNKNOWN;
        }
        if (callback_.function(handle_, location_, callback_.user_data) != 0) {
            *stopped_ = true;
            return 0;  // stop
        }
        return -1;
    }
    bool stopped() const { return *stopped_; }

private:
    pKSmodel handle_;
    Registration<KS_CALLBACK> callback_;
    int location_;
    Progress* progress_;
    std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);  // shared with clones
};

// Sends CLP's and CBC's messages, one line each, to the model's log
// function (or its environment's) instead of standard output.
class LogLines : public CoinMessageHandler {
public:
    explicit LogLines(Model& model) : model_(model) {}
    int print() override {
        model_.log_line(std::string(messageBuffer()) + "\n");
        return 0;
    }

private:
    Model& model_;
};

// The print level the caller set for this solve (0: no log lines, up to 4):
// the engine sets the one parameter of the solve's class (LP, nonlinear,
// integer, global, stochastic, branch-and-price).
int log_print_level(const Model& m);

// With a log open, CLP's lines go to it at the solve's print level.
inline void log_clp_to_model(ClpSimplex& clp, LogLines& lines, const Model& m) {
    const int level = log_print_level(m);
    if (level <= 0) return;
    clp.passInMessageHandler(&lines);
    clp.setLogLevel(level);
}

// A CLP model of the store's linear program.
std::unique_ptr<ClpSimplex> make_clp(const ModelStore& s);

// The largest violation of the rows' and columns' bounds by CLP's current
// solution, each relative to its bound, from row activities computed afresh.
double clp_violation(const ClpSimplex& clp);

// A solution that misses a bound by more than this (relative) is no answer.
constexpr double kLpFeasibilityTolerance = 1e-6;
// Reduced costs (relative to 1 + |cost|) that still count as optimal.
constexpr double kLpOptimalityTolerance = 1e-6;

// A value of a column beyond its bound by no more than rounding
// (kRoundingBeyondBound relative to the bound, in the solver's units) is put
// on the bound: a basic column at -1.4e-16 whose bound is 0 is reported 0.
constexpr double kRoundingBeyondBound = 1e-12;
void settle_on_bounds(ClpSimplex& clp);

// The barrier with crossover from scratch. Its optimum is checked by the
// primal simplex from the crossover basis (no iterations when it holds): on
// an unbounded model the barrier has ended "optimal" at a point of 1e20s.
// CLP's barrier ends the process in one of its assertions on some LPs
// that are infeasible or unbounded (about one in twenty such small random
// ones), which no test short of solving tells apart: it runs in a child
// process, and one that ends so, or fails to start, leaves status 4 (a
// failed method, which the simplex then answers). The child asks no
// callback; the caller's is asked here while it runs (a stop leaves status
// 5), and the time limit set on clp kills it (status 3). Returns the
// iterations of both.
int barrier_solve(ClpSimplex& clp);

// Checks the verdict of CLP's last solve before it is reported. The dual
// simplex has been seen to call a badly scaled model infeasible that the
// primal simplex and the barrier solve, and an optimum can miss a bound once
// unscaled. So a verdict of infeasible or unbounded (status 1 or 2) stands
// only when another method confirms it, and an optimum (status 0) only when
// it meets the bounds: otherwise the model is solved again with the primal
// simplex (warm first when warm_first is set, then from the slack basis),
// then the barrier with crossover (barrier_solve: in a child process), the
// primal simplex from the slack basis with the scaling changed and last the
// dual simplex from the slack basis, until an optimum meeting the bounds or
// two equal verdicts. Leaves CLP with the solution and status found: an
// optimum, the confirmed verdict, 3 (a limit was hit), or 4 when the methods
// disagree. Returns the iterations it spent.
int confirm_clp_verdict(ClpSimplex& clp, bool warm_first);

// Whether a linear or integer program's rows and bounds (nonlinear models
// not) keep a direction along which its objective improves without end, the
// integer columns moving by whole steps; the columns in sets or
// semicontinuous conditions stay. Proven on the direction itself, in the
// model's own numbers, not on a solver's tolerances: with a point that
// meets the model it makes the model unbounded. None for a model with
// excluded assignments.
bool linear_improving_ray(const ModelStore& s);

// Ranges of the objective coefficients and right-hand sides of a linear
// program whose solution status says optimal (a fresh dual simplex solve);
// kept in its solution (cost_decrease .. rhs_increase).
int linear_program_ranges(ModelStore& s);

// The first positive time limit among the parameter ids; 0 when none.
double time_limit_seconds(const Model& m, std::initializer_list<int> ids);

// Slack or surplus of each row for the activities (KSgetSlacks).
void compute_slacks(const ModelStore& s, const std::vector<double>& activity, double* slacks);

// The store's linear program in CBC's solver, with its integer columns and the
// rows and helper columns (after the model's own) of its semicontinuous
// columns, all-different sets, ordered and cardinality sets and excluded
// assignments (`extension`, korva_nlp_reform.h); 0 or a KSERR_* code. The
// sets that stay branching objects of CBC's search are extension.branching.
int load_mip_solver(const ModelStore& s, OsiClpSolverInterface& solver, BinaryExtension& extension);
// Those sets and the branching priorities as objects of CBC's search.
void add_branching_objects(const ModelStore& s, const std::vector<BranchingSet>& branching, CbcModel& cbc);
// Keeps the LP re-solves of a search whole (CLP's crunch aborts on some
// small models).
void keep_resolves_uncrunched(CbcModel& model);
// Whether a point of all the search's columns breaks the model as loaded (a
// row, bound, integrality or set condition).
bool point_breaks_model(const OsiClpSolverInterface& solver, const ModelStore& s, const double* x);

// What the check of an integer search's verdict needs of the run.
struct MipVerdictRun {
    pKSmodel handle = nullptr;
    Registration<KS_CALLBACK> callback;  // asked whether to stop, as the search asks it
    double seconds = 0.0;                // time limit of a search; 0: none
    double integer_tolerance = 0.0;      // 0: CBC's own
    int most_nodes = 0;                  // node limit of a search for a point; 0: none
};
struct MipVerdict {
    int status = KS_STATUS_UNKNOWN;
    std::vector<double> point;  // a solution to report (status feasible) when the search had none
    bool stopped = false;       // the callback asked to stop
};
// Checks a verdict of infeasible, unbounded or infeasible-or-unbounded of a
// search of the model loaded in `solver` (its incumbent, if any, given)
// before it is reported: the status to report instead (korva_mip_verdict.cpp).
MipVerdict confirm_mip_verdict(const ModelStore& s, const OsiClpSolverInterface& solver,
                               const std::vector<BranchingSet>& branching_sets, int verdict, const double* incumbent,
                               const MipVerdictRun& run);

// Whether no point meets the model's linear rows, with its bounds,
// integrality, sets and semicontinuous columns (its nonlinear rows left
// out): proven by CLP's confirmed verdict on the relaxation, or, with integer
// columns, by a search for an integer point that ends proving there is
// none (within a few thousand nodes, the model's callback asked whether to
// stop). Such a model is infeasible, not only locally (korva_mip_verdict.cpp).
bool linear_rows_admit_no_point(Model& m, pKSmodel handle, const ModelStore& s);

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

// A direction a solver found, exact only to its tolerances, in whole ratios
// (whole_ratios: within a part in a million of some, up to a common
// denominator of 12) or on a grid of 2^-24 of its largest component. False
// when it is 0, or has no such ratios.
inline bool rounded_direction(const std::vector<double>& direction, bool whole_ratios, std::vector<double>& d) {
    double largest = 0.0, smallest = 0.0;
    for (double v : direction) {
        if (std::fabs(v) <= 1e-9) continue;
        largest = std::max(largest, std::fabs(v));
        smallest = smallest == 0.0 ? std::fabs(v) : std::min(smallest, std::fabs(v));
    }
    if (!(largest > 0.0)) return false;
    d.assign(direction.size(), 0.0);
    if (whole_ratios) {
        for (int k = 1; k <= 12; ++k) {
            bool found = true;
            for (size_t j = 0; j < d.size() && found; ++j) {
                const double v = std::fabs(direction[j]) <= 1e-9 ? 0.0 : k * direction[j] / smallest;
                d[j] = std::round(v);
                found = std::fabs(v - d[j]) <= 1e-6 * std::max(1.0, std::fabs(v));
            }
            if (found) return true;
        }
        return false;
    }
    constexpr double kGrid = 16777216.0;  // 2^24
    for (size_t j = 0; j < d.size(); ++j) d[j] = std::round(direction[j] / largest * kGrid) / kGrid;
    return true;
}

}  // namespace korva
