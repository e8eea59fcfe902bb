// The check of an integer search's verdict of infeasible or unbounded before
// it is reported. CBC takes such a verdict from CLP's solve of the relaxation
// at the root, and CLP can call a feasible model infeasible when a column
// improves the objective without bound (its first phase gives up, see the
// LP path's confirm_clp_verdict); an unbounded relaxation says nothing yet
// of the integer model, which may have no integer point at all. So:
// - the relaxation's verdict is taken as the LP path confirms it: a proven
//   infeasible relaxation makes the model infeasible;
// - an integer point is looked for with the objective left out (a search
//   that no unbounded column can mislead): none makes the model infeasible;
// - an unbounded relaxation with an integer point makes the model unbounded
//   (the integer points of a rational polyhedron recede along the same rays
//   as the polyhedron); with sets left to the search as branching
//   objects, which the relaxation does not hold, only when the relaxation of
//   the piece the point lies in (the set members it has at zero fixed at
//   zero) is unbounded too;
// - a bounded relaxation keeps the search's infeasible verdict (its node
//   relaxations are bounded too), and makes a verdict of unbounded wrong: the
//   point found is then reported as a feasible solution.
#include <algorithm>
#include <cmath>
#include <vector>

#include <coin/CbcEventHandler.hpp>
#include <coin/CbcModel.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/OsiClpSolverInterface.hpp>

#include "korva_instruction.h"
#include "korva_lp_support.h"

namespace korva {
namespace {

// Stops a search when the model's progress callback asks for it.
class StopOnRequest : public CbcEventHandler {
public:
    explicit StopOnRequest(const MipVerdictRun& run) : run_(run) {}
    StopOnRequest(const StopOnRequest& other) = default;
    CbcEventHandler* clone() const override { return new StopOnRequest(*this); }
    CbcAction event(CbcEvent) override {
        if (*stopped_) return stop;
        const auto& callback = run_.callback;
        if (callback.function != nullptr && callback.function(run_.handle, kLocationMip, callback.user_data) != 0) {
            *stopped_ = true;
            return stop;
        }
        return noAction;
    }
    bool stopped() const { return *stopped_; }

private:
    const MipVerdictRun& run_;
    std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);  // shared with clones
};

// CLP's confirmed verdict on the relaxation of the search's model, with the
// columns named fixed at zero: 0 optimal, 1 infeasible, 2 unbounded, or 3 and
// 4 when unsettled (a limit, or methods that disagree).
int relaxation_verdict(const OsiClpSolverInterface& solver, const std::vector<int>& fixed_at_zero, double seconds) {
    ClpSimplex lp(*solver.getModelPtr());
    lp.setLogLevel(0);
    for (int j : fixed_at_zero) lp.setColumnLower(j, 0.0), lp.setColumnUpper(j, 0.0);
    if (seconds > 0.0) lp.setMaximumSeconds(seconds);
    initial_solve(lp);
    confirm_clp_verdict(lp, false);
    return lp.status();
}

enum class PointSearch { Found, None, Unknown, Stopped };

// A point of the search's model meeting its rows, bounds, integrality and
// sets, found by a search with no objective.
PointSearch find_integer_point(const ModelStore& s, const OsiClpSolverInterface& solver,
                               const std::vector<BranchingSet>& branching_sets, const MipVerdictRun& run,
                               std::vector<double>& point) {
    OsiClpSolverInterface feasibility(solver);
    feasibility.setSolveOptions(initial_solve_options());  // Ctrl-C stays the host's
    const int n = feasibility.getNumCols();
    for (int j = 0; j < n; ++j) feasibility.setObjCoeff(j, 0.0);
    CbcModel cbc(feasibility);
    cbc.messageHandler()->setLogLevel(0);
    cbc.solver()->messageHandler()->setLogLevel(0);
    StopOnRequest stop(run);
    cbc.passInEventHandler(&stop);
    add_branching_objects(s, branching_sets, cbc);
    cbc.setUseElapsedTime(true);
    if (run.seconds > 0.0) cbc.setMaximumSeconds(run.seconds);
    if (run.most_nodes > 0) cbc.setMaximumNodes(run.most_nodes);
    if (run.integer_tolerance > 0.0) cbc.setIntegerTolerance(run.integer_tolerance);
    cbc.initialSolve();
    keep_resolves_uncrunched(cbc);
    cbc.branchAndBound();
    if (stop.stopped()) return PointSearch::Stopped;
    if (cbc.bestSolution() != nullptr && cbc.getNumCols() == n) {
        point.assign(cbc.bestSolution(), cbc.bestSolution() + n);
        for (int j = 0; j < n; ++j)
            if (solver.isInteger(j)) point[j] = std::round(point[j]);
        return point_breaks_model(solver, s, point.data()) ? PointSearch::Unknown : PointSearch::Found;
    }
    return cbc.status() == 0 && cbc.isProvenInfeasible() ? PointSearch::None : PointSearch::Unknown;
}

// Whether the relaxation of the piece of the model that the point lies in is
// unbounded: the members of the branching sets that the point has at zero
// are fixed there, so every point of the piece meets the sets.
bool piece_unbounded(const OsiClpSolverInterface& solver, const std::vector<BranchingSet>& branching_sets,
                     const std::vector<double>& point, double seconds) {
    std::vector<int> fixed;
    for (const auto& set : branching_sets)
        for (int j : set.columns)
            if (std::fabs(point[j]) <= 1e-9) fixed.push_back(j);
    return relaxation_verdict(solver, fixed, seconds) == 2;
}

// The solver's model with each row's largest coefficient of unit size (a
// power of 2 per row: the same points), so that the simplex's absolute
// tolerances and the point check's floor of 1 are small beside every row
// (rows of 2e-7 were met by whole points a whole step off them).
void rows_at_unit_size(OsiClpSolverInterface& solver) {
    const int n = solver.getNumCols(), m = solver.getNumRows();
    CoinPackedMatrix matrix(*solver.getMatrixByCol());
    std::vector<double> largest(m, 0.0);
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex k = matrix.getVectorFirst(j); k < matrix.getVectorLast(j); ++k)
            largest[matrix.getIndices()[k]] = std::max(largest[matrix.getIndices()[k]], std::fabs(matrix.getElements()[k]));
    std::vector<double> factor(m, 1.0), lower(solver.getRowLower(), solver.getRowLower() + m),
        upper(solver.getRowUpper(), solver.getRowUpper() + m);
    for (int i = 0; i < m; ++i) {
        if (largest[i] > 0.0 && std::isfinite(largest[i])) factor[i] = std::ldexp(1.0, -std::ilogb(largest[i]));
        if (lower[i] > -COIN_DBL_MAX) lower[i] *= factor[i];
        if (upper[i] < COIN_DBL_MAX) upper[i] *= factor[i];
    }
    double* elements = matrix.getMutableElements();
    for (int j = 0; j < n; ++j)
        for (CoinBigIndex k = matrix.getVectorFirst(j); k < matrix.getVectorLast(j); ++k)
            elements[k] *= factor[matrix.getIndices()[k]];
    std::vector<bool> integer(n);
    for (int j = 0; j < n; ++j) integer[j] = solver.isInteger(j);
    const double sense = solver.getObjSense();
    // (copies: the load frees the solver's own arrays)
    const std::vector<double> column_lower(solver.getColLower(), solver.getColLower() + n),
        column_upper(solver.getColUpper(), solver.getColUpper() + n),
        objective(solver.getObjCoefficients(), solver.getObjCoefficients() + n);
    solver.loadProblem(matrix, column_lower.data(), column_upper.data(), objective.data(), lower.data(), upper.data());
    solver.setObjSense(sense);
    for (int j = 0; j < n; ++j)
        if (integer[j]) solver.setInteger(j);
}

// See linear_rows_admit_no_point.
bool linear_rows_infeasible(const ModelStore& s, const MipVerdictRun& run) {
    // Only instruction code tells the linear rows apart (a quadratic load's
    // rows hold their linear parts in the matrix too).
    if (s.instructions == nullptr) return false;
    OsiClpSolverInterface solver;
    BinaryExtension extension;
    if (load_mip_solver(s, solver, extension) != KSERR_NONE) return false;
    const InstructionModel& im = *s.instructions;
    for (int i = 0; i < s.rows(); ++i)
        if (im.kind(i) != RowAnalysis::Linear) solver.setRowBounds(i, -COIN_DBL_MAX, COIN_DBL_MAX);
    rows_at_unit_size(solver);
    for (int j = 0; j < solver.getNumCols(); ++j) solver.setObjCoeff(j, 0.0);
    const int relaxation = relaxation_verdict(solver, {}, run.seconds);
    if (relaxation == 1) return true;
    bool discrete = false;
    for (int j = 0; j < solver.getNumCols() && !discrete; ++j) discrete = solver.isInteger(j);
    if (relaxation != 0 || (!discrete && extension.branching.empty())) return false;
    std::vector<double> point;
    return find_integer_point(s, solver, extension.branching, run, point) == PointSearch::None;
}

}  // namespace

bool linear_rows_admit_no_point(Model& m, pKSmodel handle, const ModelStore& s) {
    MipVerdictRun run;
    run.handle = handle;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        run.callback = m.callback;
    }
    run.most_nodes = 5000;
    return guarded([&] { return linear_rows_infeasible(s, run) ? 1 : 0; }, 0) == 1;
}

MipVerdict confirm_mip_verdict(const ModelStore& s, const OsiClpSolverInterface& solver,
                               const std::vector<BranchingSet>& branching_sets, int verdict, const double* incumbent,
                               const MipVerdictRun& run) {
    MipVerdict result;
    const int relaxation = relaxation_verdict(solver, {}, run.seconds);
    if (relaxation == 1) return result.status = KS_STATUS_INFEASIBLE, result;
    if (relaxation == 0 && verdict == KS_STATUS_INFEASIBLE) return result.status = verdict, result;
    std::vector<double> point;
    if (incumbent != nullptr) {
        point.assign(incumbent, incumbent + solver.getNumCols());
    } else {
        switch (find_integer_point(s, solver, branching_sets, run, point)) {
            case PointSearch::None: return result.status = KS_STATUS_INFEASIBLE, result;
            case PointSearch::Stopped: result.stopped = true; return result.status = KS_STATUS_UNKNOWN, result;
            case PointSearch::Unknown:
                return result.status = relaxation == 2 ? KS_STATUS_INFORUNB : KS_STATUS_UNKNOWN, result;
            case PointSearch::Found: break;
        }
    }
    if (relaxation == 2 && (branching_sets.empty() || piece_unbounded(solver, branching_sets, point, run.seconds)))
        return result.status = KS_STATUS_UNBOUNDED, result;
    // Feasible, and not known to be unbounded: the point is a solution, with
    // no claim of optimality.
    result.status = KS_STATUS_FEASIBLE;
    if (incumbent == nullptr) result.point = std::move(point);
    return result;
}

}  // namespace korva
