// Debugging of infeasible and unbounded linear and integer models, and of
// infeasible nonlinear ones.
//
// KSfindIIS looks for an irreducibly infeasible set (IIS) of rows and finite
// column bounds: the set alone (with the columns' integrality, which is never
// dropped) has no solution, and dropping any one member gives it one. It runs
// a deletion filter: starting from an infeasible set, each member in turn is
// dropped for a test solve; when the rest stays infeasible the member stays
// out, otherwise it is put back. The linear relaxation is re-solved warm from
// the previous basis (CLP); an integer model whose relaxation has a solution
// is tested on CBC. A member is sufficient when the whole model without it
// has a solution.
//
// A nonlinear model gets the same deletion filter, each test a local solve
// (Ipopt, or Bonmin with integers, sets or semicontinuous columns, in the 0-1
// form of the integer search) of a model made of the rows kept; a local
// solver may call a nonconvex part infeasible that has a solution elsewhere.
// A semicontinuous column's condition is a member of its own.
//
// KSfindIUS looks for an irreducibly unbounded set (IUS) of columns: an
// improving direction of the unbounded model (a ray) exists that moves only
// these columns, and none once any one of them is fixed. The first ray comes
// from a small linear program over the recession cone that minimises the
// ray's 1-norm; the same deletion filter then fixes what it can of the ray's
// support. A column is sufficient when fixing it alone leaves the whole model
// bounded.
//
// The search level (1 to 15) is a sum of:
//   1  rows are members (always)
//   2  finite column bounds are members too; without it they stay in the
//      model and are never reported
//   4  members are sorted into sufficient and necessary ones; without it
//      every member is reported as necessary
//   8  the first set of KSfindIIS is narrowed to the rows and bounds that a
//      proof of the linear relaxation's infeasibility uses; without it the
//      filter starts from every row and bound (slower, and it may find
//      another set)
// KSfindIUS honours 4 only.
//
// Between sub-solves the search calls the model's progress callback
// (location kLocationDebug); a nonzero answer stops it with
// KSERR_INTERRUPTED. Parameter 1559 limits its time in seconds
// (KSERR_TIME_LIMIT), parameter 1558 its simplex iterations
// (KSERR_LIMIT_REACHED). After a stop KSgetIIS and KSgetIUS give the set
// found so far: always infeasible (unbounded), not yet irreducible, with
// the members found sufficient so far first. Parameters 1552 and 1553 choose
// the method of the cold first solves and of the warm re-solves: 0 the
// library's choice, 1 primal simplex, 2 dual simplex, 3 barrier.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <coin/CbcModel.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_model_store.h"
#include "korva_nlp_support.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

constexpr int kParamDebugColdMethod = 1552;
constexpr int kParamDebugWarmMethod = 1553;
constexpr int kParamDebugIterationLimit = 1558;
constexpr int kParamDebugTimeLimit = 1559;

// Callback location of the debugging search.
constexpr int kLocationDebug = 10;

constexpr int kLevelBounds = 2;
constexpr int kLevelSufficiency = 4;
constexpr int kLevelNarrowing = 8;

constexpr double kRayTolerance = 1e-9;

enum class Verdict { Feasible, Infeasible, Undecided };

// A member of a set: a row, one bound of a column, or the semicontinuous
// condition of a column (dropped, the column keeps its own bounds).
struct Member {
    enum Kind { Row, Lower, Upper, SemiContinuous } kind;
    int index;
};

// The position of column j among the semicontinuous declarations, or -1.
int semicontinuous_entry(const ModelStore& s, int j) {
    for (size_t k = 0; k < s.semicontinuous.size(); ++k)
        if (s.semicontinuous[k].column == j) return static_cast<int>(k);
    return -1;
}

double coin_bound(double v) { return is_infinite(v) ? (v > 0 ? COIN_DBL_MAX : -COIN_DBL_MAX) : v; }

bool is_integer_model(const ModelStore& s) {
    return s.integer_columns() > 0 || !s.semicontinuous.empty() || !s.ordered_sets.empty() ||
           !s.all_different.empty();
}

// The count, the callback, the limits and the stop code of one search.
class Run {
public:
    Run(Model& m, pKSmodel handle, ModelStore& s) : handle_(handle), s_(s), start_(std::chrono::steady_clock::now()) {
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            callback_ = m.callback;
        }
        seconds_ = std::max(0.0, m.double_parameter(kParamDebugTimeLimit));
        iterations_ = std::max(0.0, m.double_parameter(kParamDebugIterationLimit));
        cold_method_ = m.int_parameter(kParamDebugColdMethod);
        warm_method_ = m.int_parameter(kParamDebugWarmMethod);
    }

    // Before each sub-solve: counts it, asks the callback and checks the
    // limits. False: the search stops with code().
    bool next_solve(int under_test, int status) {
        ++s_.debug.solves;
        s_.debug.under_test = under_test;
        s_.progress.status = status;
        s_.progress.iterations = static_cast<int>(std::min(spent_iterations_, 2e9));
        if (callback_.function != nullptr && callback_.function(handle_, kLocationDebug, callback_.user_data) != 0)
            return stop(KSERR_INTERRUPTED);
        if (seconds_ > 0.0 && elapsed() >= seconds_) return stop(KSERR_TIME_LIMIT);
        if (iterations_ > 0.0 && spent_iterations_ >= iterations_) return stop(KSERR_LIMIT_REACHED);
        return true;
    }
    // A sub-solve that could not decide: stops the search with its code.
    bool stop(int code) {
        if (code_ == KSERR_NONE) code_ = code;
        return false;
    }
    int code() const { return code_; }
    bool stopped() const { return code_ != KSERR_NONE; }

    void add_iterations(int count) { spent_iterations_ += std::max(count, 0); }
    // What a sub-solve may still spend (0: no limit).
    double seconds_left() const { return seconds_ > 0.0 ? std::max(seconds_ - elapsed(), 0.01) : 0.0; }
    int iterations_left() const {
        return iterations_ > 0.0 ? static_cast<int>(std::clamp(iterations_ - spent_iterations_, 1.0, 2e9)) : 0;
    }
    int cold_method() const { return cold_method_; }
    int warm_method() const { return warm_method_; }

private:
    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    pKSmodel handle_;
    ModelStore& s_;
    Registration<KS_CALLBACK> callback_;
    std::chrono::steady_clock::time_point start_;
    double seconds_ = 0.0, iterations_ = 0.0, spent_iterations_ = 0.0;
    int cold_method_ = 0, warm_method_ = 0;
    int code_ = KSERR_NONE;
};

// One solve: cold with the cold method, else warm from the previous basis.
// Returns its iterations.
int run_method(ClpSimplex& clp, int method, bool cold) {
    if (method == 3) return barrier_solve(clp);
    if (cold) {
        switch (method) {
            case 1: initial_solve(clp, ClpSolve::usePrimal); break;
            case 2: initial_solve(clp, ClpSolve::useDual); break;
            default: initial_solve(clp); break;
        }
    } else if (method == 1) {
        clp.primal();
    } else {
        clp.dual();
    }
    return clp.numberIterations();
}

// Solves a feasibility problem (or the ray program) on CLP. A verdict of
// infeasible is confirmed by another method and a solution is checked
// against the bounds (a warm start can leave stale values behind) before
// either counts.
Verdict solve_lp(ClpSimplex& clp, Run& run, bool cold, bool& optimal) {
    optimal = false;
    const int iterations = run.iterations_left();
    clp.setMaximumIterations(iterations > 0 ? iterations : 2147483647);
    clp.setMaximumSeconds(run.seconds_left() > 0.0 ? run.seconds_left() : -1.0);
    run.add_iterations(run_method(clp, cold ? run.cold_method() : run.warm_method(), cold));
    run.add_iterations(confirm_clp_verdict(clp, true));
    switch (clp.status()) {
        case 0:
            optimal = true;
            return Verdict::Feasible;
        case 1: return Verdict::Infeasible;
        case 3:
            run.stop(clp.hitMaximumIterations() && run.iterations_left() <= 1 ? KSERR_LIMIT_REACHED
                                                                              : KSERR_TIME_LIMIT);
            return Verdict::Undecided;
        default: break;
    }
    return Verdict::Undecided;
}

// The model with some of its rows and bounds dropped, as a feasibility
// problem: the linear relaxation on CLP (kept warm between tests) and, for
// an integer model whose relaxation has a solution, CBC.
class Subsystem {
public:
    Subsystem(const ModelStore& s, Run& run)
        : s_(s), run_(run), integer_(is_integer_model(s)), semicontinuous_on_(s.semicontinuous.size(), true) {
        clp_ = make_clp(s);
        clp_->setLogLevel(0);
        for (int j = 0; j < s.columns(); ++j) clp_->setObjectiveCoefficient(j, 0.0);
        // A semicontinuous column may also be 0.
        for (const auto& sc : s.semicontinuous) clp_->setColumnLower(sc.column, coin_bound(std::min(0.0, sc.lower)));
        if (integer_) {
            current_ = s;
            current_.excluded_assignments.clear();
            current_.instructions.reset();
            load_integer_program();
        }
    }

    bool integer() const { return integer_; }
    ClpSimplex& relaxation() { return *clp_; }

    void set(const Member& e, bool active) {
        const int i = e.index;
        switch (e.kind) {
            case Member::Row: {
                const double lower = active ? coin_bound(s_.row_lower[i]) : -COIN_DBL_MAX;
                const double upper = active ? coin_bound(s_.row_upper[i]) : COIN_DBL_MAX;
                clp_->setRowBounds(i, lower, upper);
                if (mip_) mip_->setRowBounds(i, lower, upper);
                if (integer_) {
                    current_.row_lower[i] = active ? s_.row_lower[i] : -kInfinity;
                    current_.row_upper[i] = active ? s_.row_upper[i] : kInfinity;
                }
                break;
            }
            case Member::Lower: {
                const double lower = active ? coin_bound(s_.column_lower[i]) : -COIN_DBL_MAX;
                clp_->setColumnLower(i, lower);
                if (mip_) mip_->setColLower(i, lower);
                if (integer_) current_.column_lower[i] = active ? s_.column_lower[i] : -kInfinity;
                break;
            }
            case Member::Upper: {
                const double upper = active ? coin_bound(s_.column_upper[i]) : COIN_DBL_MAX;
                clp_->setColumnUpper(i, upper);
                if (mip_) mip_->setColUpper(i, upper);
                if (integer_) current_.column_upper[i] = active ? s_.column_upper[i] : kInfinity;
                break;
            }
            case Member::SemiContinuous: {
                // The relaxation keeps the wider range of the two; the
                // integer program is loaded again with the conditions kept.
                const int k = semicontinuous_entry(s_, i);
                const double lower = active ? std::min(0.0, s_.semicontinuous[k].lower) : s_.column_lower[i];
                clp_->setColumnLower(i, coin_bound(std::min(lower, s_.column_lower[i])));
                semicontinuous_on_[k] = active;
                current_.semicontinuous.clear();
                for (size_t e = 0; e < s_.semicontinuous.size(); ++e)
                    if (semicontinuous_on_[e]) current_.semicontinuous.push_back(s_.semicontinuous[e]);
                reload_ = true;
                break;
            }
        }
    }

    // Whether the subsystem has a solution (integrality kept).
    Verdict test(bool cold) {
        bool optimal = false;
        const Verdict relaxed = solve_lp(*clp_, run_, cold, optimal);
        if (relaxed != Verdict::Feasible || !integer_) return relaxed;
        return integer_test();
    }

private:
    // The integer program of the rows and bounds kept. The rows that tie an
    // ordered or cardinality set's members to its 0-1 columns take the
    // members' bounds, so a model with such sets is loaded again for every
    // test. A member of a cardinality set (which needs its members bounded)
    // left without a bound on a side by the test, or a member of an ordered
    // set whose bound there the test drops, is given kStandInSetBound on that
    // side, in the test only. Other members without a bound keep the
    // treatment of the solve (a set of type '1' or '2' left to the search's
    // branching), unless the test drops a lower bound of a member of their
    // set: such a set, which may then be negative, is bounded whole.
    void load_integer_program() {
        ModelStore copy = current_;
        for (const auto& set : copy.ordered_sets) {
            bool any = set.type == '3' || set.type == '4';
            for (int j : set.columns)
                any = any || (is_infinite(copy.column_lower[j]) && !is_infinite(s_.column_lower[j]));
            for (int j : set.columns) {
                if (is_infinite(copy.column_lower[j]) && (any || !is_infinite(s_.column_lower[j])))
                    copy.column_lower[j] = -kStandInSetBound;
                if (is_infinite(copy.column_upper[j]) && (any || !is_infinite(s_.column_upper[j])))
                    copy.column_upper[j] = kStandInSetBound;
            }
        }
        mip_ = std::make_unique<OsiClpSolverInterface>();
        BinaryExtension extension;
        mip_code_ = load_mip_solver(copy, *mip_, extension);
        branching_sets_ = std::move(extension.branching);
        for (int j = 0; j < mip_->getNumCols(); ++j) mip_->setObjCoeff(j, 0.0);
    }

    Verdict integer_test() {
        if (!s_.ordered_sets.empty() || reload_) load_integer_program();
        reload_ = false;
        if (mip_code_ != KSERR_NONE) {
            run_.stop(mip_code_);
            return Verdict::Undecided;
        }
        OsiClpSolverInterface solver(*mip_);
        solver.setSolveOptions(initial_solve_options());  // Ctrl-C stays the host's
        CbcModel cbc(solver);
        cbc.setLogLevel(0);
        cbc.messageHandler()->setLogLevel(0);
        add_branching_objects(s_, branching_sets_, cbc);
        // A set's 0-1 column within the default tolerance of 0 would let a member be nonzero uncounted.
        if (!s_.ordered_sets.empty()) cbc.setIntegerTolerance(1e-9);
        cbc.setUseElapsedTime(true);
        if (run_.seconds_left() > 0.0) cbc.setMaximumSeconds(run_.seconds_left());
        if (run_.iterations_left() > 0) cbc.setMaximumNumberIterations(run_.iterations_left());
        cbc.initialSolve();
        if (cbc.isInitialSolveProvenPrimalInfeasible()) return Verdict::Infeasible;
        cbc.branchAndBound();
        run_.add_iterations(cbc.getIterationCount());
        if (cbc.bestSolution() != nullptr) return Verdict::Feasible;
        if (cbc.isProvenInfeasible()) return Verdict::Infeasible;
        run_.stop(cbc.isSecondsLimitReached() ? KSERR_TIME_LIMIT : KSERR_LIMIT_REACHED);
        return Verdict::Undecided;
    }

    // So a test without a member's bound looks for solutions with the member
    // within 1e6: the largest bound that the set rows take as exactly as the
    // solve does (at the integrality tolerance of 1e-9, a member uncounted is
    // at most 1e-3 off 0).
    static constexpr double kStandInSetBound = 1e6;

    const ModelStore& s_;
    ModelStore current_;  // the store with the rows and bounds of the test (integer models)
    Run& run_;
    bool integer_;
    std::unique_ptr<ClpSimplex> clp_;
    std::unique_ptr<OsiClpSolverInterface> mip_;
    int mip_code_ = KSERR_NONE;
    std::vector<BranchingSet> branching_sets_;  // sets left as branching objects
    std::vector<bool> semicontinuous_on_;        // per declaration: in the test
    bool reload_ = false;                        // a semicontinuous condition changed
};

// The rows and finite bounds that may be members.
std::vector<Member> candidates_of(const ModelStore& s, int level) {
    std::vector<Member> out;
    for (int i = 0; i < s.rows(); ++i)
        if (!is_infinite(s.row_lower[i]) || !is_infinite(s.row_upper[i])) out.push_back({Member::Row, i});
    if ((level & kLevelBounds) == 0) return out;
    std::vector<bool> semicontinuous(s.columns(), false);
    for (const auto& sc : s.semicontinuous) semicontinuous[sc.column] = true;
    for (int j = 0; j < s.columns(); ++j) {
        if (semicontinuous[j]) continue;
        if (!is_infinite(s.column_lower[j])) out.push_back({Member::Lower, j});
        if (!is_infinite(s.column_upper[j])) out.push_back({Member::Upper, j});
    }
    // A semicontinuous column's limits come as one member: its condition.
    for (const auto& sc : s.semicontinuous) out.push_back({Member::SemiContinuous, sc.column});
    return out;
}

// The candidates that a proof of the relaxation's infeasibility uses: the
// rows with a nonzero dual and the bounds with a nonzero reduced cost in
// the elastic program (every candidate row may be violated at a cost of 1
// per unit). False when that program finds no violation to prove.
bool narrow(const ModelStore& s, ClpSimplex relaxed, const std::vector<Member>& candidates, Run& run,
            std::vector<Member>& out) {
    const int n = relaxed.numberColumns();
    std::vector<int> starts{0}, rows;
    std::vector<double> elements, lower, upper, cost;
    for (const Member& e : candidates) {
        if (e.kind != Member::Row) continue;
        auto elastic = [&](double sign) {
            rows.push_back(e.index);
            elements.push_back(sign);
            starts.push_back(static_cast<int>(rows.size()));
            lower.push_back(0.0);
            upper.push_back(COIN_DBL_MAX);
            cost.push_back(1.0);
        };
        if (!is_infinite(s.row_lower[e.index])) elastic(1.0);
        if (!is_infinite(s.row_upper[e.index])) elastic(-1.0);
    }
    relaxed.addColumns(static_cast<int>(cost.size()), lower.data(), upper.data(), cost.data(), starts.data(),
                       rows.data(), elements.data());
    relaxed.setOptimizationDirection(1);
    bool optimal = false;
    if (solve_lp(relaxed, run, true, optimal) != Verdict::Feasible) return false;
    if (!(relaxed.objectiveValue() > 1e-7)) return false;
    const double* y = relaxed.dualRowSolution();
    const double* d = relaxed.dualColumnSolution();
    double largest = 0.0;
    for (int i = 0; i < relaxed.numberRows(); ++i) largest = std::max(largest, std::fabs(y[i]));
    for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(d[j]));
    const double tolerance = 1e-9 * std::max(1.0, largest);
    out.clear();
    for (const Member& e : candidates) {
        if (e.kind == Member::Row && std::fabs(y[e.index]) > tolerance) out.push_back(e);
        if (e.kind == Member::Lower && d[e.index] > tolerance) out.push_back(e);
        if (e.kind == Member::Upper && d[e.index] < -tolerance) out.push_back(e);
        if (e.kind == Member::SemiContinuous) out.push_back(e);  // the relaxation cannot tell
    }
    return !out.empty();
}

// Sufficient members first (each group in the order found).
void store_infeasible_set(ModelStore& s, const std::vector<Member>& set, const std::vector<bool>& sufficient) {
    auto& d = s.debug;
    d.rows.clear();
    d.columns.clear();
    d.bound_types.clear();
    d.sufficient_rows = d.sufficient_columns = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < set.size(); ++k) {
            if (sufficient[k] != (pass == 0)) continue;
            const Member& e = set[k];
            if (e.kind == Member::Row) {
                d.rows.push_back(e.index);
                if (pass == 0) ++d.sufficient_rows;
            } else {
                d.columns.push_back(e.index);
                d.bound_types.push_back(e.kind == Member::Lower ? -1 : e.kind == Member::Upper ? 1 : 2);
                if (pass == 0) ++d.sufficient_columns;
            }
        }
    }
}

// The deletion filter over an infeasible set (every member active in part):
// each member in turn is dropped for a test and stays out when the rest stays
// infeasible. Then, at search level 4, the sufficient members: the whole
// model (a fresh subsystem from make_whole) without one of them has a
// solution. Stores the set found (after a stop, the set so far).
template <class Part, class MakeWhole>
int filter_infeasible_set(ModelStore& s, Run& run, int level, const std::vector<Member>& set, Part& part,
                          MakeWhole make_whole) {
    std::vector<Member> kept;
    size_t next = 0;
    for (; next < set.size(); ++next) {
        const int under_test = static_cast<int>(kept.size() + set.size() - next);
        if (!run.next_solve(under_test, KS_STATUS_INFEASIBLE)) break;
        part.set(set[next], false);
        const Verdict v = part.test(false);
        if (v == Verdict::Infeasible) continue;  // not needed: stays out
        part.set(set[next], true);
        if (v == Verdict::Undecided) break;
        kept.push_back(set[next]);
    }
    if (run.stopped()) {
        kept.insert(kept.end(), set.begin() + static_cast<std::ptrdiff_t>(next), set.end());
        store_infeasible_set(s, kept, std::vector<bool>(kept.size(), false));
        return run.code();
    }
    std::vector<bool> sufficient(kept.size(), false);
    if ((level & kLevelSufficiency) != 0) {
        auto whole = make_whole();
        bool first = true;
        for (size_t k = 0; k < kept.size(); ++k) {
            if (!run.next_solve(static_cast<int>(kept.size() - k), KS_STATUS_INFEASIBLE)) break;
            whole.set(kept[k], false);
            const Verdict v = whole.test(first);
            first = false;
            whole.set(kept[k], true);
            if (v == Verdict::Undecided) break;
            sufficient[k] = v == Verdict::Feasible;
        }
    }
    store_infeasible_set(s, kept, sufficient);
    return run.code();
}

int find_infeasible_set(Model& m, pKSmodel handle, ModelStore& s, int level) {
    s.debug = ModelStore::DebugSet{};
    s.debug.infeasible_set = true;
    Run run(m, handle, s);
    s.progress = Progress{};
    std::vector<Member> set = candidates_of(s, level);
    Subsystem part(s, run);

    // Is the model infeasible at all?
    if (!run.next_solve(static_cast<int>(set.size()), KS_STATUS_INFEASIBLE)) return run.code();
    bool optimal = false;
    Verdict relaxed = solve_lp(part.relaxation(), run, true, optimal);
    if (relaxed == Verdict::Undecided) return run.code();
    if (relaxed == Verdict::Feasible && part.integer()) {
        if (!run.next_solve(static_cast<int>(set.size()), KS_STATUS_INFEASIBLE)) return run.code();
        const Verdict whole = part.test(false);
        if (whole == Verdict::Undecided) return run.code();
        if (whole == Verdict::Feasible) return KSERR_NONE;  // nothing to debug: an empty set
    } else if (relaxed == Verdict::Feasible) {
        return KSERR_NONE;
    }

    // A smaller first set from the relaxation's proof of infeasibility.
    std::vector<Member> narrowed;
    if ((level & kLevelNarrowing) != 0 && relaxed == Verdict::Infeasible) {
        if (!run.next_solve(static_cast<int>(set.size()), KS_STATUS_INFEASIBLE)) return run.code();
        if (narrow(s, part.relaxation(), set, run, narrowed) && narrowed.size() < set.size()) {
            std::vector<bool> kept(set.size(), false);
            for (size_t k = 0, at = 0; k < set.size(); ++k) {
                if (at < narrowed.size() && narrowed[at].kind == set[k].kind && narrowed[at].index == set[k].index) {
                    kept[k] = true;
                    ++at;
                } else {
                    part.set(set[k], false);
                }
            }
            if (!run.next_solve(static_cast<int>(narrowed.size()), KS_STATUS_INFEASIBLE)) {
                store_infeasible_set(s, set, std::vector<bool>(set.size(), false));
                return run.code();
            }
            const Verdict v = part.test(true);
            if (v == Verdict::Infeasible) {
                set = narrowed;
            } else {
                for (size_t k = 0; k < kept.size(); ++k)
                    if (!kept[k]) part.set(set[k], true);
                if (v == Verdict::Undecided) {
                    store_infeasible_set(s, set, std::vector<bool>(set.size(), false));
                    return run.code();
                }
            }
        } else if (run.stopped()) {
            store_infeasible_set(s, set, std::vector<bool>(set.size(), false));
            return run.code();
        }
    }

    return filter_infeasible_set(s, run, level, set, part, [&] { return Subsystem(s, run); });
}

// ---- Nonlinear models ---------------------------------------------------------------------------

// The model with some of its rows and bounds dropped, as a feasibility
// problem for the local solvers (Ipopt; Bonmin with integers): each test
// loads the kept rows' words into a model of its own with a zero objective.
// A local solver may call a nonconvex subsystem infeasible that has a
// solution elsewhere, so the set found is irreducible as far as it can tell.
class NonlinearSubsystem {
public:
    NonlinearSubsystem(Model& m, const ModelStore& s, Run& run)
        : m_(m), s_(s), run_(run), im_(s.instructions->with_tapes()), row_on_(s.rows(), true),
          lower_(s.column_lower), upper_(s.column_upper), semicontinuous_on_(s.semicontinuous.size(), true) {}

    void set(const Member& e, bool active) {
        const int i = e.index;
        switch (e.kind) {
            case Member::Row: row_on_[i] = active; break;
            case Member::Lower: lower_[i] = active ? s_.column_lower[i] : -kInfinity; break;
            case Member::Upper: upper_[i] = active ? s_.column_upper[i] : kInfinity; break;
            case Member::SemiContinuous: semicontinuous_on_[semicontinuous_entry(s_, i)] = active; break;
        }
    }

    // Every test is a fresh local solve (cold or not).
    Verdict test(bool) {
        std::vector<int> code, starts, lengths;
        std::vector<char> types;
        for (int i = 0; i < im_.constraints; ++i) {
            if (!row_on_[i]) continue;
            starts.push_back(static_cast<int>(code.size()));
            lengths.push_back(im_.row_lengths[i]);
            types.push_back(im_.row_types[i]);
            code.insert(code.end(), im_.code.begin() + im_.row_starts[i],
                        im_.code.begin() + im_.row_starts[i] + im_.row_lengths[i]);
        }
        std::vector<double> constants = im_.constants;
        int objective_start = static_cast<int>(code.size()), objective_length = 2;
        code.insert(code.end(), {KSOP_PUSHNUM, static_cast<int>(constants.size())});
        constants.push_back(0.0);
        std::vector<char> column_types = im_.variable_types;
        std::vector<double> start = s_.start_point, lower = lower_, upper = upper_;
        start.resize(s_.columns(), 0.0);
        int sense = 1;
        auto* sub = new Model(m_.environment);
        pKSmodel handle = models().add(sub);
        sub->parameters = m_.parameters;
        {
            std::lock_guard<std::mutex> lock(m_.mutex);
            sub->usercalc = m_.usercalc;
        }
        const double seconds = run_.seconds_left();
        for (int id : {kParamSolverTimeLimit, kParamMipTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]})
            sub->parameters.set_double(id, seconds > 0.0 ? std::max(1.0, std::ceil(seconds)) : -1.0);
        int rc = KSloadNLPCode(handle, static_cast<int>(starts.size()), 1, s_.columns(),
                               static_cast<int>(constants.size()), &sense, types.data(), column_types.data(),
                               code.data(), static_cast<int>(code.size()), nullptr, constants.data(), start.data(),
                               &objective_start, &objective_length, starts.data(), lengths.data(), lower.data(),
                               upper.data());
        // The discrete conditions the integer search states in 0-1 form.
        if (rc == KSERR_NONE) {
            ModelStore& part = store_of(*sub);
            part.ordered_sets = s_.ordered_sets;
            part.all_different = s_.all_different;
            for (size_t k = 0; k < s_.semicontinuous.size(); ++k)
                if (semicontinuous_on_[k]) part.semicontinuous.push_back(s_.semicontinuous[k]);
        }
        int status = KS_STATUS_UNKNOWN;
        const bool integer = is_integer_model(s_);
        if (rc == KSERR_NONE) rc = integer ? KSsolveMIP(handle, &status) : KSoptimize(handle, 0, &status);
        const Solution& sol = store_of(*sub).solution;
        status = integer ? sol.mip_status : sol.lp_status;
        run_.add_iterations(sol.nlp_iterations);
        KSdeleteModel(&handle);
        switch (status) {
            case KS_STATUS_OPTIMAL:
            case KS_STATUS_BASIC_OPTIMAL:
            case KS_STATUS_NEAR_OPTIMAL:
            case KS_STATUS_LOCAL_OPTIMAL:
            case KS_STATUS_FEASIBLE: return Verdict::Feasible;
            case KS_STATUS_INFEASIBLE:
            case KS_STATUS_LOCAL_INFEASIBLE: return Verdict::Infeasible;
            default: break;
        }
        run_.stop(rc != KSERR_NONE ? rc : KSERR_NUMERIC_ERROR);
        return Verdict::Undecided;
    }

private:
    Model& m_;
    const ModelStore& s_;
    Run& run_;
    const InstructionModel& im_;
    std::vector<bool> row_on_;
    std::vector<double> lower_, upper_;
    std::vector<bool> semicontinuous_on_;
};

// The deletion filter of find_infeasible_set over a nonlinear model, each
// test a local solve.
int find_infeasible_set_locally(Model& m, pKSmodel handle, ModelStore& s, int level) {
    s.debug = ModelStore::DebugSet{};
    s.debug.infeasible_set = true;
    Run run(m, handle, s);
    s.progress = Progress{};
    const std::vector<Member> set = candidates_of(s, level);
    NonlinearSubsystem part(m, s, run);
    if (!run.next_solve(static_cast<int>(set.size()), KS_STATUS_INFEASIBLE)) return run.code();
    if (part.test(true) != Verdict::Infeasible) return run.code();  // feasible: an empty set
    return filter_infeasible_set(s, run, level, set, part, [&] { return NonlinearSubsystem(m, s, run); });
}

// ---- Unbounded models --------------------------------------------------------------------------

// The recession cone as a linear program: per column j an up part u_j (when
// x_j has no upper bound) and a down part w_j (no lower bound), so that the
// direction is d = u - w; each row keeps a d with a'd <= 0 (upper bound),
// >= 0 (lower bound); the direction improves the objective by 1; the
// objective sums u + w (the 1-norm of d).
class RayProgram {
public:
    explicit RayProgram(const ModelStore& s) : n_(s.columns()), up_(n_, -1), down_(n_, -1) {
        std::vector<double> column_lower(s.column_lower), column_upper(s.column_upper);
        for (const auto& sc : s.semicontinuous) column_lower[sc.column] = std::min(0.0, sc.lower);
        CoinPackedMatrix by_row;
        {
            CoinPackedMatrix columns(true, s.rows(), n_, s.nonzeros(), s.coefficients.data(), s.row_indices.data(),
                                     s.column_starts.data(), nullptr);
            by_row.reverseOrderedCopyOf(columns);
        }
        // Columns of the program: u_j then w_j for each j that has them.
        int count = 0;
        for (int j = 0; j < n_; ++j) {
            if (is_infinite(column_upper[j])) up_[j] = count++;
            if (is_infinite(column_lower[j])) down_[j] = count++;
        }
        {
            std::vector<CoinBigIndex> starts(count + 1, 0);
            std::vector<double> lower(count, 0.0), upper(count, COIN_DBL_MAX), cost(count, 1.0);
            clp_ = std::make_unique<ClpSimplex>();
            clp_->setLogLevel(0);
            clp_->loadProblem(count, 0, starts.data(), nullptr, nullptr, lower.data(), upper.data(), cost.data(),
                              nullptr, nullptr);
        }
        std::vector<int> rows_index;
        std::vector<double> rows_value, rows_lower, rows_upper;
        std::vector<CoinBigIndex> rows_start{0};
        auto add_row = [&](const int* columns, const double* values, int length, double lo, double hi) {
            for (int k = 0; k < length; ++k) {
                const int j = columns[k];
                if (values[k] == 0.0) continue;
                if (up_[j] >= 0) rows_index.push_back(up_[j]), rows_value.push_back(values[k]);
                if (down_[j] >= 0) rows_index.push_back(down_[j]), rows_value.push_back(-values[k]);
            }
            rows_start.push_back(static_cast<CoinBigIndex>(rows_index.size()));
            rows_lower.push_back(lo);
            rows_upper.push_back(hi);
        };
        for (int i = 0; i < s.rows(); ++i) {
            const bool has_lower = !is_infinite(s.row_lower[i]), has_upper = !is_infinite(s.row_upper[i]);
            if (!has_lower && !has_upper) continue;
            const CoinShallowPackedVector row = by_row.getVector(i);
            add_row(row.getIndices(), row.getElements(), row.getNumElements(), has_lower ? 0.0 : -COIN_DBL_MAX,
                    has_upper ? 0.0 : COIN_DBL_MAX);
        }
        // The improvement: sense * c'd = -1 (its coefficients are set by
        // scale_improvement).
        std::vector<int> all(n_);
        std::vector<double> improvement(n_);
        for (int j = 0; j < n_; ++j) all[j] = j, improvement[j] = s.sense * s.objective[j];
        clp_->addRows(static_cast<int>(rows_lower.size()), rows_lower.data(), rows_upper.data(), rows_start.data(),
                      rows_index.data(), rows_value.data());
        cost_ = improvement;
        fixed_.assign(n_, false);
        scale_improvement();
    }

    ClpSimplex& program() { return *clp_; }

    // Whether a ray exists over the columns not fixed. With no free column
    // of nonzero cost none can improve the objective.
    Verdict solve(Run& run, bool cold) {
        bool improvable = false;
        for (int j = 0; j < n_ && !improvable; ++j)
            improvable = !fixed_[j] && cost_[j] != 0.0 && (up_[j] >= 0 || down_[j] >= 0);
        if (!improvable) return Verdict::Infeasible;
        bool optimal = false;
        return solve_lp(*clp_, run, cold, optimal);
    }

    // Fixes (or frees) the direction of column j.
    void fix(int j, bool fixed) {
        const double upper = fixed ? 0.0 : COIN_DBL_MAX;
        if (up_[j] >= 0) clp_->setColumnUpper(up_[j], upper);
        if (down_[j] >= 0) clp_->setColumnUpper(down_[j], upper);
        if (fixed_[j] != fixed) {
            fixed_[j] = fixed;
            scale_improvement();
        }
    }

    // The direction of the last solve.
    std::vector<double> direction() const {
        std::vector<double> d(n_, 0.0);
        const double* v = clp_->primalColumnSolution();
        for (int j = 0; j < n_; ++j) {
            if (up_[j] >= 0) d[j] += v[up_[j]];
            if (down_[j] >= 0) d[j] -= v[down_[j]];
        }
        return d;
    }

private:
    // The improvement row's costs divided by the largest one of the columns
    // that may move: with an objective of 1e19 the ray would otherwise be
    // 1e-19 long, which the simplex takes for 0, and with that column fixed
    // the others' costs would look like 0 beside it.
    // It is the last row, put there anew.
    void scale_improvement() {
        double largest = 0.0;
        for (int j = 0; j < n_; ++j)
            if (!fixed_[j] && (up_[j] >= 0 || down_[j] >= 0)) largest = std::max(largest, std::fabs(cost_[j]));
        if (!(largest > 0.0) || !std::isfinite(largest)) largest = 1.0;
        std::vector<int> index;
        std::vector<double> value;
        for (int j = 0; j < n_; ++j) {
            if (cost_[j] == 0.0 || fixed_[j]) continue;  // a fixed column's direction is 0
            if (up_[j] >= 0) index.push_back(up_[j]), value.push_back(cost_[j] / largest);
            if (down_[j] >= 0) index.push_back(down_[j]), value.push_back(-cost_[j] / largest);
        }
        if (has_improvement_row_) {
            const int last = clp_->numberRows() - 1;
            clp_->deleteRows(1, &last);
        }
        clp_->addRow(static_cast<int>(index.size()), index.data(), value.data(), -1.0, -1.0);
        has_improvement_row_ = true;
    }

    int n_;
    std::vector<int> up_, down_;
    std::unique_ptr<ClpSimplex> clp_;
    bool has_improvement_row_ = false;
    std::vector<double> cost_;  // sense * c
    std::vector<bool> fixed_;
};

void store_unbounded_set(ModelStore& s, const std::vector<int>& set, const std::vector<bool>& sufficient) {
    auto& d = s.debug;
    d.columns.clear();
    d.bound_types.clear();
    d.sufficient_columns = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < set.size(); ++k) {
            if (sufficient[k] != (pass == 0)) continue;
            d.columns.push_back(set[k]);
            if (pass == 0) ++d.sufficient_columns;
        }
}

int find_unbounded_set(Model& m, pKSmodel handle, ModelStore& s, int level) {
    s.debug = ModelStore::DebugSet{};
    s.debug.unbounded_set = true;
    Run run(m, handle, s);
    s.progress = Progress{};

    // An unbounded model has a solution and an improving ray.
    if (!run.next_solve(s.columns(), KS_STATUS_UNBOUNDED)) return run.code();
    {
        Subsystem whole(s, run);
        const Verdict v = whole.test(true);
        if (v == Verdict::Undecided) return run.code();
        if (v == Verdict::Infeasible) return KSERR_NONE;
    }
    RayProgram ray(s);
    if (!run.next_solve(s.columns(), KS_STATUS_UNBOUNDED)) return run.code();
    Verdict v = ray.solve(run, true);
    if (v == Verdict::Undecided) return run.code();
    if (v == Verdict::Infeasible) return KSERR_NONE;  // bounded

    const std::vector<double> d = ray.direction();
    double largest = 0.0;
    for (double x : d) largest = std::max(largest, std::fabs(x));
    std::vector<int> support;
    for (int j = 0; j < s.columns(); ++j) {
        if (std::fabs(d[j]) > kRayTolerance * std::max(1.0, largest)) support.push_back(j);
        else ray.fix(j, true);
    }

    // The deletion filter: a ray over the free columns exists throughout.
    std::vector<int> kept;
    size_t next = 0;
    for (; next < support.size(); ++next) {
        if (!run.next_solve(static_cast<int>(kept.size() + support.size() - next), KS_STATUS_UNBOUNDED)) break;
        ray.fix(support[next], true);
        v = ray.solve(run, false);
        if (v == Verdict::Feasible) continue;  // another ray avoids it: stays fixed
        ray.fix(support[next], false);
        if (v == Verdict::Undecided) break;
        kept.push_back(support[next]);
    }
    if (run.stopped()) {
        kept.insert(kept.end(), support.begin() + static_cast<std::ptrdiff_t>(next), support.end());
        store_unbounded_set(s, kept, std::vector<bool>(kept.size(), false));
        return run.code();
    }

    // Sufficient columns: fixing one alone leaves the model bounded.
    std::vector<bool> sufficient(kept.size(), false);
    if ((level & kLevelSufficiency) != 0) {
        RayProgram full(s);
        bool first = true;
        for (size_t k = 0; k < kept.size(); ++k) {
            if (!run.next_solve(static_cast<int>(kept.size() - k), KS_STATUS_UNBOUNDED)) break;
            full.fix(kept[k], true);
            v = full.solve(run, first);
            first = false;
            full.fix(kept[k], false);
            if (v == Verdict::Undecided) break;
            sufficient[k] = v == Verdict::Infeasible;
        }
    }
    store_unbounded_set(s, kept, sufficient);
    return run.code();
}

// The store of a model that a search may run on: loaded, and linear (its
// integrality aside).
ModelStore* searchable_store(pKSmodel model, Model*& m, int& rc) {
    m = find_model(model);
    if (m == nullptr) {
        rc = KSERR_INVALID_HANDLE;
        return nullptr;
    }
    ModelStore& s = store_of(*m);
    rc = KSERR_NONE;
    if (!s.loaded) rc = KSERR_NO_DATA;
    else if (is_nonlinear_model(s) || s.has_file_quadratic_or_cones()) rc = KSERR_NOT_AVAILABLE;
    return rc == KSERR_NONE ? &s : nullptr;
}

// A loaded nonlinear model of instruction code without cones, which the
// local subsystems do not carry.
bool local_search_fits(const ModelStore& s) {
    return s.loaded && is_nonlinear_model(s) && s.instructions != nullptr && !s.instructions->has_cone() &&
           !s.has_file_quadratic_or_cones();
}

}  // namespace
}  // namespace korva

using namespace korva;

extern "C" int KSfindIIS(pKSmodel model, int level) {
    Model* m = find_model(model);
    if (m != nullptr && local_search_fits(store_of(*m))) {
        if (level < 1 || level > 15) return KSERR_INVALID_ARGUMENT;
        return guarded([&] { return find_infeasible_set_locally(*m, model, store_of(*m), level); });
    }
    int rc;
    ModelStore* s = searchable_store(model, m, rc);
    if (s == nullptr) return rc;
    if (level < 1 || level > 15) return KSERR_INVALID_ARGUMENT;
    return guarded([&] { return find_infeasible_set(*m, model, *s, level); });
}

// The counts (rows_in_set and columns_in_set count every member, the
// sufficient ones included), the 0-based rows and columns with the
// sufficient ones first, and per column entry which bound is a member
// (-1 the lower, 1 the upper, 2 the column's semicontinuous condition). The lists hold at most the model's rows,
// and twice its columns.
extern "C" int KSgetIIS(pKSmodel model, int* sufficient_rows, int* necessary_rows, int* rows, int* sufficient_columns,
                        int* necessary_columns, int* columns, int* bound_types) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    const auto& d = store_of(*m).debug;
    if (!d.infeasible_set) return KSERR_NO_DATA;
    if (sufficient_rows != nullptr) *sufficient_rows = d.sufficient_rows;
    if (necessary_rows != nullptr) *necessary_rows = static_cast<int>(d.rows.size());
    if (rows != nullptr) std::copy(d.rows.begin(), d.rows.end(), rows);
    if (sufficient_columns != nullptr) *sufficient_columns = d.sufficient_columns;
    if (necessary_columns != nullptr) *necessary_columns = static_cast<int>(d.columns.size());
    if (columns != nullptr) std::copy(d.columns.begin(), d.columns.end(), columns);
    if (bound_types != nullptr) std::copy(d.bound_types.begin(), d.bound_types.end(), bound_types);
    return KSERR_NONE;
}

extern "C" int KSfindIUS(pKSmodel model, int level) {
    Model* m = nullptr;
    int rc;
    ModelStore* s = searchable_store(model, m, rc);
    if (s == nullptr) return rc;
    if (level < 1 || level > 15) return KSERR_INVALID_ARGUMENT;
    return guarded([&] { return find_unbounded_set(*m, model, *s, level); });
}

// The counts (necessary_columns counts every member, the sufficient ones
// included) and the 0-based columns, the sufficient ones first.
extern "C" int KSgetIUS(pKSmodel model, int* sufficient_columns, int* necessary_columns, int* columns) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    const auto& d = store_of(*m).debug;
    if (!d.unbounded_set) return KSERR_NO_DATA;
    if (sufficient_columns != nullptr) *sufficient_columns = d.sufficient_columns;
    if (necessary_columns != nullptr) *necessary_columns = static_cast<int>(d.columns.size());
    if (columns != nullptr) std::copy(d.columns.begin(), d.columns.end(), columns);
    return KSERR_NONE;
}
