// Mixed-integer programs on CBC with its full default strategy (cuts,
// heuristics, presolve): KSsolveMIP, the incumbent and the best bound, time
// limits, the progress and incumbent callbacks, and the MIP solution getters.
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <cblas.h>

#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/CbcSOS.hpp>
#include <coin/CbcSimpleInteger.hpp>
#include <coin/CoinPackedVector.hpp>
#include <coin/CbcSolver.hpp>
#include <coin/CbcTree.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include "korva_blocks.h"
#include "korva_instruction.h"
#include "korva_linearize.h"
#include "korva_lp_support.h"
#include "korva_nlp_reform.h"
#include "korva_nlp_support.h"
#include "korva_point_check.h"
#include "korva_threads.h"
#include "korva_units.h"

namespace korva {
namespace {

// What the event handler and all its clones share (CBC clones the handler
// into the sub-MIPs of its heuristics, so members are copied).
struct RunShared {
    pKSmodel handle = nullptr;
    Registration<KS_CALLBACK> callback;
    Registration<KS_MIP_CALLBACK> mip_callback;
    int columns = 0;
    Progress* progress = nullptr;
    double constant = 0.0;  // the objective's constant, which CBC does not see
    const std::vector<double>* objective = nullptr;  // the store's coefficients, in the model's own sense
    const Units* units = nullptr;  // the search's units (korva_units.h): callbacks see the model's
    bool stopped = false;
    bool has_reported = false;
    double last_reported = 0.0;
};

class MipEvents : public CbcEventHandler {
public:
    explicit MipEvents(std::shared_ptr<RunShared> shared) : shared_(std::move(shared)) {}
    MipEvents(const MipEvents& other) = default;
    CbcEventHandler* clone() const override { return new MipEvents(*this); }

    // The incumbent's objective in the model's own sense and units, constant
    // included (CBC works with the minimised objective internally).
    double incumbent_objective() const {
        const RunShared& run = *shared_;
        const double* x = model_->bestSolution();
        if (x != nullptr && model_->getNumCols() == run.columns && run.objective != nullptr) {
            double value = run.constant;
            for (size_t j = 0; j < run.objective->size(); ++j) value += (*run.objective)[j] * x[j];
            return objective_to_model(*run.units, value);
        }
        return objective_to_model(*run.units, model_->getMinimizationObjValue() * model_->getObjSense() + run.constant);
    }

    CbcAction event(CbcEvent which) override {
        RunShared& run = *shared_;
        if (run.stopped) return stop;
        // Sub-MIPs of heuristics report through clones: only the main search counts.
        if (model_ == nullptr || model_->parentModel() != nullptr) return noAction;
        // Every event: CBC may store an incumbent after announcing it, and
        // the progress callback below shows its objective, so its values
        // reach the MIP callback first.
        if (run.mip_callback.function != nullptr) {
            const double objective = incumbent_objective();
            // The same incumbent can be announced twice: report each value once.
            // A candidate announced before CBC stores it shows no incumbent yet:
            // it is reported at a later event or when the run ends.
            const bool known = model_->bestSolution() != nullptr && std::fabs(objective) < 1e300;
            if (known && (!run.has_reported || objective != run.last_reported)) {
                run.has_reported = true;
                run.last_reported = objective;
                std::vector<double> primal;
                if (model_->getNumCols() == run.columns) {
                    primal.assign(model_->bestSolution(), model_->bestSolution() + run.columns);
                    primal_to_model(*run.units, primal.data(), run.columns);
                }
                run.mip_callback.function(run.handle, run.mip_callback.user_data, objective,
                                          primal.empty() ? nullptr : primal.data(), kLocationMip);
            }
        }
        if (run.callback.function != nullptr) {
            Progress& p = *run.progress;
            const bool has_incumbent = model_->bestSolution() != nullptr;
            p.status = has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            p.nodes = model_->getNodeCount();
            p.active_nodes = model_->tree() != nullptr ? model_->tree()->size() : 0;
            p.iterations = model_->getIterationCount();
            p.best = has_incumbent ? incumbent_objective() : model_->getObjSense() * kInfinity;
            p.bound = objective_to_model(*run.units, model_->getBestPossibleObjValue() + run.constant);
            p.objective = p.best;
        }
        if (run.callback.function != nullptr &&
            run.callback.function(run.handle, kLocationMip, run.callback.user_data) != 0) {
            run.stopped = true;
            return stop;
        }
        return noAction;
    }

private:
    std::shared_ptr<RunShared> shared_;
};

std::string number_text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// Limits and tolerances of a MIP run (model parameters, else the environment's).
struct MipLimits {
    double seconds = 0.0;
    int nodes = 0;
    int iterations = 0;
    double relative_gap = -1.0;  // below 0: CBC's own
    double absolute_gap = 0.0;
    double integer_tolerance = 0.0;      // the search's
    double set_integer_tolerance = 0.0;  // the model's (ABSINT)
};

// CBC's own integrality tolerance (its program's default).
constexpr double kSearchIntegerTolerance = 1e-7;

MipLimits mip_limits(const Model& m) {
    MipLimits l;
    l.seconds = time_limit_seconds(m, {kParamMipTimeLimit, kParamSolverTimeLimit, kParamOtherTimeLimits[0],
                                       kParamOtherTimeLimits[1]});
    l.nodes = m.int_parameter(kParamMipNodeLimit);
    const double iterations = m.double_parameter(kParamMipIterationLimit);
    l.iterations = iterations > 0 ? static_cast<int>(std::min(iterations, 2e9)) : std::max(0, m.int_parameter(kParamIterationLimit));
    const double relative = m.double_parameter(kParamMipRelativeGap);
    if (relative > 0.0) l.relative_gap = std::max(relative, 1e-10);
    l.absolute_gap = std::max(0.0, m.double_parameter(kParamMipAbsoluteGap));
    // The search takes CBC's own integrality tolerance, the cbc program's,
    // unless the model asks for a tighter one: a search that branches where
    // the answer's check (ABSINT, 1e-6 by default) would accept the point
    // answers within it all the same, and it follows the program's trees
    // (at 1e-6 pp08a, pp08aCUTS, dcmulti, fiber and p0282 searched others;
    // the answers agreed).
    l.set_integer_tolerance = std::max(0.0, m.double_parameter(kParamMipIntegerTolerance));
    l.integer_tolerance = l.set_integer_tolerance > 0.0 ? std::min(l.set_integer_tolerance, kSearchIntegerTolerance) : 0.0;
    return l;
}

// The integrality tolerance of a search over set indicators (a bound of up
// to 1e6 on a member leaves it at most 1e-3 off 0 while uncounted).
constexpr double kSetIntegerTolerance = 1e-9;

}  // namespace

// The store's linear program in CBC's solver, with its integer columns and
// the 0-1 reformulation of its discrete conditions (build_binary_extension):
// its helper columns after the model's own, its rows after the model's.
int load_mip_solver(const ModelStore& s, OsiClpSolverInterface& solver, BinaryExtension& extension) {
    const int n = s.columns();
    if (int rc = build_binary_extension(s, true, extension); rc != KSERR_NONE) return rc;
    {
        auto clp = make_clp(s);
        solver.loadProblem(*clp->matrix(), clp->columnLower(), clp->columnUpper(), clp->objective(),
                           clp->rowLower(), clp->rowUpper());
    }
    solver.setObjSense(s.sense);
    for (int j = 0; j < n; ++j)
        if (s.column_types[j] != 'C') solver.setInteger(j);
    auto bound = [](double v) { return is_infinite(v) ? (v > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX) : v; };
    for (int k = 0; k < extension.binaries; ++k) {
        solver.addCol(0, nullptr, nullptr, 0.0, 1.0, 0.0);
        solver.setInteger(n + k);
    }
    for (const auto& [j, b] : extension.bounds) {
        solver.setColLower(j, bound(b.first));
        solver.setColUpper(j, bound(b.second));
    }
    for (int j : extension.integers) solver.setInteger(j);
    for (const auto& row : extension.rows)
        solver.addRow(CoinPackedVector(static_cast<int>(row.columns.size()), row.columns.data(), row.values.data()),
                      bound(row.lower), bound(row.upper));
    solver.messageHandler()->setLogLevel(0);
    solver.getModelPtr()->setLogLevel(0);
    return KSERR_NONE;
}

// The sets that the reformulation left to CBC and the branching priorities
// as CBC objects. A larger priority number is branched on first.
void add_branching_objects(const ModelStore& s, const std::vector<BranchingSet>& branching, CbcModel& cbc) {
    cbc.findIntegers(false);
    if (!s.priorities.empty()) {
        const int highest = *std::max_element(s.priorities.begin(), s.priorities.end());
        for (int k = 0; k < cbc.numberObjects(); ++k) {
            auto* integer = dynamic_cast<CbcSimpleInteger*>(cbc.modifiableObject(k));
            if (integer != nullptr && integer->columnNumber() < static_cast<int>(s.priorities.size()))
                integer->setPriority(1 + highest - s.priorities[integer->columnNumber()]);
        }
    }
    std::vector<CbcObject*> sets;
    for (size_t k = 0; k < branching.size(); ++k) {
        const auto& set = branching[k];
        std::vector<double> weights(set.columns.size());
        for (size_t p = 0; p < weights.size(); ++p) weights[p] = static_cast<double>(p + 1);
        sets.push_back(new CbcSOS(&cbc, static_cast<int>(set.columns.size()), set.columns.data(), weights.data(),
                                  static_cast<int>(k), set.type));
    }
    if (!sets.empty()) cbc.addObjects(static_cast<int>(sets.size()), sets.data());
    for (CbcObject* o : sets) delete o;  // addObjects keeps clones
}

// The LP re-solves of a search may "crunch" the model (drop the rows fixed
// by the node's bounds and solve the rest), and on some small models CLP's
// crunch aborts the process in its own index check (a single-column row such
// as -2*X1 >= 0 beside a 0-1 column). The bit below is CBC's own way of
// keeping its re-solves whole (it sets it for conflict analysis); clones
// made for the heuristics' sub-searches copy it.
void keep_resolves_uncrunched(CbcModel& model) {
    constexpr int kNoCrunch = 0x200000;
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model.solver())) {
        ClpSimplex* simplex = clp->getModelPtr();
        simplex->setSpecialOptions(simplex->specialOptions() | kNoCrunch);
    }
}

// The solver's set-up for the many re-solves of a search: factorizations
// and work regions kept between re-solves. The plain searches outside
// CbcMain1 lack it. Not the bolder set-up the cbc program gives small models
// (fewer termination checks): beside re-solves kept whole it overran CLP's
// work regions, and the process ended in the heap's abort (a big-M model
// with switches of 1E16 and a column in units of 1E-8, 4 rows).
void set_up_for_repeated_resolves(CbcModel& model) {
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model.solver())) clp->setupForRepeatedUse(0, 0);
}

// CbcMain1 calls this at its stages; 3 is just before its branch-and-bound.
static int keep_search_uncrunched(CbcModel* model, int stage) {
    constexpr int kBeforeBranchAndBound = 3;
    if (stage == kBeforeBranchAndBound && model != nullptr) keep_resolves_uncrunched(*model);
    return 0;
}

static int no_stage_action(CbcModel*, int) { return 0; }

// One run of CBC's full strategy (its cuts, heuristics and, when asked, its
// preprocessing), as its own program runs it. The time limit counts
// wall-clock seconds, not processor time. Its re-solves may crunch the
// preprocessed model (which has no single-column rows left, and searches up
// to 16 times fewer nodes on some models when crunched), never the model as
// loaded.
void run_full_strategy(CbcModel& cbc, const MipLimits& limits, bool preprocess) {
    const std::lock_guard<std::recursive_mutex> one_at_a_time(solvers_without_reentry());
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    // The search's progress lines go through its own message handler (the
    // model's log when one is open), at the level set on it.
    const int log_level = cbc.messageHandler()->logLevel();
    CbcMain0(cbc, data);
    std::vector<std::string> args = {"korva", "-log", std::to_string(log_level), "-timeMode", "elapsed"};
    if (!preprocess) args.insert(args.end(), {"-preprocess", "off"});
    auto option = [&args](const char* name, double value) {
        args.push_back(name);
        args.push_back(number_text(value));
    };
    if (limits.seconds > 0.0) option("-sec", limits.seconds);
    if (limits.nodes > 0) option("-maxNodes", limits.nodes);
    if (limits.iterations > 0) option("-maxIterations", limits.iterations);
    if (limits.relative_gap >= 0.0) option("-ratioGap", limits.relative_gap);
    if (limits.absolute_gap > 0.0) option("-allowableGap", limits.absolute_gap);
    if (limits.integer_tolerance > 0.0) option("-integerTolerance", limits.integer_tolerance);
    args.push_back("-solve");
    args.push_back("-quit");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    CbcMain1(static_cast<int>(argv.size()), argv.data(), cbc, preprocess ? no_stage_action : keep_search_uncrunched,
             data);
}

// Whether a point of all the search's columns breaks the model as loaded:
// a row, a bound or an integrality (the helper rows of the sets,
// semicontinuous columns and excluded assignments included), or the
// ordered, cardinality, all-different and semicontinuous conditions checked
// on the model's own columns.
bool point_breaks_model(const OsiClpSolverInterface& solver, const ModelStore& s, const double* x) {
    constexpr double kTolerance = 1e-6;
    auto off = [](double v, double lower, double upper) {
        return v < lower - kTolerance * std::max(1.0, std::fabs(lower)) ||
               v > upper + kTolerance * std::max(1.0, std::fabs(upper));
    };
    const int n = solver.getNumCols(), m = solver.getNumRows();
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(x[j]) || off(x[j], solver.getColLower()[j], solver.getColUpper()[j])) return true;
        if (solver.isInteger(j) && std::fabs(x[j] - std::round(x[j])) > kTolerance) return true;
    }
    std::vector<double> activity(m, 0.0);
    solver.getMatrixByCol()->times(x, activity.data());
    for (int i = 0; i < m; ++i)
        if (off(activity[i], solver.getRowLower()[i], solver.getRowUpper()[i])) return true;
    auto nonzero = [&](int j) { return std::fabs(x[j]) > kTolerance; };
    for (const auto& sc : s.semicontinuous)
        if (nonzero(sc.column) && off(x[sc.column], sc.lower, sc.upper)) return true;
    for (const auto& set : s.ordered_sets) {
        if (set.columns.empty()) continue;
        std::vector<int> members;  // positions of the nonzero members
        for (size_t p = 0; p < set.columns.size(); ++p)
            if (nonzero(set.columns[p])) members.push_back(static_cast<int>(p));
        const size_t count = members.size();
        if (set.type == '1' && count > 1) return true;
        if (set.type == '2' && (count > 2 || (count == 2 && members[1] != members[0] + 1))) return true;
        if (set.type == '3' && count != 1) return true;
        if (set.type == '4' && static_cast<int>(count) > std::max(0, set.cardinality)) return true;
    }
    for (const auto& set : s.all_different) {
        std::vector<long long> values;
        for (int j : set.columns) values.push_back(std::llround(x[j]));
        std::sort(values.begin(), values.end());
        if (std::adjacent_find(values.begin(), values.end()) != values.end()) return true;
    }
    return false;
}

// The continuous columns of a point solved again with its integer columns
// fixed at their (whole) values in x and the columns `zero` at 0; x is left
// as it is when that linear program has no optimum.
void resolve_with_integers_fixed(const OsiClpSolverInterface& solver, const std::vector<int>& zero,
                                 std::vector<double>& x) {
    OsiClpSolverInterface fixed(solver);
    fixed.messageHandler()->setLogLevel(0);
    fixed.getModelPtr()->setLogLevel(0);
    const int n = fixed.getNumCols();
    for (int j = 0; j < n; ++j)
        if (fixed.isInteger(j)) fixed.setColBounds(j, x[j], x[j]);
    for (int j : zero) fixed.setColBounds(j, 0.0, 0.0);
    fixed.initialSolve();
    if (!fixed.isProvenOptimal()) return;
    std::copy(fixed.getColSolution(), fixed.getColSolution() + n, x.begin());
    for (int j = 0; j < n; ++j)
        if (fixed.isInteger(j)) x[j] = std::round(x[j]);
}

// Presolve level: 0 solves integer models without CBC's preprocessing; any
// other value, or none set, preprocesses them (and checks the answer).
constexpr int kParamPresolve = 4041;

bool preprocessing_wanted(const Model& m) {
    int level = 1;
    if (!m.parameters.get_int(kParamPresolve, level) && m.environment)
        m.environment->parameters.get_int(kParamPresolve, level);
    return level != 0;
}

// The work of the search that confirms a preprocessed optimum: as many
// nodes as the preprocessed search took, at least kConfirmationNodes[0] and
// at most kConfirmationNodes[1], and a tenth of its simplex iterations (at
// least kConfirmationIterations). Small models are searched whole, larger
// ones in part.
constexpr int kConfirmationNodes[] = {50, 500};
constexpr int kConfirmationIterations = 2000;

// What a search for a solution better than a given one (search_for_better)
// ends with: one that meets the model, none (the search whole, or its
// relaxation already worse), a search cut short, or a relaxation that is
// unbounded or given up.
enum class BetterSearch { Found, None, Unfinished, Doubtful };
BetterSearch search_for_better(const OsiClpSolverInterface& solver, const ModelStore& s, const MipLimits& limits,
                               const std::vector<BranchingSet>& branching_sets, double value, int nodes,
                               int iterations);

// Whether the answer of a preprocessed full-strategy search needs a search
// without preprocessing before it is reported: an incumbent that breaks the
// model as loaded, a verdict of "infeasible", or an optimum beaten by a
// search of the model as loaded (CBC's plain branch-and-bound without cuts
// or heuristics, cut off just below the optimum, within the work above).
bool preprocessed_answer_doubtful(CbcModel& cbc, const OsiClpSolverInterface& solver, const ModelStore& s,
                                  const MipLimits& limits) {
    const int n = solver.getNumCols();
    // A search's incumbent with its integer columns rounded, and its
    // objective in CBC's minimised sense.
    auto incumbent = [&](const CbcModel& search) {
        std::vector<double> x(search.bestSolution(), search.bestSolution() + n);
        for (int j = 0; j < n; ++j)
            if (solver.isInteger(j)) x[j] = std::round(x[j]);
        return x;
    };
    auto minimised = [&](const std::vector<double>& x) {
        double value = 0.0;
        for (int j = 0; j < n; ++j) value += solver.getObjCoefficients()[j] * x[j];
        return solver.getObjSense() * value;
    };
    if (cbc.bestSolution() == nullptr || cbc.getNumCols() != n)
        return cbc.isProvenInfeasible() || cbc.secondaryStatus() == 1;
    const std::vector<double> x = incumbent(cbc);
    if (point_breaks_model(solver, s, x.data())) return true;
    if (cbc.status() != 0) return false;  // a limit ended it: no optimum claimed

    const BetterSearch found =
        search_for_better(solver, s, limits, {}, minimised(x),
                          std::clamp(cbc.getNodeCount(), kConfirmationNodes[0], kConfirmationNodes[1]),
                          std::max(kConfirmationIterations, cbc.getIterationCount() / 10));
    return found == BetterSearch::Found || found == BetterSearch::Doubtful;
}

BetterSearch search_for_better(const OsiClpSolverInterface& solver, const ModelStore& s, const MipLimits& limits,
                               const std::vector<BranchingSet>& branching_sets, double value, int nodes,
                               int iterations) {
    const int n = solver.getNumCols();
    // How much better another solution must be to count (the search's own
    // optimality tolerances).
    double margin = 1e-6 * std::max(1.0, std::fabs(value));
    if (limits.absolute_gap > 0.0) margin = std::max(margin, limits.absolute_gap);
    if (limits.relative_gap > 0.0) margin = std::max(margin, limits.relative_gap * std::fabs(value));

    CbcModel check(solver);
    check.messageHandler()->setLogLevel(0);
    check.solver()->messageHandler()->setLogLevel(0);
    if (!branching_sets.empty() || !s.priorities.empty()) add_branching_objects(s, branching_sets, check);
    check.setCutoff(value - margin);
    if (nodes > 0) check.setMaximumNodes(nodes);
    // Nodes of one re-solve each: no strong branching, and no trial solves
    // ranking the columns until their pseudo-costs are known (CBC's default,
    // which made a confirming node cost as much as ten re-solves).
    check.setNumberStrong(0);
    check.setNumberBeforeTrust(0);
    if (iterations > 0) check.setMaximumNumberIterations(iterations);
    check.setUseElapsedTime(true);
    if (limits.seconds > 0.0) check.setMaximumSeconds(limits.seconds);
    if (limits.integer_tolerance > 0.0) check.setIntegerTolerance(limits.integer_tolerance);
    check.initialSolve();
    // An unbounded relaxation beside an optimum is itself doubtful (and CBC's
    // strong branching must not start on it, see the plain search).
    if (check.solver()->isProvenDualInfeasible()) return BetterSearch::Doubtful;
    // A relaxation given up for numerical reasons proves nothing.
    if (check.solver()->isAbandoned()) return BetterSearch::Doubtful;
    if (!check.solver()->isProvenOptimal()) return BetterSearch::None;  // nothing below the cutoff
    keep_resolves_uncrunched(check);
    set_up_for_repeated_resolves(check);
    check.branchAndBound();
    const bool whole = check.status() == 0 && (check.isProvenOptimal() || check.isProvenInfeasible());
    if (check.bestSolution() != nullptr && check.getNumCols() == n) {
        std::vector<double> better(check.bestSolution(), check.bestSolution() + n);
        double objective = 0.0;
        for (int j = 0; j < n; ++j) {
            if (solver.isInteger(j)) better[j] = std::round(better[j]);
            objective += solver.getObjCoefficients()[j] * better[j];
        }
        if (!point_breaks_model(solver, s, better.data()) && solver.getObjSense() * objective < value - margin / 2)
            return BetterSearch::Found;
    }
    return whole ? BetterSearch::None : BetterSearch::Unfinished;
}

namespace {

// The units of the integer search of s (see solve_mip_loaded), or with
// `judged` those in which its tolerances and answers are judged: every row
// at its smallest term, the objective at its largest, every column beyond
// 2^16 from unit size at its own size. The search itself keeps a model in
// ordinary units as written, so that CBC searches the tree its own program
// searches (rows brought to smallest terms in [1, 2) and an objective to a
// largest, its whole costs no longer whole, took pk1 and pp08aCUTS off that
// tree, pp08aCUTS to 3,568 nodes where 2,249): only a row whose smallest
// term lies below 2^-6 or from 2^24 (a small term weighs the solver's
// absolute tolerance, a large one only its rounding), an objective whose
// largest term lies below 1 or from 2^24 and a column whose size lies below
// 2^-6 (as a row's smallest term: its values, and the terms and the 0-1
// rows of its conditions that it sizes, weigh the solver's absolute
// tolerance) or beyond 2^24 are brought to unit size there. Columns of
// 1e-5 to 0.03 kept as written let the search's own check reject each
// whole point its nodes reached (a bound met within 1e-7 moved a row of
// coefficients of 4e9 by 20), and the search ended "infeasible".
Units search_units(const ModelStore& s, bool switches_scaled, bool judged = false) {
    UnitsChoice choice;
    choice.rows_by_smallest_term = true;
    choice.objective_by_terms = true;
    if (!judged) {
        choice.rows_kept_down_to = 6.0;
        choice.rows_kept_up_to = 24.0;
        choice.objective_kept_below = 24.0;
        choice.columns_kept_up_to = 24.0;
        choice.columns_kept_down_to = 6.0;
        choice.columns_by_seen_cost = true;
    }
    // (only columns beyond about 6.5e4 from unit size: a search whose
    // columns of some thousands were brought to unit size ran for minutes
    // where it took seconds)
    choice.columns_by_own_size = true;
    choice.binding_rows_only = true;
    choice.bounds_never_reached = true;
    choice.columns_kept_within = 16.0;
    // Semicontinuous columns are measured by their range too (a switch
    // measured by its rows' sizes alone was left off where turning it on
    // was optimal). Those put in the units of their coefficients
    // (solve_with_switches_scaled) stay in them.
    std::vector<char> types;
    if (switches_scaled) {
        types = s.column_types;
        types.resize(s.columns(), 'C');
        for (const auto& sc : s.semicontinuous) types[sc.column] = 'S';
        choice.column_types = &types;
    }
    return choose_units(s, choice);
}

// Whether a row's violation counts at the row's own scale, `size` the
// largest of its terms at the point and of its bounds: a demand of 0.0005
// met by a column that a big-M row of 1e12 holds at 0 breaks that row by
// 0.0005, though within any tolerance of 1e12. `unit` is the row's unit in
// the search (1 / its factor there, about its smallest term): below 1e-9
// of it nothing counts, whatever the units the row is written in.
bool broken_at_own_scale(double violation, double size, double unit = 1.0) {
    return violation > 1e-9 * unit && violation > 1e-6 * size;
}

// Whether a point of the model's columns breaks a row at its own scale, a
// bound, an integrality or a semicontinuous column's range; the floors of
// the rows and columns in the units the search is judged in.
bool point_breaks_own_scale(const ModelStore& s, const std::vector<double>& x) {
    std::vector<double> activity;
    double integer_part = 0.0;
    max_violation(s, x, activity, true, &integer_part);
    if (integer_part > 1e-6 || extension_violation(s, x) > 1e-6) return true;
    const Units units = search_units(s, false, true);
    // A semicontinuous column off 0 and short of its range (5e-11 where the
    // range is from 3e-10) by more than its own tolerance.
    // Within it, such a column stands for 0, and the rows must hold there
    // too: 5e-9 of a column from 3e5 in a big-M row X - 1e11 W <= 0 carries
    // X = 500 where W = 0 holds X at 0.
    std::vector<double> at_zero;
    for (const auto& sc : s.semicontinuous) {
        const double v = x[sc.column];
        const double off = std::min(std::max({sc.lower - v, v - sc.upper, 0.0}), std::fabs(v));
        if (off > 1e-6 * std::max(units.column_factor(sc.column), std::fabs(v))) return true;
        if (off > 0.0 && off == std::fabs(v)) {
            if (at_zero.empty()) at_zero = x;
            at_zero[sc.column] = 0.0;
        }
    }
    if (!at_zero.empty() && point_breaks_own_scale(s, at_zero)) return true;
    std::vector<double> size(s.rows(), 0.0);
    // Each row's largest coefficient, and its largest on a column not at 0:
    // a switch that is off sizes its row's unit no more (x - 1e10 w <= 0
    // at w = 0 holds x at 0, not within 1e10's tolerance).
    std::vector<double> largest(s.rows(), 0.0), live(s.rows(), 0.0);
    for (int j = 0; j < s.columns(); ++j) {
        const double bound_scale = 1e-6 * std::max(units.column_factor(j), std::fabs(x[j]));
        if (x[j] < s.column_lower[j] - bound_scale || x[j] > s.column_upper[j] + bound_scale) {
            bool semicontinuous = false;  // its range is checked above
            for (const auto& sc : s.semicontinuous) semicontinuous = semicontinuous || sc.column == j;
            if (!semicontinuous) return true;
        }
        const bool held_off = x[j] == 0.0;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const int i = s.row_indices[k];
            size[i] = std::max(size[i], std::fabs(s.coefficients[k] * x[j]));
            largest[i] = std::max(largest[i], std::fabs(s.coefficients[k]));
            if (!held_off) live[i] = std::max(live[i], std::fabs(s.coefficients[k]));
        }
    }
    for (int i = 0; i < s.rows(); ++i) {
        double violation = 0.0;
        for (double bound : {s.row_lower[i], s.row_upper[i]})
            if (!is_infinite(bound)) size[i] = std::max(size[i], std::fabs(bound));
        if (!is_infinite(s.row_lower[i])) violation = std::max(violation, s.row_lower[i] - activity[i]);
        if (!is_infinite(s.row_upper[i])) violation = std::max(violation, activity[i] - s.row_upper[i]);
        double unit = 1.0 / units.row_factor(i);
        if (live[i] > 0.0 && live[i] < largest[i]) unit *= live[i] / largest[i];
        if (broken_at_own_scale(violation, size[i], unit)) return true;
    }
    return false;
}

// The objective of a linear model at x: its constant and costs.
double linear_objective(const ModelStore& s, const std::vector<double>& x) {
    double objective = s.objective_constant;
    for (int j = 0; j < s.columns(); ++j) objective += s.objective[j] * x[j];
    return objective;
}

// The linear program of a store whose bounds settle its discrete
// conditions (integer columns fixed, each semicontinuous column at 0 or in
// its range) solved in the units the linear solve takes, its answer in the
// model's units; `confirmed`: its verdict checked as the linear solve's is,
// else the dual simplex alone. The simplex's tolerances are absolute: in the
// model's units a column of up to 2.7E7 with a cost of 9e-8 was left at 0
// with a reduced cost of -1e-8 as optimal (the big-M family's twin in rows
// x1e-3, columns x1e-6 and objective x1e-3: -4.907 where -5.178 is).
std::unique_ptr<ClpSimplex> settled_lp_solved(const ModelStore& settled, bool confirmed) {
    auto clp = make_clp(settled);
    const Units units = choose_units(settled, linear_units_choice());
    scale_clp(*clp, units);
    if (confirmed) {
        initial_solve(*clp);
        confirm_clp_verdict(*clp, false);
    } else {
        clp->dual();
    }
    if (clp->status() == 0) settle_on_bounds(*clp);
    clp_solution_to_model(units, *clp);
    return clp;
}

// The continuous columns of a point that breaks the model at its own scale
// by no more than the search's tolerances (a semicontinuous column 1.7e-9
// short of its range's start, handing that slack to a column that its
// switch's big-M row holds at 0) solved again in the model's units with its
// integer columns fixed, each semicontinuous column at 0 or in its range
// as it lies and each ordered or cardinality set's members outside what it
// allows at 0. True, with x replaced, when that linear program's optimum
// meets the model at its own scale and is no worse than x within 1e-7 of
// its size (what x gains by its breaches, far below what the search itself
// tells apart: a set member of 1e-7 held at 0 by a row of 1e-6 added 2e-7
// to an objective of 10), or is the model's own optimum (`whole`: no
// integer, semicontinuous or set column is left, as on the last side of a
// split, where the search's units let a demand of 5E-4 beside big-M rows of
// 1E12 and more pass as met at 0).
bool polished_at_own_scale(const ModelStore& s, std::vector<double>& x, bool* whole = nullptr) {
    const int n = s.columns();
    if (static_cast<int>(x.size()) != n || is_nonlinear_model(s) || s.has_file_quadratic_or_cones()) return false;
    ModelStore settled = s;
    settled.semicontinuous.clear();
    settled.ordered_sets.clear();
    settled.all_different.clear();
    settled.excluded_assignments.clear();
    // Each ordered or cardinality set keeps the members it allows that are
    // largest at x, the others held at 0, so that the point solved again
    // meets the set exactly (its integer columns, fixed below, settle the
    // all-different sets and the excluded assignments).
    std::vector<int> held_off;
    for (const auto& set : s.ordered_sets) {
        const auto& members = set.columns;
        const size_t size = members.size();
        if (set.type == '3') return false;  // its members' sum of 1 is no bound
        std::vector<char> kept(size, 0);
        if (set.type == '4') {
            std::vector<size_t> order(size);
            for (size_t p = 0; p < size; ++p) order[p] = p;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return std::fabs(x[members[a]]) > std::fabs(x[members[b]]); });
            for (size_t p = 0; p < std::min(size, static_cast<size_t>(std::max(0, set.cardinality))); ++p)
                kept[order[p]] = 1;
        } else {
            const size_t window = set.type == '2' ? 2 : 1;
            size_t best_first = 0;
            double least = kInfinity;
            for (size_t first = 0; first + window <= std::max(size, window); ++first) {
                double outside = 0.0;
                for (size_t p = 0; p < size; ++p)
                    if (p < first || p >= first + window) outside = std::max(outside, std::fabs(x[members[p]]));
                if (outside < least) least = outside, best_first = first;
            }
            for (size_t p = best_first; p < std::min(size, best_first + window); ++p) kept[p] = 1;
        }
        for (size_t p = 0; p < size; ++p)
            if (!kept[p]) {
                settled.column_lower[members[p]] = settled.column_upper[members[p]] = 0.0;
                held_off.push_back(members[p]);
            }
    }
    for (int j = 0; j < n; ++j)
        if (s.column_types[j] == 'I' || s.column_types[j] == 'B') {
            const double v = std::round(x[j]);
            settled.column_lower[j] = settled.column_upper[j] = v;
        }
    for (const auto& sc : s.semicontinuous) {
        const int j = sc.column;
        if (std::fabs(x[j]) <= 0.5 * std::fabs(sc.lower)) {
            settled.column_lower[j] = settled.column_upper[j] = 0.0;
            continue;
        }
        settled.column_lower[j] = std::max(settled.column_lower[j], sc.lower);
        if (!is_infinite(sc.upper)) settled.column_upper[j] = std::min(settled.column_upper[j], sc.upper);
    }
    auto clp = settled_lp_solved(settled, true);
    if (clp->status() != 0) return false;
    std::vector<double> y(clp->primalColumnSolution(), clp->primalColumnSolution() + n);
    double before = 0.0, after = 0.0, size = 0.0;
    for (int j = 0; j < n; ++j)
        before += s.objective[j] * x[j], after += s.objective[j] * y[j],
            size += std::fabs(s.objective[j] * x[j]);
    bool settled_whole = s.semicontinuous.empty() && s.ordered_sets.empty();
    for (int j = 0; j < n && settled_whole; ++j) settled_whole = s.column_types[j] == 'C';
    if ((!settled_whole && s.sense * (after - before) > 1e-7 * size) || point_breaks_own_scale(s, y) ||
        std::any_of(held_off.begin(), held_off.end(), [&](int j) { return y[j] != 0.0; }))
        return false;
    x = std::move(y);
    if (whole != nullptr) *whole = settled_whole;
    return true;
}

}  // namespace
}  // namespace korva

using namespace korva;

static void solve_with_switches_scaled(Model* m, pKSmodel model, ModelStore& s);
static int search_in_units(Model* m, pKSmodel model, ModelStore& s, int* status, ModelStore& shown,
                           const Units& units, const Units& judged);

// The integer solve of a loaded model whose numbers the solvers hold. CBC's
// tolerances are absolute (an incumbent must beat the last by 1e-5, a row
// is met within 1e-7): an objective of 1e-3 had its better solutions cut off
// as no better, and a row of 1e-5 was met within 1e-7. The search runs in
// units where an objective whose largest term is far from ordinary sizes is
// brought to unit size, and so is each row whose smallest term is (a row
// balanced about 1 would hide a switch's big M: x - 1e12 y <= 0 met within
// the simplex's tolerance by x = 0.0005 at y = 0; by its smallest term,
// x's, it is held to x's own size), and its answer is mapped back; its
// tolerances are judged with every row and the objective at that size
// (search_units). A continuous column far from unit size is brought to it
// by its own bounds and coefficients (as in the linear solve); integer
// columns keep their units.
static int solve_mip_loaded(Model* m, pKSmodel model, ModelStore& s, int* status, bool switches_scaled = false) {
    if (is_nonlinear_model(s)) return solve_mixed_integer_nonlinear(*m, model, s, status);
    s.clear_solution();
    if (note_independent_blocks(*m, s)) {
        int rc = KSERR_NONE;
        if (solve_blocks_apart(*m, model, s, true, 0, status, rc)) return rc;
    }
    const Units units = search_units(s, switches_scaled), judged = search_units(s, switches_scaled, true);
    int rc = KSERR_NONE;
    if (units.identity()) {
        rc = search_in_units(m, model, s, status, s, units, judged);
    } else {
        ModelStore scaled = s;
        scale_store(scaled, units);
        rc = search_in_units(m, model, scaled, status, s, units, judged);
        s.solution = std::move(scaled.solution);
        solution_to_model(units, s.solution);
    }
    Solution& sol = s.solution;
    if (sol.has_incumbent && static_cast<int>(sol.mip_primal.size()) == s.columns()) {
        const bool proven = sol.mip_bound == sol.mip_objective;
        const double settled = settle_columns_in_no_row(s, sol.mip_primal);
        if (!units.identity() || settled != 0.0) {
            const double objective = linear_objective(s, sol.mip_primal);
            // The search's bound missed what the settled columns add, as its
            // objective did.
            if (!proven && std::isfinite(sol.mip_bound)) sol.mip_bound += objective - sol.mip_objective;
            sol.mip_objective = objective;
            if (proven) sol.mip_bound = objective;
            max_violation(s, sol.mip_primal, sol.mip_activity, true);
        }
    }
    return rc;
}

// The search of the loaded model s in the units its solver sees (`units`
// relate them to the model's, `judged` those its tolerances are judged in;
// `shown` is the model's store, whose progress the callbacks read).
static int search_in_units(Model* m, pKSmodel model, ModelStore& s, int* status, ModelStore& shown,
                           const Units& units, const Units& judged) {
    Solution& sol = s.solution;
    sol.method = kSolvedByBranchAndBound;
    const int n = s.columns();

    const DenseAlgebraOnOneThread one_thread;
    OsiClpSolverInterface solver;
    solver.setSolveOptions(initial_solve_options());  // Ctrl-C stays the host's
    BinaryExtension extension;
    int rc = load_mip_solver(s, solver, extension);
    const std::vector<BranchingSet>& branching_sets = extension.branching;
    if (rc != KSERR_NONE) return rc;
    const int total = solver.getNumCols();  // the model's columns and any helper columns after them
    // Sets left as objects and priorities are branching objects of CBC's own search;
    // its full strategy (presolve, cuts) rebuilds the objects, so such models
    // take the plain branch-and-bound search.
    // So do the parts of a model solved apart on several threads: the full
    // strategy reads its options through globals of CBC's and is not safe
    // beside another search in the same process.
    const bool plain = !branching_sets.empty() || !s.priorities.empty() || s.plain_search;

    auto shared = std::make_shared<RunShared>();
    shared->handle = model;
    shared->columns = total;
    shown.progress = Progress{};
    shared->progress = &shown.progress;
    shared->constant = s.objective_constant;
    shared->objective = &s.objective;
    shared->units = &units;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        shared->callback = m->callback;
        shared->mip_callback = m->mip_callback;
    }
    MipEvents events(shared);

    MipLimits limits = mip_limits(*m);
    limits.absolute_gap *= units.objective;
    // A row's violation that a whole-looking integer column may hide is
    // judged beside the row's own terms, not in its units as written (a
    // row of terms of 1e4 may hide 1e-4).
    std::vector<double> row_factors(s.rows());
    for (int i = 0; i < s.rows(); ++i) row_factors[i] = judged.row_factor(i) / units.row_factor(i);
    const double tightened = integer_tolerance_for_coefficients(s, extension, limits.integer_tolerance, row_factors);
    // Whether the coefficients ask for less than the model's own tolerance
    // (the answer's note, and the look for switches the relaxation hides)
    // is judged at that tolerance, not at the search's tighter one.
    const double set = limits.set_integer_tolerance;
    if (integer_tolerance_for_coefficients(s, extension, set, row_factors) != set)
        sol.tightened_integer_tolerance = tightened;
    limits.integer_tolerance = tightened;
    if (extension.set_indicators)
        limits.integer_tolerance = limits.integer_tolerance > 0.0
                                       ? std::min(limits.integer_tolerance, kSetIntegerTolerance)
                                       : kSetIntegerTolerance;
    // A search of its own for each run (CbcModel keeps a copy of the solver,
    // so `solver` stays the model as loaded).
    LogLines log_lines(*m);  // outlives the searches that print through it
    const bool logged = log_print_level(*m) > 0;
    auto new_search = [&]() {
        auto search = std::make_unique<CbcModel>(solver);
        if (logged) search->passInMessageHandler(&log_lines);
        search->messageHandler()->setLogLevel(logged ? 1 : 0);
        search->passInEventHandler(&events);
        return search;
    };
    std::unique_ptr<CbcModel> search = new_search();
    bool relaxation_unbounded = false;
    if (plain) {
        CbcModel& cbc = *search;
        add_branching_objects(s, branching_sets, cbc);
        // A start point goes to the plain search only when it satisfies the
        // rows, bounds and integrality: an infeasible one gives the search
        // nothing. CBC takes a checked start as its incumbent without regard
        // to the ordered-set objects (and has then been seen to report the LP
        // relaxation as the answer): with such objects the search starts
        // without it. The full strategy takes none: given a feasible start
        // (as a MIP start or as its best solution) it has ended with that
        // start as "optimal", with "no feasible solution", or crashed, where
        // better solutions exist.
        std::vector<double> activity;
        if (branching_sets.empty() && !s.start_point.empty() &&
            max_violation(s, s.start_point, activity, true) <= 1e-6) {
            std::vector<double> start(total, 0.0);
            std::copy(s.start_point.begin(), s.start_point.end(), start.begin());
            cbc.setBestSolution(start.data(), total, COIN_DBL_MAX, true);
        }
        cbc.setUseElapsedTime(true);
        if (limits.seconds > 0.0) cbc.setMaximumSeconds(limits.seconds);
        if (limits.nodes > 0) cbc.setMaximumNodes(limits.nodes);
        if (limits.iterations > 0) cbc.setMaximumNumberIterations(limits.iterations);
        if (limits.relative_gap >= 0.0) cbc.setAllowableFractionGap(limits.relative_gap);
        if (limits.absolute_gap > 0.0) cbc.setAllowableGap(limits.absolute_gap);
        if (limits.integer_tolerance > 0.0) cbc.setIntegerTolerance(limits.integer_tolerance);
        cbc.initialSolve();
        relaxation_unbounded = cbc.solver()->isProvenDualInfeasible();
        // On an unbounded relaxation CBC's strong branching trips an
        // assertion of CLP's dual simplex (fake bounds left in place), which
        // aborts the process: the search is not started. The model is then
        // infeasible or unbounded, unbounded when a start point is feasible.
        if (!relaxation_unbounded) cbc.branchAndBound();
    } else {
        // CBC's preprocessing makes most searches faster, but on small models
        // it has proven feasible ones infeasible and ended at a worse solution
        // as "optimal": its answer is checked against the model as loaded, and
        // a doubtful one is replaced by a search without it.
        const bool preprocess = preprocessing_wanted(*m);
        run_full_strategy(*search, limits, preprocess);
        if (preprocess && !shared->stopped && preprocessed_answer_doubtful(*search, solver, s, limits)) {
            search = new_search();
            run_full_strategy(*search, limits, false);
        }
    }
    CbcModel& cbc = *search;

    sol.has_mip = true;
    sol.mip_nodes = cbc.getNodeCount();
    // The incumbent as reported: a point of all the search's columns.
    auto take_incumbent = [&](const double* best) {
        sol.has_incumbent = true;
        sol.mip_primal.assign(best, best + n);
        // Integer columns (and the 0-1 members of type '3' sets) take their
        // exact integer values.
        for (int j = 0; j < n; ++j)
            if (solver.isInteger(j)) sol.mip_primal[j] = std::round(sol.mip_primal[j]);
        // A continuous value within rounding noise of its bound takes the
        // bound, so reports show 5, not 4.999999999999999.
        for (int j = 0; j < n; ++j) {
            double& x = sol.mip_primal[j];
            for (double bound : {s.column_lower[j], s.column_upper[j]})
                if (!is_infinite(bound) && std::fabs(x - bound) <= 1e-9 * std::max(1.0, std::fabs(bound))) x = bound;
        }
        const double objective = linear_objective(s, sol.mip_primal);
        sol.mip_objective = objective;
        max_violation(s, sol.mip_primal, sol.mip_activity, true);
    };
    bool resolved = false;  // the incumbent reported is not the search's own
    if (cbc.bestSolution() != nullptr && cbc.getNumCols() == total) {
        // The search has returned a point that its own objective does not
        // belong to (its relaxation's, with a 0-1 column just off 0 that a
        // big-M row multiplies): its integer columns at whole values, the
        // other columns are solved again.
        // A semicontinuous column just off 0 (within the solver's feasibility
        // tolerance of its switch's row) counts as 0 there too.
        std::vector<double> best(cbc.bestSolution(), cbc.bestSolution() + total);
        for (int j = 0; j < total; ++j)
            if (solver.isInteger(j)) best[j] = std::round(best[j]);
        std::vector<int> off;
        for (const auto& sc : s.semicontinuous)
            if (best[sc.column] != 0.0 && sc.lower > 0.0 && best[sc.column] < sc.lower - 1e-6) off.push_back(sc.column);
        if (!off.empty() || point_breaks_model(solver, s, best.data())) {
            resolve_with_integers_fixed(solver, off, best);
            resolved = true;
        }
        take_incumbent(best.data());
    }
    // The final incumbent reaches the MIP callback even when CBC announced it
    // only before storing it.
    if (sol.has_incumbent && shared->mip_callback.function != nullptr) {
        const double objective = objective_to_model(units, sol.mip_objective);
        if (!shared->has_reported || std::fabs(shared->last_reported - objective) > 1e-9 * std::fabs(objective)) {
            std::vector<double> primal = sol.mip_primal;
            primal_to_model(units, primal.data(), n);
            shared->mip_callback.function(model, shared->mip_callback.user_data, objective, primal.data(), kLocationMip);
        }
    }
    // An objective the reported point falls short of was never reached (the
    // point was solved again, or the search kept a point apart from the
    // objective it claims): that point is a feasible one, and nothing is
    // proven.
    const double claimed = cbc.getObjValue() + s.objective_constant;
    bool short_of_claim =
        sol.has_incumbent && cbc.bestSolution() != nullptr &&
        s.sense * (sol.mip_objective - claimed) > 1e-6 * std::max(1.0, std::fabs(claimed));
    // The claim is CLP's objective at its last solve, whose costs may still
    // carry the dual simplex's perturbation (an SOS2 model's claim lay 3e-5
    // beyond the search's own incumbent, its columns exact): where the point
    // reported is that incumbent, a search cut off at the point's own
    // objective that ends finding nothing better proves it instead.
    if (short_of_claim && !resolved && !shared->stopped && cbc.status() == 0 && cbc.isProvenOptimal()) {
        const double value = s.sense * (sol.mip_objective - s.objective_constant);
        const BetterSearch found = search_for_better(solver, s, limits, branching_sets, value,
                                                     std::max(kConfirmationNodes[1], 2 * cbc.getNodeCount()), 0);
        short_of_claim = found != BetterSearch::None;
    }
    double bound = cbc.getBestPossibleObjValue();
    if (!std::isfinite(bound) || std::fabs(bound) >= 1e29) bound = s.sense * -kInfinity;
    else bound += s.objective_constant;
    // The bound can never be better than a proven optimum's value.
    sol.mip_bound = bound;

    const int secondary = cbc.secondaryStatus();
    const int partial = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
    if (relaxation_unbounded) {
        sol.mip_status = sol.has_incumbent ? KS_STATUS_UNBOUNDED : KS_STATUS_INFORUNB;
    } else if (shared->stopped || cbc.status() == 5 || secondary == 5) {
        sol.mip_status = partial;
        rc = KSERR_INTERRUPTED;
    } else if ((cbc.isProvenInfeasible() || secondary == 1) && !sol.has_incumbent) {
        sol.mip_status = KS_STATUS_INFEASIBLE;
    } else if (cbc.isContinuousUnbounded() || cbc.isProvenDualInfeasible() || secondary == 7) {
        sol.mip_status = KS_STATUS_UNBOUNDED;
    } else if (secondary == 4 || cbc.isSecondsLimitReached()) {
        sol.mip_status = partial;
        rc = KSERR_TIME_LIMIT;
    } else if (cbc.status() == 1 && secondary != 2) {
        sol.mip_status = partial;
        rc = KSERR_LIMIT_REACHED;
    } else if (cbc.status() == 2) {
        sol.mip_status = KS_STATUS_NUMERICAL_ERROR;
    } else if (short_of_claim) {
        sol.mip_status = KS_STATUS_FEASIBLE;
        sol.mip_bound = s.sense * -kInfinity;
    } else if (sol.has_incumbent) {
        sol.mip_status = KS_STATUS_OPTIMAL;
        // A search proven optimal has no better solution left, also when its
        // last nodes were cut off by the incumbent (secondary status 1).
        if (cbc.isProvenOptimal() && (secondary == 0 || secondary == 1)) sol.mip_bound = sol.mip_objective;
    } else {
        sol.mip_status = KS_STATUS_UNKNOWN;
    }
    if (rc == KSERR_NONE && (sol.mip_status == KS_STATUS_INFEASIBLE || sol.mip_status == KS_STATUS_UNBOUNDED ||
                             sol.mip_status == KS_STATUS_INFORUNB)) {
        const MipVerdictRun run{model, shared->callback, limits.seconds, limits.integer_tolerance};
        const MipVerdict checked = confirm_mip_verdict(s, solver, branching_sets, sol.mip_status,
                                                       sol.has_incumbent ? cbc.bestSolution() : nullptr, run);
        if (checked.status != sol.mip_status) sol.mip_bound = s.sense * -kInfinity;  // the search's is no bound
        sol.mip_status = checked.status;
        if (!checked.point.empty()) take_incumbent(checked.point.data());
        if (checked.stopped) rc = KSERR_INTERRUPTED;
    }
    // Solved again where semicontinuous columns with large coefficients can
    // sit off 0 within the linear solver's tolerance (see below).
    if (rc == KSERR_NONE && short_of_claim && sol.mip_status == KS_STATUS_FEASIBLE) solve_with_switches_scaled(m, model, s);
    if (status != nullptr) *status = sol.mip_status;
    return rc;
}

// A semicontinuous column with a large coefficient (x - 1e8 w <= 0) can sit
// just off 0 within the linear solver's feasibility tolerance of the row
// that its switch holds it by (w - u z <= 0 with z at 0), and so let x be 1
// or more. Measured in larger units, w takes that tolerance at face value
// and the size moves to its switch, whose integrality tolerance takes it.
// The units go no further than kLargestScaledRatio times its smallest
// coefficient: smaller ones would be taken as zero. Keeps s's answer unless
// the model so scaled is solved to an optimum that meets the model.
static void solve_with_switches_scaled(Model* m, pKSmodel model, ModelStore& s) {
    if (s.has_file_quadratic_or_cones()) return;
    ModelStore scaled = s;
    std::vector<double> factor(s.columns(), 1.0);
    bool any = false;
    for (auto& sc : scaled.semicontinuous) {
        const int j = sc.column;
        double largest = 0.0, smallest = std::fabs(s.objective[j]) > 0.0 ? std::fabs(s.objective[j]) : kInfinity;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const double a = std::fabs(s.coefficients[k]);
            largest = std::max(largest, a);
            if (a > 0.0) smallest = std::min(smallest, a);
        }
        constexpr double kLargestScaledRatio = 1e6;
        largest = std::min(largest, smallest * kLargestScaledRatio);
        if (largest <= 100.0 || factor[j] != 1.0) continue;
        factor[j] = largest;
        any = true;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) scaled.coefficients[k] /= largest;
        scaled.objective[j] /= largest;
        for (double* v : {&scaled.column_lower[j], &scaled.column_upper[j], &sc.lower, &sc.upper})
            if (!is_infinite(*v)) *v *= largest;
        if (j < static_cast<int>(scaled.start_point.size())) scaled.start_point[j] *= largest;
    }
    if (!any) return;
    int status = KS_STATUS_UNKNOWN;
    if (solve_mip_loaded(m, model, scaled, &status, true) != KSERR_NONE || status != KS_STATUS_OPTIMAL ||
        !scaled.solution.has_incumbent)
        return;
    std::vector<double> x = scaled.solution.mip_primal;
    for (int j = 0; j < s.columns(); ++j) x[j] /= factor[j];
    if (point_breaks_own_scale(s, x)) return;
    std::vector<double> activity;
    max_violation(s, x, activity, true);
    Solution& sol = s.solution;
    const double objective = linear_objective(s, x);
    if (s.sense * (objective - sol.mip_objective) > 1e-6 * std::max(1.0, std::fabs(objective))) return;
    sol.mip_primal = std::move(x);
    sol.mip_activity = std::move(activity);
    sol.mip_objective = objective;
    sol.mip_bound = scaled.solution.mip_bound;
    sol.mip_status = KS_STATUS_OPTIMAL;
    sol.mip_nodes += scaled.solution.mip_nodes;
    sol.tightened_integer_tolerance = scaled.solution.tightened_integer_tolerance;
}

namespace korva {
namespace {

// A branch on one column: an integer column at most `down` or at least
// `down` + 1; a semicontinuous one (`semicontinuous` its entry) at 0 or
// within its range.
struct SuspectSwitch {
    int column;
    double down;
    int semicontinuous = -1;
};

// The linear solver holds its rows to its feasibility tolerance after
// scaling them, so a big-M row x - 1e12 y <= 0 can pass as met at
// x = 0.0005 with y at 0 (or at 5e-16, whole at any integrality tolerance).
// Such a point looks whole to the search; its rounded point then fails the
// search's own check and the node is closed, so a feasible model is called
// infeasible or a better branch is lost. At the relaxation's point with its
// near-whole integer columns rounded, this finds a row broken at its own
// scale (its violation against the largest of its terms and its right-hand
// side) and in it the rounded integer column of the largest coefficient
// that one step would take towards meeting it.
//
// A switch hides nothing where the relaxation loses nothing without the
// rounding: with the near-whole columns of the broken rows removed at their
// whole values, and each broken row that has none held by its breach more,
// the relaxation keeps its objective (within 1e-9 of its terms) and its
// point then breaks no row at its own scale. dsbmip's switches at 8.7e-10
// carry 1.4e-5 of flows bounded by 16560 that the relaxation routes
// elsewhere at no cost; a demand of 5E-4 met through a switch at 5e-16
// leaves the relaxation infeasible, or dearer, with the switch at 0.
std::optional<SuspectSwitch> suspect_switch_as_written(const ModelStore& s) {
    OsiClpSolverInterface solver;
    solver.setSolveOptions(initial_solve_options());  // Ctrl-C stays the host's
    BinaryExtension extension;
    if (load_mip_solver(s, solver, extension) != KSERR_NONE) return std::nullopt;
    solver.initialSolve();
    if (!solver.isProvenOptimal()) return std::nullopt;
    const int n = s.columns(), total = solver.getNumCols(), rows = solver.getNumRows();
    const CoinPackedMatrix& by_row = *solver.getMatrixByRow();
    std::vector<double> x(total);
    std::vector<bool> rounded(total, false);
    std::vector<int> entry(total, -1);
    // What the last scan found to mend: the rounded columns of the broken
    // rows that the rounding moved, and the broken rows without such a
    // column with how far their activity must move (up > 0).
    std::vector<int> moved;
    std::vector<std::pair<int, double>> short_rows;
    // The relaxation's point (`solver`'s) scanned for the suspect switch.
    auto scan = [&]() {
        x.assign(solver.getColSolution(), solver.getColSolution() + total);
        const std::vector<double> raw = x;
        rounded.assign(total, false);
        entry.assign(total, -1);
        moved.clear();
        short_rows.clear();
        for (int j = 0; j < total; ++j)
            if (solver.isInteger(j) && std::fabs(x[j] - std::round(x[j])) <= 1e-6)
                x[j] = std::round(x[j]), rounded[j] = true;
        // A semicontinuous column short of its range counts as 0 (its switch is
        // one of the helper columns).
        for (size_t e = 0; e < s.semicontinuous.size(); ++e) {
            const auto& sc = s.semicontinuous[e];
            if (sc.lower <= 0.0 || x[sc.column] >= sc.lower - 1e-6) continue;
            x[sc.column] = 0.0;
            rounded[sc.column] = true;
            entry[sc.column] = static_cast<int>(e);
        }
        std::optional<SuspectSwitch> suspect;
        double largest = 0.0;
        // The rounded switch in row i of the largest coefficient that one step
        // moves the row's activity `towards` (+1 up, -1 down).
        auto consider = [&](int i, double towards) {
            const CoinShallowPackedVector row = by_row.getVector(i);
            for (int k = 0; k < row.getNumElements(); ++k) {
                const int j = row.getIndices()[k];
                const double a = row.getElements()[k];
                if (j >= n || !rounded[j] || std::fabs(a) <= largest) continue;
                const double step = a * towards > 0.0 ? 1.0 : -1.0;
                if (entry[j] >= 0) {
                    if (step < 0.0) continue;  // on, it only grows
                    largest = std::fabs(a);
                    suspect = SuspectSwitch{j, 0.0, entry[j]};
                    continue;
                }
                if (x[j] + step < solver.getColLower()[j] - 1e-9 || x[j] + step > solver.getColUpper()[j] + 1e-9)
                    continue;
                largest = std::fabs(a);
                suspect = SuspectSwitch{j, step > 0.0 ? x[j] : x[j] - 1.0};
            }
        };
        // The rows broken at their own scale, and the columns in them.
        std::vector<double> broken(rows, 0.0);  // the way a broken row's activity must move
        std::vector<bool> in_broken(total, false);
        for (int i = 0; i < rows; ++i) {
            const CoinShallowPackedVector row = by_row.getVector(i);
            const double lower = solver.getRowLower()[i], upper = solver.getRowUpper()[i];
            double activity = 0.0, size = 0.0;
            for (int k = 0; k < row.getNumElements(); ++k) {
                const double term = row.getElements()[k] * x[row.getIndices()[k]];
                activity += term;
                size = std::max(size, std::fabs(term));
            }
            for (double bound : {lower, upper})
                if (std::fabs(bound) < COIN_DBL_MAX) size = std::max(size, std::fabs(bound));
            const double over = activity - upper, under = lower - activity;
            if (!broken_at_own_scale(std::max(over, under), size)) continue;
            broken[i] = over > under ? -1.0 : 1.0;
            bool mended = false;
            for (int k = 0; k < row.getNumElements(); ++k) {
                const int j = row.getIndices()[k];
                if (rounded[j] && x[j] != raw[j]) {
                    if (!in_broken[j]) moved.push_back(j);
                    mended = true;
                }
                in_broken[j] = true;
            }
            if (!mended) short_rows.push_back({i, broken[i] * std::max(over, under)});
            consider(i, broken[i]);
        }
        if (suspect) return suspect;
        // A broken row without a switch (a demand x1 + x2 >= 0.0005 at x = 0):
        // the switches that would lift the rows holding its columns (x1 - 1e13 y1 <= 0).
        for (int i = 0; i < rows; ++i) {
            const double lower = solver.getRowLower()[i], upper = solver.getRowUpper()[i];
            const bool at_most = upper < COIN_DBL_MAX && lower <= -COIN_DBL_MAX;
            const bool at_least = lower > -COIN_DBL_MAX && upper >= COIN_DBL_MAX;
            if (broken[i] != 0.0 || !(at_most || at_least)) continue;
            const CoinShallowPackedVector row = by_row.getVector(i);
            bool shares = false;
            for (int k = 0; k < row.getNumElements(); ++k) shares = shares || in_broken[row.getIndices()[k]];
            if (shares) consider(i, at_most ? -1.0 : 1.0);
        }
        return suspect;
    };
    const std::optional<SuspectSwitch> suspect = scan();
    if (!suspect) return suspect;
    const double* cost = solver.getObjCoefficients();
    auto objective_and_size = [&]() {
        double value = 0.0, size = 0.0;
        for (int j = 0; j < total; ++j) {
            const double term = cost[j] * solver.getColSolution()[j];
            value += term;
            size = std::max(size, std::fabs(term));
        }
        return std::pair{solver.getObjSense() * value, size};
    };
    const auto [relaxed, relaxed_size] = objective_and_size();
    // The removed columns' terms go to their rows' sides (a column merely
    // bounded at its whole value may keep its value within the solver's
    // tolerance, and the point with it). A few rounds: the new point may
    // lean on other near-whole columns.
    std::vector<int> removed;
    std::vector<double> lower(solver.getRowLower(), solver.getRowLower() + rows);
    std::vector<double> upper(solver.getRowUpper(), solver.getRowUpper() + rows);
    constexpr int kMendingRounds = 6;
    for (int round = 0; round < kMendingRounds; ++round) {
        if (moved.empty() && short_rows.empty()) return suspect;
        for (int j : moved) {
            solver.setColBounds(j, x[j], x[j]);
            removed.push_back(j);
            const CoinShallowPackedVector column = solver.getMatrixByCol()->getVector(j);
            for (int k = 0; k < column.getNumElements(); ++k) {
                const int i = column.getIndices()[k];
                const double shift = column.getElements()[k] * x[j];
                if (lower[i] > -COIN_DBL_MAX) lower[i] -= shift;
                if (upper[i] < COIN_DBL_MAX) upper[i] -= shift;
            }
        }
        for (const auto& [i, by] : short_rows) {
            const bool one_sided = lower[i] <= -COIN_DBL_MAX || upper[i] >= COIN_DBL_MAX;
            if (!one_sided) return suspect;  // an equality held off its side is no test
            if (by > 0.0 && lower[i] > -COIN_DBL_MAX) lower[i] += by;
            if (by < 0.0 && upper[i] < COIN_DBL_MAX) upper[i] += by;
        }
        OsiClpSolverInterface rest(solver);
        rest.setSolveOptions(initial_solve_options());
        for (int i = 0; i < rows; ++i) rest.setRowBounds(i, lower[i], upper[i]);
        std::vector<int> gone = removed;
        std::sort(gone.begin(), gone.end());
        if (static_cast<int>(gone.size()) == total) return suspect;  // every column fixed: nothing can move
        rest.deleteCols(static_cast<int>(gone.size()), gone.data());
        rest.initialSolve();
        if (!rest.isProvenOptimal()) return suspect;
        std::vector<double> point(total);
        for (int j = 0, k = 0, g = 0; j < total; ++j) {
            if (g < static_cast<int>(gone.size()) && gone[g] == j) point[j] = solver.getColLower()[j], ++g;
            else point[j] = rest.getColSolution()[k++];
        }
        solver.setColSolution(point.data());
        const auto [mended, mended_size] = objective_and_size();
        if (mended - relaxed > 1e-9 * std::max({relaxed_size, mended_size, std::fabs(relaxed)})) return suspect;
        if (!scan()) return std::nullopt;
    }
    return suspect;
}

// The suspect switch of the model as written, else of the model in the
// units its search is judged in: a demand of 5e-11 in a row of 1e-8 is met
// by 0 within the linear solver's tolerance as written, so the big-M row
// beside it (X - 1E10 W <= 0) was never seen broken, and the search (which
// calls a node infeasible where it discards a point) ended 81 where the
// switch on is feasible. Integer columns keep their units there, so a
// branch found in either holds in the model's.
std::optional<SuspectSwitch> suspect_switch(const ModelStore& s) {
    if (std::optional<SuspectSwitch> suspect = suspect_switch_as_written(s)) return suspect;
    const Units judged = search_units(s, false, true);
    if (judged.identity()) return std::nullopt;
    ModelStore scaled = s;
    scale_store(scaled, judged);
    return suspect_switch_as_written(scaled);
}

// A semicontinuous column without an upper bound is searched through a
// set of two members (it and a 0-1 helper), and the search has been seen
// to call a point with such a column on optimal where the column off gives
// a better one (x1 - 1e10 w <= 0, w 0 or from 3: w = 3 kept at 258.5 where
// w = 0 gives 0.5). An optimum with such a column on stands only if the
// relaxation with that column at 0 (every other condition relaxed) is no
// better; else that column is the switch to search on both sides.
std::optional<SuspectSwitch> open_switch_not_proven(const ModelStore& s) {
    const Solution& sol = s.solution;
    const int n = s.columns();
    if (!sol.has_incumbent || sol.mip_status != KS_STATUS_OPTIMAL || static_cast<int>(sol.mip_primal.size()) != n ||
        s.has_file_quadratic_or_cones())
        return std::nullopt;
    for (size_t e = 0; e < s.semicontinuous.size(); ++e) {
        const auto& on = s.semicontinuous[e];
        if (!is_infinite(on.upper) || !(on.lower > 0.0) || sol.mip_primal[on.column] < on.lower) continue;
        auto clp = make_clp(s);
        for (const auto& sc : s.semicontinuous) {
            const int j = sc.column;
            clp->setColumnLower(j, std::min({0.0, sc.lower, clp->columnLower()[j]}));
            if (!is_infinite(sc.upper)) clp->setColumnUpper(j, std::max({0.0, sc.upper, clp->columnUpper()[j]}));
            else clp->setColumnUpper(j, COIN_DBL_MAX);
        }
        clp->setColumnLower(on.column, 0.0), clp->setColumnUpper(on.column, 0.0);
        initial_solve(*clp);
        confirm_clp_verdict(*clp, false);
        if (clp->status() != 0) continue;
        double off = 0.0, size = 0.0;
        for (int j = 0; j < n; ++j) {
            off += s.objective[j] * clp->primalColumnSolution()[j];
            size += std::fabs(s.objective[j] * sol.mip_primal[j]);
        }
        const double found = sol.mip_objective - s.objective_constant;
        if (s.sense * (off - found) < -1e-7 * std::max(size, std::fabs(found)))
            return SuspectSwitch{on.column, 0.0, static_cast<int>(e)};
    }
    return std::nullopt;
}

// How deep the branches on suspect switches go (each level two searches).
constexpr int kSuspectSwitchDepth = 6;

}  // namespace
}  // namespace korva

// The integer solve, and where the relaxation has a suspect switch (above)
// both sides of it searched apart: the better answer stands, optimal when
// each side is proven (optimal or infeasible), else feasible; infeasible
// only when both sides are proven so. An answer whose point breaks the
// model at its own scale is never optimal.
static int solve_mip_searched(Model* m, pKSmodel model, ModelStore& s, int* status, int depth);

static int solve_mip_checked(Model* m, pKSmodel model, ModelStore& s, int* status, int depth) {
    const int rc = solve_mip_searched(m, model, s, status, depth);
    Solution& sol = s.solution;
    if (sol.has_incumbent && sol.mip_status == KS_STATUS_OPTIMAL && !is_nonlinear_model(s) &&
        point_breaks_own_scale(s, sol.mip_primal)) {
        std::vector<double> x = sol.mip_primal;
        bool whole = false;
        if (polished_at_own_scale(s, x, &whole)) {
            sol.mip_primal = std::move(x);
            max_violation(s, sol.mip_primal, sol.mip_activity, true);
            sol.mip_objective = linear_objective(s, sol.mip_primal);
            if (whole) sol.mip_bound = sol.mip_objective;
            return rc;
        }
        sol.mip_status = KS_STATUS_FEASIBLE;
        sol.mip_bound = s.sense * -kInfinity;
        if (status != nullptr) *status = sol.mip_status;
    }
    return rc;
}

static int solve_mip_searched(Model* m, pKSmodel model, ModelStore& s, int* status, int depth) {
    int rc = solve_mip_loaded(m, model, s, status);
    Solution& sol = s.solution;
    if (rc != KSERR_NONE || depth >= kSuspectSwitchDepth || is_nonlinear_model(s) ||
        (sol.mip_status != KS_STATUS_OPTIMAL && sol.mip_status != KS_STATUS_FEASIBLE &&
         sol.mip_status != KS_STATUS_INFEASIBLE))
        return rc;
    // Only where large coefficients on switches made the search tighten its
    // integrality tolerance can the linear solver hide a switch's row.
    std::optional<SuspectSwitch> suspect;
    if (sol.tightened_integer_tolerance > 0.0) suspect = suspect_switch(s);
    if (!suspect) suspect = open_switch_not_proven(s);
    if (!suspect) return rc;
    Solution best = sol;  // the first search's point, where it meets the model
    if (best.has_incumbent && point_breaks_own_scale(s, best.mip_primal)) best.has_incumbent = false;
    bool proven = true;
    int nodes = sol.mip_nodes;
    for (int side = 0; side < 2 && rc == KSERR_NONE; ++side) {
        ModelStore part = s;
        const int j = suspect->column;
        if (suspect->semicontinuous >= 0) {
            const ModelStore::SemiContinuous sc = s.semicontinuous[suspect->semicontinuous];
            part.semicontinuous.erase(part.semicontinuous.begin() + suspect->semicontinuous);
            if (side == 0) {
                part.column_lower[j] = part.column_upper[j] = 0.0;
            } else {
                part.column_lower[j] = sc.lower;
                if (!is_infinite(sc.upper)) part.column_upper[j] = sc.upper;
            }
        } else if (side == 0) {
            part.column_upper[j] = suspect->down;
        } else {
            part.column_lower[j] = suspect->down + 1.0;
        }
        int part_status = KS_STATUS_UNKNOWN;
        rc = solve_mip_checked(m, model, part, &part_status, depth + 1);
        const Solution& found = part.solution;
        nodes += found.mip_nodes;
        if (rc != KSERR_NONE || (part_status != KS_STATUS_OPTIMAL && part_status != KS_STATUS_INFEASIBLE))
            proven = false;
        // A side's point that breaks the model (its search's verdict not
        // to be trusted: a row of 4 W <= 0 broken by 8) is no answer.
        if (found.has_incumbent && !point_breaks_own_scale(s, found.mip_primal) &&
            (!best.has_incumbent || s.sense * (found.mip_objective - best.mip_objective) < 0.0))
            best = found;
    }
    sol = best;
    sol.mip_nodes = nodes;
    if (sol.has_incumbent) {
        sol.mip_status = proven && rc == KSERR_NONE ? KS_STATUS_OPTIMAL : KS_STATUS_FEASIBLE;
        sol.mip_bound = sol.mip_status == KS_STATUS_OPTIMAL ? sol.mip_objective : s.sense * -kInfinity;
    } else {
        sol.mip_status = proven && rc == KSERR_NONE ? KS_STATUS_INFEASIBLE : KS_STATUS_UNKNOWN;
        sol.mip_bound = s.sense * -kInfinity;
    }
    if (status != nullptr) *status = sol.mip_status;
    return rc;
}

static int KSsolveMIP_body(pKSmodel model, int* status) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    int rc = KSERR_NONE;
    ModelStore* s = store_to_solve(*m, status, rc);
    if (s == nullptr) return rc;
    return solve_within_solver_numbers(*s, true, is_nonlinear_model(*s), status,
                                       [&](int* solved) { return solve_mip_checked(m, model, *s, solved, 0); });
}

// ---- MIP solution getters ---------------------------------------------------------------------

namespace {

ModelStore* mip_store(pKSmodel model, int& rc) {
    return store_with_solution(model, &Solution::has_incumbent, rc);
}

// The widest range of a general integer column whose found assignments can
// be cut off: the 0-1 column of the cutting row carries the range, and at
// the tightest integrality tolerance (1e-9) a wider range leaves the column
// room to stay at its old value.
constexpr double kLargestExcludedRange = 1e8;

}  // namespace

extern "C" int KSgetMIPSolution(pKSmodel model, double* objective, double* primal) {
    int rc;
    ModelStore* s = mip_store(model, rc);
    if (s == nullptr) return rc;
    if (objective != nullptr) *objective = s->solution.mip_objective;
    if (primal != nullptr) std::copy(s->solution.mip_primal.begin(), s->solution.mip_primal.end(), primal);
    return KSERR_NONE;
}

extern "C" int KSgetMIPSlacks(pKSmodel model, double* slacks) {
    int rc;
    ModelStore* s = mip_store(model, rc);
    if (s == nullptr) return rc;
    if (slacks == nullptr) return KSERR_INVALID_ARGUMENT;
    compute_slacks(*s, s->solution.mip_activity, slacks);
    return KSERR_NONE;
}

extern "C" int KSgetMIPSolutionStatus(pKSmodel model, int* status) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (status == nullptr) return KSERR_INVALID_ARGUMENT;
    const ModelStore& s = store_of(*m);
    *status = !s.loaded ? KS_STATUS_UNLOADED : s.solution.has_mip ? s.solution.mip_status : KS_STATUS_LOADED;
    return KSERR_NONE;
}

// The duals of the incumbent: the linear program with every integer column
// fixed at its incumbent value, solved by the dual simplex. Members of
// ordered and cardinality sets and semicontinuous columns that the incumbent
// has at zero stay at zero (the sets allow nothing else around it); the
// members of type '3' sets are 0-1 columns and are fixed like integers.
//
// A nonlinear model's duals come from its continuous solve with the same
// columns fixed, started at the incumbent (the duals of its linear part alone
// would make a member's reduced cost the gradient at zero); they stand only
// when that solve stays at the incumbent or at another point of the same
// objective. A linearized model reports its own
// integer columns' reduced costs from its own rows and objective: in the
// linear program those fixed columns carry the big-M coefficients of the rows
// linearization added. Its continuous columns keep the linear program's,
// which also hold where a linearized operator has a kink.
namespace korva {
namespace {

// The multipliers of the first-order conditions at x, each row's price as
// the rate of the objective with its right-hand side: a linear program over
// the moves d from x that keep the rows x meets (linearised there; the
// others left out) and the column bounds minimises the objective's slope
// along d. Its optimum is 0 exactly where x meets the
// conditions, and its row duals are then their multipliers. False where it
// is not (a move along which the objective falls) or the program fails.
bool first_order_duals(pKSmodel model, const ModelStore& s, const std::vector<double>& x, std::vector<double>& duals) {
    Model* m = find_model(model);
    if (m == nullptr || s.instructions == nullptr) return false;
    const InstructionModel& im = s.instructions->with_tapes();
    const EvalContext context = context_of(*m, model);
    const int n = s.columns(), rows = s.rows();
    auto at = [](double v, double bound) {
        return !is_infinite(bound) && std::fabs(v - bound) <= 1e-7 * (1.0 + std::fabs(bound));
    };
    double value = 0.0;
    std::vector<double> g;
    std::vector<double> cost(n, 0.0);
    if (im.tape(-1).gradient(x.data(), value, g, &context) != KSERR_NONE) return false;
    for (size_t k = 0; k < g.size(); ++k) cost[im.tape(-1).columns[k]] += s.sense * g[k];
    std::vector<int> row_index, column_index;
    std::vector<double> element, lower(n), upper(n), row_lower(rows, -COIN_DBL_MAX), row_upper(rows, COIN_DBL_MAX);
    double size = 0.0;
    for (int j = 0; j < n; ++j) {
        // A move within the column's bounds (a column a hair off one moves
        // that far), and within its size, which bounds the program.
        const double reach = std::max(1.0, std::fabs(x[j]));
        const bool low = at(x[j], s.column_lower[j]), high = at(x[j], s.column_upper[j]);
        lower[j] = low ? 0.0 : is_infinite(s.column_lower[j]) ? -reach : std::clamp(s.column_lower[j] - x[j], -reach, 0.0);
        upper[j] = high ? 0.0 : is_infinite(s.column_upper[j]) ? reach : std::clamp(s.column_upper[j] - x[j], 0.0, reach);
        size += std::fabs(cost[j]) * reach;
    }
    for (int i = 0; i < rows; ++i) {
        if (im.tape(i).gradient(x.data(), value, g, &context) != KSERR_NONE) return false;
        const double activity = value - im.constant(i);
        const bool low = at(activity, s.row_lower[i]), high = at(activity, s.row_upper[i]);
        if (!low && !high) continue;
        if (low) row_lower[i] = 0.0;
        if (high) row_upper[i] = 0.0;
        for (size_t k = 0; k < g.size(); ++k)
            if (g[k] != 0.0 && std::isfinite(g[k])) {
                row_index.push_back(i);
                column_index.push_back(im.tape(i).columns[k]);
                element.push_back(g[k]);
            }
    }
    CoinPackedMatrix matrix(true, row_index.data(), column_index.data(), element.data(),
                            static_cast<CoinBigIndex>(element.size()));
    matrix.setDimensions(rows, n);
    ClpSimplex lp;
    lp.setLogLevel(0);
    lp.loadProblem(matrix, lower.data(), upper.data(), cost.data(), row_lower.data(), row_upper.data());
    lp.dual();
    if (!lp.isProvenOptimal() || lp.objectiveValue() < -1e-7 * std::max(size, 1e-300)) return false;
    duals.assign(rows, 0.0);
    for (int i = 0; i < rows; ++i) duals[i] = s.sense * lp.dualRowSolution()[i];
    return true;
}

}  // namespace

bool duals_at_point(pKSmodel model, ModelStore& fixed, const std::vector<double>& x) {
    Model* m = find_model(model);
    if (m == nullptr) return false;
    const int n = fixed.columns(), rows = fixed.rows();
    // The sets and semicontinuous columns are settled by the fixings.
    fixed.semicontinuous.clear();
    fixed.ordered_sets.clear();
    fixed.all_different.clear();
    fixed.excluded_assignments.clear();
    Solution& sol = fixed.solution;
    const std::vector<double> activity = sol.mip_activity;  // the incumbent's
    bool free_column = false;
    for (int j = 0; j < n; ++j) free_column = free_column || fixed.column_lower[j] != fixed.column_upper[j];
    if (free_column) {
        const double incumbent = sol.mip_objective;
        fixed.start_point = x;
        int status = KS_STATUS_UNKNOWN;
        if (solve_continuous_once(*m, model, fixed, &status) != KSERR_NONE) return false;
        if (status != KS_STATUS_OPTIMAL && status != KS_STATUS_LOCAL_OPTIMAL) return false;
        // Where the optimum is not one point (R * Y at R = 0 for any Y) the
        // solve may end elsewhere on it, whose prices need not hold at the
        // incumbent ((X - 2) * Y at X = 2 prices X >= 2 at Y, which differs
        // along the face): the incumbent's own come from its first-order
        // conditions, and there are none where those fail.
        bool same_point = true;
        for (int j = 0; j < n; ++j)
            same_point = same_point && std::fabs(sol.primal[j] - x[j]) <= 1e-6 * (1.0 + std::fabs(x[j]));
        if (!same_point && std::fabs(sol.lp_objective - incumbent) > 1e-7 * (1.0 + std::fabs(incumbent))) return false;
        if (!same_point && !first_order_duals(model, fixed, x, sol.duals)) return false;
    } else {
        sol.duals.assign(rows, 0.0);
    }
    if (sol.duals.size() != static_cast<size_t>(rows)) return false;
    // A row with room at the incumbent, or with nothing left to move, has no
    // price (the interior-point solve leaves traces of its barrier there).
    std::vector<bool> moves(rows, false);
    for (int j = 0; j < n; ++j)
        if (fixed.column_lower[j] != fixed.column_upper[j])
            for (int k = fixed.column_starts[j]; k < fixed.column_starts[j + 1]; ++k)
                moves[fixed.row_indices[k]] = true;
    const InstructionModel& im = *fixed.instructions;
    for (int i = 0; i < rows && i < im.constraints; ++i)
        if (im.kind(i) != RowAnalysis::Linear)
            for (int c : im.parts(i).nonlinear_columns)
                if (fixed.column_lower[c] != fixed.column_upper[c]) moves[i] = true;
    // Room is judged beside the row's own size (its bound, its terms with
    // each column as large as its bounds and rows let it be), never more
    // than a unit: a row in hundred-millionths with a slack of a quarter
    // of its terms (5.5E-8) kept a price of -6103. A row broken is no room
    // (R1 broken by 3.4E-8 within the solver's tolerance lost its price of
    // 290, and every reduced cost through it went wrong).
    const Units units = nlp_units(fixed, context_of(*m, model));
    for (int i = 0; i < rows; ++i) {
        const double a = i < static_cast<int>(activity.size()) ? activity[i] : 0.0;
        const double size = i < static_cast<int>(units.row_size.size()) ? units.row_size[i] : 0.0;
        auto room = [a, size](double bound, double inward) {
            double scale = 1.0 + std::fabs(bound);
            if (size > 0.0) scale = std::min(scale, std::max(std::fabs(bound), size));
            return is_infinite(bound) || inward * (a - bound) > 1e-7 * scale;
        };
        if (!moves[i] || (room(fixed.row_lower[i], 1.0) && room(fixed.row_upper[i], -1.0))) sol.duals[i] = 0.0;
    }
    sol.reduced_costs = model_reduced_costs(fixed, *fixed.instructions, x, sol.duals, context_of(*m, model));
    own_reduced_costs(fixed, x, sol.duals, context_of(*m, model), sol.reduced_costs);
    return true;
}

}  // namespace korva

namespace {

bool nonlinear_duals(pKSmodel model, ModelStore& fixed, const std::vector<double>& x, double* primal, double* duals,
                     double* reduced_costs, int* constraint_status, int* variable_status) {
    if (!duals_at_point(model, fixed, x)) return false;
    const int n = fixed.columns(), rows = fixed.rows();
    const Solution& sol = fixed.solution;
    if (primal != nullptr) std::copy(x.begin(), x.end(), primal);
    if (duals != nullptr) std::copy(sol.duals.begin(), sol.duals.end(), duals);
    if (reduced_costs != nullptr) std::copy(sol.reduced_costs.begin(), sol.reduced_costs.end(), reduced_costs);
    // Basis status: 1 basic (a row without a price, a column inside its bounds), 0 nonbasic.
    for (int i = 0; constraint_status != nullptr && i < rows; ++i) constraint_status[i] = sol.duals[i] == 0.0 ? 1 : 0;
    for (int j = 0; variable_status != nullptr && j < n; ++j)
        variable_status[j] = x[j] > fixed.column_lower[j] && x[j] < fixed.column_upper[j] ? 1 : 0;
    return true;
}

}  // namespace

static int KSgetDualMIPsolution_body(pKSmodel model, double* primal, double* duals, double* reduced_costs,
                                     int* constraint_status, int* variable_status) {
    int rc;
    ModelStore* s = mip_store(model, rc);
    if (s == nullptr) return rc;
    ModelStore fixed = *s;
    const std::vector<double>& x = s->solution.mip_primal;
    auto fix = [&fixed, &x](int j) {
        fixed.column_lower[j] = fixed.column_upper[j] = x[j];
        fixed.column_types[j] = 'C';
    };
    for (int j = 0; j < fixed.columns(); ++j)
        if (fixed.column_types[j] != 'C') fix(j);
    for (const auto& set : s->ordered_sets)
        for (int j : set.columns)
            if (set.type == '3' || std::fabs(x[j]) <= 1e-9) fix(j);
    // A semicontinuous column that is on stays within its on-range: the
    // linear program of its whole range would price another point.
    for (const auto& sc : s->semicontinuous) {
        const int j = sc.column;
        if (fixed.column_lower[j] == fixed.column_upper[j]) continue;
        if (x[j] == 0.0 || (sc.lower > 0.0 && x[j] < 0.5 * sc.lower)) {
            fix(j);
        } else {
            fixed.column_lower[j] = std::max(fixed.column_lower[j], sc.lower);
            fixed.column_upper[j] = std::min(fixed.column_upper[j], sc.upper);
        }
    }
    if (is_nonlinear_model(fixed))
        return nonlinear_duals(model, fixed, x, primal, duals, reduced_costs, constraint_status, variable_status)
                   ? KSERR_NONE
                   : KSERR_NUMERIC_ERROR;
    auto clp = settled_lp_solved(fixed, false);
    if (clp->status() != 0) return KSERR_NUMERIC_ERROR;
    const int n = fixed.columns(), m = fixed.rows();
    if (primal != nullptr) std::copy(clp->primalColumnSolution(), clp->primalColumnSolution() + n, primal);
    if (duals != nullptr) std::copy(clp->dualRowSolution(), clp->dualRowSolution() + m, duals);
    if (reduced_costs != nullptr) std::copy(clp->dualColumnSolution(), clp->dualColumnSolution() + n, reduced_costs);
    Model* owner = find_model(model);
    if (reduced_costs != nullptr && s->linearized_from != nullptr && owner != nullptr) {
        const std::vector<double> y(clp->dualRowSolution(), clp->dualRowSolution() + m);
        const std::vector<double> d = model_reduced_costs(*s, *s->linearized_from, x, y, context_of(*owner, model));
        for (size_t j = 0; j < d.size(); ++j)
            if (s->column_types[j] != 'C') reduced_costs[j] = d[j];
    }
    // Basis status: 1 basic, 0 nonbasic.
    for (int i = 0; constraint_status != nullptr && i < m; ++i)
        constraint_status[i] = clp->getRowStatus(i) == ClpSimplex::basic ? 1 : 0;
    for (int j = 0; variable_status != nullptr && j < n; ++j)
        variable_status[j] = clp->getColumnStatus(j) == ClpSimplex::basic ? 1 : 0;
    return KSERR_NONE;
}

extern "C" int KSgetCurrentMIPSolutionInfo(pKSmodel model, double* best_bound, double* objective,
                                           double* infeasibility, double* gap, double* cutoff, double* elapsed,
                                           double* reserved1, double* reserved2, double* reserved3, double* reserved4,
                                           int* status, int* branches, int* simplex_iterations,
                                           int* barrier_iterations, int* nlp_iterations, int* active_nodes,
                                           int* new_integer_solutions, int* lp_count, int* cuts, int* reserved5,
                                           int* reserved6, int* reserved7, int* reserved8, int* reserved9,
                                           int* reserved10) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    const ModelStore& s = store_of(*m);
    if (!s.solution.has_mip) return KSERR_NO_DATA;
    const Solution& sol = s.solution;
    double violation = 0.0;
    if (sol.has_incumbent) {
        std::vector<double> activity;
        double integer_part = 0.0;
        violation = max_violation(s, sol.mip_primal, activity, true, &integer_part);
        violation = std::max(violation, integer_part);
    }
    auto put_d = [](double* p, double v) { if (p != nullptr) *p = v; };
    auto put_i = [](int* p, int v) { if (p != nullptr) *p = v; };
    put_d(best_bound, sol.mip_bound);
    put_d(objective, sol.has_incumbent ? sol.mip_objective : s.sense * kInfinity);
    put_d(infeasibility, violation);
    const double g = sol.has_incumbent ? std::fabs(sol.mip_objective - sol.mip_bound) /
                                             std::max(1e-10, std::fabs(sol.mip_objective))
                                       : kInfinity;
    put_d(gap, g);
    put_d(cutoff, sol.has_incumbent ? sol.mip_objective : s.sense * kInfinity);
    for (double* p : {elapsed, reserved1, reserved2, reserved3, reserved4}) put_d(p, 0.0);
    put_i(status, sol.mip_status);
    put_i(branches, sol.mip_nodes);
    for (int* p : {simplex_iterations, barrier_iterations, nlp_iterations, active_nodes, lp_count, cuts, reserved5,
                   reserved6, reserved7, reserved8, reserved9, reserved10})
        put_i(p, 0);
    put_i(new_integer_solutions, sol.has_incumbent ? 1 : 0);
    return KSERR_NONE;
}

extern "C" int KSsolveMIP(pKSmodel model, int* status) {
    Model* m = find_model(model);
    if (m != nullptr) store_of(*m).excluded_assignments.clear();  // a fresh search
    const int rc = guarded([&] { return KSsolveMIP_body(model, status); }, KSERR_NUMERIC_ERROR);
    if (rc == KSERR_NONE && m != nullptr) check_big_m_limits(store_of(*m), status);
    return rc;
}

// The next best solution of a model whose integer columns all have a finite
// range (their bounds, or those the linear rows imply): the current
// incumbent's assignment is cut off (with every one reported before) and the
// model solved again, by the solver of the first solve (a nonlinear model
// solved by the global search is searched globally again). Infeasible when
// no other assignment remains.
extern "C" int KSgetNextBestMIPSol(pKSmodel model, int* status) {
    int rc;
    ModelStore* s = store_with_solution(model, &Solution::has_incumbent, rc);
    if (s == nullptr) return rc;
    if (s->has_file_quadratic_or_cones()) return KSERR_NOT_AVAILABLE;
    std::vector<double> lower, upper;
    if (!integer_ranges(*s, lower, upper)) return KSERR_NOT_AVAILABLE;  // an integer column without a range
    // A found assignment of a general integer column is cut off by a row
    // whose 0-1 column carries the column's range: over kLargestExcludedRange
    // the integrality tolerance lets the column stay where it was.
    for (int j = 0; j < s->columns(); ++j)
        if (s->column_types[j] != 'C' && upper[j] - lower[j] > kLargestExcludedRange) {
            refuse_large_column(*s, true, j, status);
            return KSERR_NONE;
        }
    const bool global = s->solution.has_global && is_nonlinear_model(*s);
    s->excluded_assignments.push_back(s->solution.mip_primal);
    if (global) return solve_global(model, status);
    const int code = guarded([&] { return KSsolveMIP_body(model, status); }, KSERR_NUMERIC_ERROR);
    if (code == KSERR_NONE) check_big_m_limits(*s, status);
    return code;
}

// Inside a MIP callback: the same items as KSgetCallbackInfo.
extern "C" int KSgetMIPCallbackInfo(pKSmodel model, int which, void* result) {
    return KSgetCallbackInfo(model, kLocationMip, which, result);
}

extern "C" int KSgetDualMIPsolution(pKSmodel model, double* primal, double* duals, double* reduced_costs,
                                    int* constraint_status, int* variable_status) {
    return guarded([&] {
        return KSgetDualMIPsolution_body(model, primal, duals, reduced_costs, constraint_status, variable_status);
    });
}
