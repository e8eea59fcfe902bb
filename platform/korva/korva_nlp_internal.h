// What the nonlinear solver's files share: the model evaluated at a point,
// the time a solve may take, the model as the solvers on Ipopt see it, and
// what each file offers the others. The files: korva_nlp_solve.cpp (the
// continuous solve's route and the evaluations), korva_convexity.cpp,
// korva_qp_clp.cpp (convex QPs on CLP), korva_nlp_ipopt.cpp (NLPs on Ipopt
// and their checks), korva_rays.cpp (the rays that prove a model unbounded)
// and korva_minlp.cpp (the integer nonlinear search).
// Not part of the public interface (korva.h).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "korva_instruction.h"
#include "korva_nlp_support.h"

class CoinPackedMatrix;

namespace Ipopt {
class Journalist;
}

namespace korva {

constexpr double kIpoptInfinity = 2e19;  // Ipopt takes 1e19 and beyond as no bound
// A row's side without a bound: beyond any value a row takes (one that holds
// a constant of 1E20 is that far from 0), since Bonmin hands the rows'
// bounds to its tree search as numbers, which then finds every point
// breaking a row bounded at kIpoptInfinity and never ends.
constexpr double kNoRowBound = 1e300;

// The value of the objective (with its constant) at x, and the activity of
// each row (its value less the row's constant, comparable with the row bounds).
int evaluate_model(const ModelStore& s, const EvalContext& context, const std::vector<double>& x, double& objective,
                   std::vector<double>& activity);

// The seconds a solve may take: its time limit, cut to what is left before
// the store's deadline (never quite 0, so that the solver stops at once).
double seconds_allowed(double limit, const ModelStore& s);

// The store's deadline has passed.
bool past_deadline(const ModelStore& s);

// An integer search's end as the store's deadline, for as long as the
// object lives, so that every solve the search runs on the store (its
// completions, its walk over neighbours) gets only what is left of the
// search's time; a deadline set by the caller stays.
class SearchDeadlineOnStore {
public:
    SearchDeadlineOnStore(ModelStore& s, std::optional<std::chrono::steady_clock::time_point> deadline);
    ~SearchDeadlineOnStore();
    SearchDeadlineOnStore(const SearchDeadlineOnStore&) = delete;
    SearchDeadlineOnStore& operator=(const SearchDeadlineOnStore&) = delete;

private:
    ModelStore& s_;
    bool set_ = false;
};

// The most by which x breaks a row or a column bound, in absolute terms
// (relative_violation measures it against their magnitudes).
double violation_of(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& activity);

// ---- Convexity (korva_convexity.cpp)

// The curvature of the minimised objective (a maximised one negated) on the
// columns its quadratic terms touch, from the eigenvalues of Q.
enum class Curvature { PositiveDefinite, PositiveSemidefinite, Indefinite, Unknown };
Curvature curvature_of(const RowAnalysis& objective, int sense, std::vector<int>& support);

// 0 when a model is convex: the minimised objective linear or a positive
// semidefinite quadratic, 'L' rows convex, 'G' rows concave, 'E' rows linear;
// else KSERR_NOT_CONVEX. A general nonlinear row counts when the model
// declares it so (its constraint property); a general nonlinear objective or
// an undeclared nonlinear row is not analysed (2029).
int convexity_code(const ModelStore& s);

// A convex model: every local optimum is global.
bool is_convex(const ModelStore& s);

// ---- Convex QP on CLP (korva_qp_clp.cpp)

// CLP's barrier is given a convex objective only when the problem cannot be
// unbounded: Q positive definite on its columns, or positive semidefinite
// with those columns bounded; every other column bounded on both sides, or
// no direction the rows and bounds allow without end lowering the objective.
bool clp_qp_is_safe(const ModelStore& s);

// The objective CLP's barrier minimises: costs (a maximised objective
// negated) and the quadratic terms times `factor`. Written through a
// defining row (MIN = F; F = x'Qx + c'x;), the row's terms stand for F:
// `row` is left free, `column` (F) held at 0 and set from the row after the
// solve, and the row's price is `dual` (F's cost over its coefficient).
struct QpObjective {
    std::vector<double> cost;
    const std::map<std::pair<int, int>, double>* quadratic = nullptr;
    double factor = 1.0;
    int row = -1, column = -1;
    double dual = 0.0;

    static QpObjective of(const ModelStore& s);
    // A linear objective of one free column whose quadratic defining row is
    // the model's only nonlinear row; none otherwise.
    static std::optional<QpObjective> through_definition(const ModelStore& s);

    // Quadratic rows left out of the solve (free there): its answer stands
    // only where it meets each of them, and is then the whole model's (an
    // optimum of fewer rows that meets the rest). A row that never binds
    // changes nothing: the barrier and its exact polish solve the model as
    // if it were not there.
    std::vector<int> left_out;
    // A quadratic objective over linear rows and quadratic rows, those
    // left out; none where some row is otherwise nonlinear or none is
    // quadratic.
    static std::optional<QpObjective> without_quadratic_rows(const ModelStore& s);
};
bool clp_qp_is_safe(const ModelStore& s, const QpObjective& objective);

// The matrix Q of CLP's 1/2 x'Qx (the lower triangle by columns) from the
// coefficients of x_i * x_j (i <= j) of n columns, times `factor`. Every
// entry is kept: CoinPackedMatrix's triplet constructor drops those below
// 1e-12, and a risk written in dollars squared (1e-14 * X * Y) lost them all.
void quadratic_objective_matrix(const std::map<std::pair<int, int>, double>& terms, int n, double factor,
                                CoinPackedMatrix& q);

// Solves on CLP's barrier, its answer in s.solution; KSERR_NOT_CONVEX when
// the barrier gave no answer that stands, and Ipopt is to solve instead.
int solve_qp_on_clp(Model& m, pKSmodel handle, ModelStore& s, int* status);
int solve_qp_on_clp(Model& m, pKSmodel handle, ModelStore& s, int* status, const QpObjective& objective);

// ---- NLP on Ipopt (korva_nlp_ipopt.cpp)

// The model as the nonlinear solvers see it: columns with bounds, rows
// evaluated whole (constant included) and compared with 0, the objective
// minimised (a maximised one negated), exact gradients from the reverse sweep.
class ModelFunctions {
public:
    ModelFunctions(Model& m, pKSmodel handle, const ModelStore& s)
        : store_(s), im_(s.instructions->with_tapes()), context_(context_of(m, handle)) {
        hessian_structure();
    }

    // The Hessian of the Lagrangian is computed exactly (forward-over-reverse)
    // unless it would be too large; then Ipopt approximates it.
    bool exact_hessian() const { return exact_hessian_; }
    int hessian_nonzeros() const { return exact_hessian_ ? static_cast<int>(hessian_entries_.size()) : 0; }

    bool hessian(const double* x, double objective_factor, const double* lambda, int* row_of, int* column_of,
                 double* values) const {
        if (values == nullptr) {
            for (const auto& [pair, at] : hessian_entries_) row_of[at] = pair.first, column_of[at] = pair.second;
            return true;
        }
        std::fill(values, values + hessian_entries_.size(), 0.0);
        if (!add_hessian(-1, x, objective_factor * store_.sense, values)) return failed(ModelStore::kObjectiveRow);
        for (int i = 0; i < rows(); ++i)
            if (lambda[i] != 0.0 && !add_hessian(i, x, lambda[i], values))
                return failed(i);
        return true;
    }

    int columns() const { return store_.columns(); }
    int rows() const { return store_.rows(); }
    int jacobian_nonzeros() const {
        int count = 0;
        for (int i = 0; i < rows(); ++i) count += static_cast<int>(im_.tape(i).columns.size());
        return count;
    }
    void bounds(double* xl, double* xu, double* gl, double* gu) const {
        auto bound = [](double v) { return is_infinite(v) ? (v > 0 ? kIpoptInfinity : -kIpoptInfinity) : v; };
        for (int j = 0; j < columns(); ++j) xl[j] = bound(store_.column_lower[j]), xu[j] = bound(store_.column_upper[j]);
        // A side whose right-hand side lies past what the store holds
        // (1e30 and beyond) has no bound: the row is not held to its huge
        // constant there, which would leave a model without an optimum one
        // with a row of that slack.
        for (int i = 0; i < rows(); ++i) {
            const char t = im_.row_types[i];
            gl[i] = t == 'L' || is_infinite(store_.row_lower[i]) ? -kNoRowBound : 0.0;
            gu[i] = t == 'G' || is_infinite(store_.row_upper[i]) ? kNoRowBound : 0.0;
        }
    }
    // Factors that bring each row to the size of its right-hand side and
    // the objective's gradient to at most 100, at the point x: the rows of a
    // badly scaled model in units where its solver's tolerances mean what
    // they say. With column_factors, each column is measured in units of its
    // magnitude at x too (factor 1 / max(1, |x_j|)), and the gradients the
    // objective and rows are judged by are those in these units: a column
    // far out (X = 2E9 in @LOG( 1 + X) - X / 1E12) has a gradient of 1E-9 that
    // moves the objective by 1 along its own size.
    void scaling_at(const double* x, double& objective_factor, double* row_factors,
                    double* column_factors = nullptr) const {
        std::vector<double> size(static_cast<size_t>(columns()), 1.0);
        if (column_factors != nullptr)
            for (int j = 0; j < columns(); ++j) {
                size[j] = std::isfinite(x[j]) ? std::max(1.0, std::fabs(x[j])) : 1.0;
                column_factors[j] = 1.0 / size[j];
            }
        auto largest_of = [&size](const Expression& e, const std::vector<double>& g) {
            double largest = 0.0;
            for (size_t k = 0; k < g.size(); ++k) largest = std::max(largest, std::fabs(g[k]) * size[e.columns[k]]);
            return largest;
        };
        objective_factor = 1.0;
        std::vector<double> g;
        double v = 0.0;
        if (im_.tape(-1).gradient(x, v, g, &context_) == KSERR_NONE) {
            const double largest = largest_of(im_.tape(-1), g);
            if (std::isfinite(largest) && largest > 100.0) objective_factor = 100.0 / largest;
            // In the columns' own units an objective of thousandths is
            // brought up too, or the solver's absolute tolerance on its
            // gradient ends the run short of the optimum.
            if (column_factors != nullptr && std::isfinite(largest) && largest < 1.0)
                objective_factor = 1.0 / std::max(largest, 1e-8);
        }
        for (int i = 0; i < rows(); ++i) {
            double constant = std::fabs(im_.constant(i));
            if (!std::isfinite(constant) || is_infinite(constant)) constant = 1.0;
            row_factors[i] = 1.0 / std::max(1.0, constant);
            if (im_.tape(i).gradient(x, v, g, &context_) != KSERR_NONE) continue;
            const double largest = largest_of(im_.tape(i), g);
            if (std::isfinite(largest) && largest * row_factors[i] > 100.0) row_factors[i] = 100.0 / largest;
        }
    }
    // The start point given, else 0, moved inside the column bounds.
    // scaling_at at the start point; n: the solver's columns (x of that size).
    void scaling_at_start(int n, double& objective_factor, double* row_factors,
                          double* column_factors = nullptr) const {
        std::vector<double> x(static_cast<size_t>(n), 0.0);
        start(x.data());
        scaling_at(x.data(), objective_factor, row_factors, column_factors);
    }
    void start(double* x) const {
        for (int j = 0; j < columns(); ++j) x[j] = start_value(store_, j);
    }
    bool objective(const double* x, double& value) const {
        double v = 0.0;
        if (im_.tape(-1).evaluate(x, v, &context_) != KSERR_NONE) return failed(ModelStore::kObjectiveRow);
        value = store_.sense * v;
        return true;
    }
    bool objective_gradient(const double* x, double* grad) const {
        double v = 0.0;
        std::vector<double> g;
        const Expression& e = im_.tape(-1);
        if (e.gradient(x, v, g, &context_) != KSERR_NONE) return failed(ModelStore::kObjectiveRow);
        std::fill(grad, grad + columns(), 0.0);
        for (size_t k = 0; k < g.size(); ++k) grad[e.columns[k]] = store_.sense * g[k];
        return true;
    }
    bool constraints(const double* x, double* g) const {
        for (int i = 0; i < rows(); ++i)
            if (im_.tape(i).evaluate(x, g[i], &context_) != KSERR_NONE) return failed(i);
        return true;
    }
    bool jacobian(const double* x, int* row_of, int* column_of, double* values) const {
        int at = 0;
        std::vector<double> g;
        for (int i = 0; i < rows(); ++i) {
            const Expression& row = im_.tape(i);
            if (values == nullptr) {
                for (int c : row.columns) row_of[at] = i, column_of[at] = c, ++at;
                continue;
            }
            double v = 0.0;
            if (row.gradient(x, v, g, &context_) != KSERR_NONE) return failed(i);
            for (double d : g) values[at++] = d;
        }
        return true;
    }
    const EvalContext& context() const { return context_; }
    // The first row (kObjectiveRow: the objective) whose evaluation failed.
    int failed_row() const { return failed_row_; }
    // How many evaluations have failed so far.
    long failed_evaluations() const { return failures_; }

private:
    bool failed(int row) const {
        if (failed_row_ == ModelStore::kNoErrorRow) failed_row_ = row;
        ++failures_;
        return false;
    }

    static constexpr size_t kMostHessianEntries = 2000000;
    static constexpr size_t kMostColumnsPerRow = 400;

    // Lower-triangle entries (row >= column) of every row's and the objective's curvature.
    void hessian_structure() {
        auto add = [this](int a, int b) {
            const std::pair<int, int> key{std::max(a, b), std::min(a, b)};
            if (hessian_entries_.count(key) == 0) {
                const int at = static_cast<int>(hessian_entries_.size());
                hessian_entries_[key] = at;
            }
        };
        auto add_row = [&](int row) {
            const RowAnalysis& r = im_.parts(row);
            if (r.kind == RowAnalysis::Quadratic) {
                for (const auto& [pair, c] : r.quadratic) add(pair.first, pair.second);
            } else if (r.kind == RowAnalysis::Nonlinear) {
                if (r.nonlinear_columns.size() > kMostColumnsPerRow) exact_hessian_ = false;
                for (size_t a = 0; exact_hessian_ && a < r.nonlinear_columns.size(); ++a)
                    for (size_t b = 0; b <= a; ++b) add(r.nonlinear_columns[a], r.nonlinear_columns[b]);
            }
            if (hessian_entries_.size() > kMostHessianEntries) exact_hessian_ = false;
        };
        add_row(-1);
        for (int i = 0; exact_hessian_ && i < rows(); ++i) add_row(i);
        if (!exact_hessian_) hessian_entries_.clear();
    }

    // Adds factor times the row's Hessian (lower triangle) to values.
    bool add_hessian(int row, const double* x, double factor, double* values) const {
        const RowAnalysis& r = im_.parts(row);
        if (factor == 0.0 || r.kind == RowAnalysis::Linear) return true;
        if (r.kind == RowAnalysis::Quadratic) {
            for (const auto& [pair, c] : r.quadratic)
                values[hessian_entries_.at({pair.second, pair.first})] += factor * (pair.first == pair.second ? 2 * c : c);
            return true;
        }
        std::vector<double> h;
        if (im_.tape(row).hessian(x, r.nonlinear_columns, h, &context_) != KSERR_NONE) return false;
        const auto& over = r.nonlinear_columns;
        for (size_t a = 0; a < over.size(); ++a)
            for (size_t b = 0; b <= a; ++b)
                values[hessian_entries_.at({over[a], over[b]})] += factor * h[a * over.size() + b];
        return true;
    }

    const ModelStore& store_;
    const InstructionModel& im_;
    EvalContext context_;
    bool exact_hessian_ = true;
    std::map<std::pair<int, int>, int> hessian_entries_;
    mutable int failed_row_ = ModelStore::kNoErrorRow;
    mutable long failures_ = 0;
};

// A local solve whose every step meets points where the model is undefined
// is held at the edge of the model's domain: its steps shrink to nothing
// while the iteration limit lets it go on for thousands of iterations
// (seconds each run of a multistart, each node of an integer search, minutes
// on a busy machine). Told the failed evaluations so far at each iteration,
// the watch says when such a run has gone on long enough to end it.
class UndefinedStepWatch {
public:
    bool held_at_domain_edge(long failures) {
        undefined_steps_ = failures > failures_seen_ ? undefined_steps_ + 1 : 0;
        failures_seen_ = failures;
        return undefined_steps_ >= kMostUndefinedSteps;
    }

private:
    static constexpr int kMostUndefinedSteps = 100;
    // Consecutive iterations whose step met an undefined point, and the
    // failed evaluations counted up to the last iteration.
    int undefined_steps_ = 0;
    long failures_seen_ = 0;
};

// Iterates of a local solve that run away: each time their largest
// magnitude passes a new level (kFirstLevel times the start's size, then
// kLevelStep times the level before), the direction they travelled since
// the level before is worth a test (follow_ray). Without the test a
// run toward an unbounded objective goes on to its iteration limit and ends
// with a huge objective called feasible.
class DivergenceWatch {
public:
    // came_from: where the iterates of a run before, which ended at this
    // start, last passed a level (empty if they never did).
    DivergenceWatch(const std::vector<double>& start, const std::vector<double>& came_from)
        : from_(came_from.size() == start.size() ? came_from : start), passed_(came_from.size() == start.size()) {
        double size = 1.0;
        for (double v : start) size = std::max(size, std::fabs(v));
        level_ = kFirstLevel * size;
    }
    // True when x (of the start's length) has passed the next level;
    // travelled is then x less the iterate at the level before.
    bool passed_level(const double* x, std::vector<double>& travelled) {
        double largest = 0.0;
        for (size_t j = 0; j < from_.size(); ++j) largest = std::max(largest, std::fabs(x[j]));
        if (!(largest >= level_) || !std::isfinite(largest)) return false;
        travelled_since_level(x, travelled);
        before_ = from_;
        from_.assign(x, x + from_.size());
        while (level_ <= largest) level_ *= kLevelStep;
        return passed_ = true;
    }
    // Whether the iterates have passed a level.
    bool passed_any() const { return passed_; }
    // Where the iterates were when they last passed a level before reaching
    // x (the start before any; the level before when x is that iterate).
    const std::vector<double>& origin_of(const double* x) const {
        return std::equal(from_.begin(), from_.end(), x) && !before_.empty() ? before_ : from_;
    }
    // x less origin_of( x).
    void travelled_since_level(const double* x, std::vector<double>& travelled) const {
        const std::vector<double>& origin = origin_of(x);
        travelled.resize(origin.size());
        for (size_t j = 0; j < origin.size(); ++j) travelled[j] = x[j] - origin[j];
    }

private:
    static constexpr double kFirstLevel = 1e6;
    static constexpr double kLevelStep = 100.0;
    std::vector<double> from_;    // the iterate at the last level passed (the start before any)
    std::vector<double> before_;  // the one at the level before that (empty before the first)
    double level_ = 0.0;
    bool passed_ = false;
};

// With a log open (print level above 0), Ipopt's summary of each iteration
// and of the run goes to it.
void log_to_model(Ipopt::Journalist& journalist, Model& m);

// Solves on Ipopt, its answer in s.solution: a second run, rescaled, from a
// point the check does not confirm (or after Ipopt's own iteration limit),
// and a verdict of local infeasibility checked by a run without the objective.
int solve_on_ipopt(Model& m, pKSmodel handle, ModelStore& s, int* status);

// ---- Rays (korva_rays.cpp)

// Whether the model's objective improves without end along a ray from any
// point that meets the model: a direction that keeps every bound and every
// row (the rows' linear parts change along it in the allowed sense, their
// nonlinear parts not at all: its columns stay put) and improves the
// objective's linear part, while the rest of the objective is bounded over
// the columns' whole ranges (0.01 * @COS( Y)) or stays put too. Integer
// columns move by whole numbers along it. An LP over the direction (each
// component within [-1, 1]) finds one. The search itself would follow such
// a ray for as long as its limits let it, from node to node, and end with
// a point it could not call anything but local.
bool has_improving_ray(const ModelStore& s);

// What the points along a ray from a point meeting the model show.
enum class AlongRay {
    Nothing,    // a point breaks the model, or the objective gets worse
    Improves,   // the points within the base's size of it met, each better than the one before
    Unbounded,  // every point met, none worse, and the objective improved past any bound
};

// Follows the direction closest to `travelled` (the way a run's iterates
// went) that keeps the linear rows and the column bounds, taken exactly (in
// whole ratios, else on a fine grid) and with integer columns moving by
// whole steps, from base (which must meet the model): the points
// base + t * d for t doubling from small steps until they lie 1e20 times
// the base's size beyond it, each checked in the model's own numbers (rows
// and bounds as the check of an answer weighs them, but for rounding alone
// in the rows' terms; integer columns whole; the nonlinear rows evaluated).
// Unbounded: the objective is never worse from one point to the next and
// in all improves on its value at the base by a millionfold its size at
// least (points past where the objective can be evaluated, an @EXP beyond
// the largest number, end the test there). The objective of @LOG( X) - X
// gets worse along X; that of @LOG( X) only improves (no optimum lies at
// the base, but the model is not proven unbounded either).
AlongRay follow_ray(const ModelStore& s, const EvalContext& context, const std::vector<double>& base,
                    const std::vector<double>& travelled);

// Whether the objective runs away without end, in the sense that improves
// it, along base + t * d, by the known growth of its terms: a logarithm,
// root, power or exponential of an argument that grows without end does
// too, bounded terms (@SIN, @EXP of a falling argument) stay bounded, and
// in a sum of terms running opposite ways the one known to grow faster
// decides (@LOG( X) - X falls; @LOG( X) - @LOG( 2 * X) is not decided). A
// proof, not a sampling: from some t on every point is better than any
// given value. The direction must keep every column bound and leave the
// nonlinear rows' columns put; the linear rows are the caller's to keep.
bool grows_without_end(const ModelStore& s, const EvalContext& context, const std::vector<double>& base,
                       const std::vector<double>& d);

// A direction that keeps every linear row and bound along which the
// objective grows without end from base (grows_without_end): each column of
// the objective's nonlinear terms (a few at most) that no nonlinear row
// holds, moved one way with the others held, the rest of the columns chosen
// by an LP to keep the rows and improve the objective's linear part.
bool growing_ray(const ModelStore& s, const EvalContext& context, const std::vector<double>& base,
                 std::vector<double>& ray);

// ---- NLP on Ipopt (korva_nlp_ipopt.cpp), along rays

// A model with an improving ray (has_improving_ray, or growing_ray from the
// start point and again from the point found) is unbounded once a point meets it: such a
// point is looked for without the objective, which would lead the solver
// along the ray until its iteration limit ends it with a huge objective
// called feasible. True when the solve ends here (unbounded, or stopped by
// the caller or the time limit); without a point the model is solved as
// any other (rc is left alone).
bool solved_along_ray(Model& m, pKSmodel handle, ModelStore& s, int& rc);

// The continuous columns solved again with the integer ones fixed at x's
// values, by the continuous path (its rescaled re-solve and point check
// included): x becomes the best point found for that assignment, with its
// objective and row activities. False when it found none that meets the
// model; `ended` when the solve was stopped or ran out of time;
// `rescaled_answer`: the answer was the solve's rescaled run's. The store's
// solution is left as it was.
bool complete_continuous(Model& m, pKSmodel handle, ModelStore& s, std::vector<double>& x, double& objective,
                         std::vector<double>& activity, bool& ended, int& st, bool* rescaled_answer = nullptr);

}  // namespace korva
