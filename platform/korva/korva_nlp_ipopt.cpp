// NLPs on Ipopt: the model handed to it (exact derivatives from the
// instruction code), its runs and the check of each answer in the model's
// own numbers, a second run rescaled where the first is not confirmed, a
// verdict of local infeasibility checked by a search without the objective,
// and the solve of a model along an improving ray or whose iterates run
// away along one (the rays themselves: korva_rays.cpp).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <coin/ClpSimplex.hpp>
#include <coin/IpIpoptApplication.hpp>
#include <coin/IpSolveStatistics.hpp>
#include <coin/IpTNLP.hpp>

#include "korva_instruction.h"
#include "korva_nlp_internal.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_point_check.h"
#include "korva_threads.h"
#include "korva_units.h"

namespace korva {
namespace {

using Ipopt::Index;
using Ipopt::Number;

// Ipopt's iteration lines, one at a time, to the model's log function (or
// its environment's): Ipopt prints a line in pieces.
class LogJournal : public Ipopt::Journal {
public:
    explicit LogJournal(Model& model) : Ipopt::Journal("korva log", Ipopt::J_ITERSUMMARY), model_(model) {}
    ~LogJournal() override { FlushBufferImpl(); }

protected:
    void PrintImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* text) override { take(text); }
    void PrintfImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* format, va_list args) override {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        take(text);
    }
    void FlushBufferImpl() override {
        if (pending_.empty()) return;
        model_.log_line(pending_ + "\n");
        pending_.clear();
    }

private:
    void take(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c != '\n') {
                pending_ += *c;
                continue;
            }
            model_.log_line(pending_ + "\n");
            pending_.clear();
        }
    }
    Model& model_;
    std::string pending_;
};

}  // namespace

void log_to_model(Ipopt::Journalist& journalist, Model& m) {
    if (log_print_level(m) <= 0) return;
    journalist.AddJournal(new LogJournal(m));
}

namespace {

// The units Ipopt is given: rows below 2^-6 in size brought up to unit
// size (rows in thousandths ended 5e-6 past the optimum their twin in ones
// reaches), and none brought down, so that a row of large slopes keeps
// Ipopt's absolute hair (1E10 * ( X - Y) = 0 met to 1e-8, not to 1e-8 of
// 1E10). The check judges each row by its full unit (nlp_units).
// The one exception: a nonlinear row whose side lies beyond twice the kept
// span is brought down until that side lies at the span's edge (no further
// than its own size). Ipopt scales a row by its slopes at the start, where
// X1 ^ 2 + X2 ^ 2 <= 8.1E12 has none, and the side's rounding alone passed
// its absolute tolerance on rows (the first run spent its 3,000 iterations
// there); brought to unit size, the row was met only to Ipopt's hair of
// 1e-8 of its side, 4E4. A side that its row's own constants cancel is no
// side of the terms (( X - 3) ^ 2 + ( Y - 1E7) ^ 2 <= 1E-6 brought down by
// 1E14 was met to 170).
Units ipopt_units(Units u, const ModelStore& s) {
    const InstructionModel& im = s.instructions->with_tapes();
    for (int i = 0; i < static_cast<int>(u.row.size()); ++i) {
        double& r = u.row[i];
        if (r > std::exp2(kNlpSmallExponent)) continue;
        double side = 0.0;
        if (i < s.rows() && im.kind(i) != RowAnalysis::Linear)
            for (double b : {s.row_lower[i], s.row_upper[i]})
                if (!is_infinite(b)) side = std::max(side, side_size(im, i, b));
        const double down = unit_size_factor(side * std::exp2(-kNlpUnitsKeptWithin), kNlpUnitsKeptWithin);
        r = r < 1.0 && down < 1.0 ? std::max(r, down) : 1.0;
    }
    return u;
}

class InstructionNlp : public Ipopt::TNLP {
public:
    // Rescaled: the rows and the objective scaled at the start point (ModelFunctions::scaling_at).
    // Without the objective (`feasibility_only`) every point meeting the rows and bounds is a solution.
    // came_from: where the iterates of a run before this one, from whose
    // answer this one starts, last passed a level of divergence (or empty).
    // held: columns held at a value for the whole run.
    // Ipopt sees the model in ipopt_units: every value it is given or gives
    // back passes through them; the answer is the model's.
    InstructionNlp(Model& m, pKSmodel handle, ModelStore& s, bool rescaled = false, bool feasibility_only = false,
                   const std::vector<double>& came_from = {}, const std::vector<std::pair<int, double>>& held = {})
        : f_(m, handle, s), store_(s), handle_(handle), own_units_(nlp_units(s, f_.context())),
          units_(ipopt_units(own_units_, s)), rescaled_(rescaled), feasibility_only_(feasibility_only), held_(held),
          iterate_(start_point()), divergence_(iterate_, came_from) {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback_ = m.callback;
        jacobian_rows_.resize(f_.jacobian_nonzeros());
        jacobian_columns_.resize(f_.jacobian_nonzeros());
        f_.jacobian(nullptr, jacobian_rows_.data(), jacobian_columns_.data(), nullptr);
        hessian_rows_.resize(f_.hessian_nonzeros());
        hessian_columns_.resize(f_.hessian_nonzeros());
        f_.hessian(nullptr, 0.0, nullptr, hessian_rows_.data(), hessian_columns_.data(), nullptr);
    }

    bool get_scaling_parameters(Number& objective_factor, bool& use_x_scaling, Index n, Number* x_scaling,
                                bool& use_g_scaling, Index, Number* g_scaling) override {
        use_x_scaling = rescaled_;
        use_g_scaling = rescaled_;
        objective_factor = 1.0;
        if (!rescaled_) return true;
        // Taken in the model's units, so that the run sees the model as
        // rescaled whatever units Ipopt solves it in.
        f_.scaling_at_start(n, objective_factor, g_scaling, x_scaling);
        objective_factor /= units_.objective;
        for (Index j = 0; j < n; ++j) x_scaling[j] *= units_.column[j];
        for (int i = 0; i < f_.rows(); ++i) g_scaling[i] /= units_.row[i];
        return true;
    }

    bool get_nlp_info(Index& n, Index& m, Index& nnz_jac, Index& nnz_h, IndexStyleEnum& style) override {
        n = f_.columns();
        m = f_.rows();
        nnz_jac = f_.jacobian_nonzeros();
        nnz_h = f_.hessian_nonzeros();
        style = C_STYLE;
        return true;
    }
    bool eval_h(Index, const Number* x, bool, Number objective_factor, Index, const Number* lambda, bool, Index,
                Index* rows, Index* cols, Number* values) override {
        if (values == nullptr) return f_.hessian(nullptr, 0.0, nullptr, rows, cols, nullptr);
        std::vector<double> multipliers(lambda, lambda + f_.rows());
        for (int i = 0; i < f_.rows(); ++i) multipliers[i] *= units_.row[i];
        if (!f_.hessian(in_model_units(x), feasibility_only_ ? 0.0 : objective_factor * units_.objective,
                        multipliers.data(), rows, cols, values))
            return false;
        for (size_t k = 0; k < hessian_rows_.size(); ++k)
            values[k] *= units_.column[hessian_rows_[k]] * units_.column[hessian_columns_[k]];
        return true;
    }
    bool exact_hessian() const { return f_.exact_hessian(); }
    bool get_bounds_info(Index, Number* xl, Number* xu, Index, Number* gl, Number* gu) override {
        f_.bounds(xl, xu, gl, gu);
        if (feasibility_only_) hold_columns_outside_rows(xl, xu);
        for (const auto& [j, v] : held_) xl[j] = xu[j] = v;
        // Rows are compared with 0 (and kNoRowBound): the same in any units.
        for (int j = 0; j < f_.columns(); ++j) {
            if (std::fabs(xl[j]) < kIpoptInfinity) xl[j] /= units_.column[j];
            if (std::fabs(xu[j]) < kIpoptInfinity) xu[j] /= units_.column[j];
        }
        return true;
    }
    bool get_starting_point(Index, bool init_x, Number* x, bool, Number*, Number*, Index, bool, Number*) override {
        if (!init_x) return true;
        f_.start(x);
        primal_to_solver(units_, x, f_.columns());
        return true;
    }
    // Without the objective, nothing but the barrier of a bound moves a
    // column that no row holds: it would drift off to where the objective
    // cannot be evaluated (@EXP( X) at X = 1E5). Such columns stay at their start.
    void hold_columns_outside_rows(Number* xl, Number* xu) const {
        std::vector<bool> in_rows(f_.columns(), false);
        const InstructionModel& im = store_.instructions->with_tapes();
        for (int i = 0; i < f_.rows(); ++i)
            for (int c : im.tape(i).columns) in_rows[c] = true;
        std::vector<double> start(f_.columns(), 0.0);
        f_.start(start.data());
        for (int j = 0; j < f_.columns(); ++j)
            if (!in_rows[j]) xl[j] = xu[j] = start[j];
    }
    bool eval_f(Index, const Number* x, bool, Number& value) override {
        if (feasibility_only_) return value = 0.0, true;
        if (!f_.objective(in_model_units(x), value)) return false;
        value *= units_.objective;
        return true;
    }
    bool eval_grad_f(Index, const Number* x, bool, Number* grad) override {
        // Taken once at each iterate (Ipopt's own copy of it is scaled and
        // leaves out fixed columns).
        const double* at = in_model_units(x);
        iterate_.assign(at, at + f_.columns());
        if (feasibility_only_) return std::fill(grad, grad + f_.columns(), 0.0), true;
        if (!f_.objective_gradient(iterate_.data(), grad)) return false;
        for (int j = 0; j < f_.columns(); ++j) grad[j] *= units_.objective * units_.column[j];
        return true;
    }
    bool eval_g(Index, const Number* x, bool, Index, Number* g) override {
        if (!f_.constraints(in_model_units(x), g)) return false;
        for (int i = 0; i < f_.rows(); ++i) g[i] *= units_.row[i];
        return true;
    }
    bool eval_jac_g(Index, const Number* x, bool, Index, Index, Index* rows, Index* cols, Number* values) override {
        if (values == nullptr) return f_.jacobian(nullptr, rows, cols, nullptr);
        if (!f_.jacobian(in_model_units(x), rows, cols, values)) return false;
        for (size_t k = 0; k < jacobian_rows_.size(); ++k)
            values[k] *= units_.row[jacobian_rows_[k]] * units_.column[jacobian_columns_[k]];
        return true;
    }

    bool intermediate_callback(Ipopt::AlgorithmMode, Index iteration, Number objective, Number primal_infeasibility,
                               Number, Number, Number, Number, Number, Number, Index, const Ipopt::IpoptData*,
                               Ipopt::IpoptCalculatedQuantities*) override {
        Progress& p = store_.progress;
        p.iterations = iteration;
        p.objective = store_.sense * objective_to_model(units_, objective);
        p.infeasibility = primal_infeasibility;
        p.status = KS_STATUS_UNKNOWN;
        if (callback_.function != nullptr && callback_.function(handle_, kLocationNonlinear, callback_.user_data) != 0) {
            stopped_ = true;
            return false;
        }
        // The solver's own limit counts CPU seconds: the deadline is wall-clock.
        if (past_deadline(store_)) {
            timed_out_ = true;
            return false;
        }
        // A run held at the edge of the model's domain ends as an
        // evaluation failure of the row that failed.
        if (domain_edge_.held_at_domain_edge(f_.failed_evaluations())) {
            held_at_domain_edge_ = true;
            return false;
        }
        // Iterates that run away along a ray the model is unbounded on end
        // the run there.
        std::vector<double> travelled;
        if (!feasibility_only_ && divergence_.passed_level(iterate_.data(), travelled)) {
            if (follow_ray(store_, f_.context(), iterate_, travelled) == AlongRay::Unbounded) {
                unbounded_ = true;
                return false;
            }
            // Or that run away on the hair by which Ipopt loosens the bounds
            // and rows, meeting them so loosened: a run to be made again with
            // them kept exactly.
            if (watch_breach_ && primal_infeasibility <= kHairFeasible && gains_by_breach()) {
                ran_on_breach_ = true;
                return false;
            }
        }
        return true;
    }

    // Whether the objective's gain since the start owes most of itself to
    // the iterate's breach of its bounds and rows: X * Y * Z over X, Y, Z
    // >= 0 falls without end where Z lies a hair below 0 and X * Y grows,
    // while it is never below 0 at a point that meets them. The breach is
    // weighed by the objective's slopes (each column's distance past its
    // bounds, or the move that would meet a row it breaks).
    bool gains_by_breach() const {
        double at = 0.0;
        if (!f_.objective(iterate_.data(), at) || !std::isfinite(at) || !std::isfinite(start_objective_)) return false;
        const double gain = start_objective_ - at;  // (both minimised)
        if (!(gain > 0.0)) return false;
        std::vector<double> error = base_error(store_, f_.context(), iterate_);
        for (int j = 0; j < f_.columns(); ++j) {
            const double x = iterate_[j];
            double past = 0.0;
            if (!is_infinite(store_.column_lower[j])) past = std::max(past, store_.column_lower[j] - x);
            if (!is_infinite(store_.column_upper[j])) past = std::max(past, x - store_.column_upper[j]);
            error[j] = std::max(error[j], past);
        }
        return objective_error(store_, f_.context(), iterate_, error) > kBreachShare * gain;
    }

    // The last iterate of a run whose iterates ran away, tested once more at
    // its end (at its limits, past Ipopt's own limit of divergence, or where
    // it stopped as at an optimum); Nothing for a run that stayed near its start.
    AlongRay ray_at_end() {
        if (unbounded_) return AlongRay::Unbounded;
        if (feasibility_only_ || !divergence_.passed_any()) return AlongRay::Nothing;
        std::vector<double> travelled;
        divergence_.travelled_since_level(iterate_.data(), travelled);
        const AlongRay along = follow_ray(store_, f_.context(), iterate_, travelled);
        unbounded_ = along == AlongRay::Unbounded;
        return along;
    }
    // A run Ipopt ended as at an optimum the check does not confirm, its
    // iterates never past a level: the direction they travelled from the
    // start, tested all the same. Ipopt's tolerance is absolute, so an
    // objective in small units stops the run before its iterates pass any
    // level (1E-6 * @LOG( X * Y) at Y = 1000 where @LOG( X * Y) went on).
    bool unbounded_since_start() {
        if (feasibility_only_ || divergence_.passed_any()) return false;  // ray_at_end tested it
        std::vector<double> travelled;
        divergence_.travelled_since_level(iterate_.data(), travelled);
        unbounded_ = follow_ray(store_, f_.context(), iterate_, travelled) == AlongRay::Unbounded;
        return unbounded_;
    }
    bool unbounded() const { return unbounded_; }
    // Watch for a run on the loosened bounds (gains_by_breach); it stopped on one.
    void watch_breach() {
        watch_breach_ = true;
        if (!f_.objective(iterate_.data(), start_objective_)) start_objective_ = std::numeric_limits<double>::quiet_NaN();
    }
    bool ran_on_breach() const { return ran_on_breach_; }
    // Where the iterates last passed a level of divergence; empty if never.
    std::vector<double> came_from() const {
        return divergence_.passed_any() ? divergence_.origin_of(iterate_.data()) : std::vector<double>{};
    }
    // The iterate where the proof was found: a point meeting the model.
    const std::vector<double>& last_iterate() const { return iterate_; }

    void finalize_solution(Ipopt::SolverReturn, Index n, const Number* x, const Number*, const Number*, Index m,
                           const Number*, const Number* lambda, Number, const Ipopt::IpoptData*,
                           Ipopt::IpoptCalculatedQuantities*) override {
        x_.assign(x, x + n);
        primal_to_model(units_, x_.data(), n);
        lambda_.assign(lambda, lambda + m);
        duals_to_model(units_, lambda_.data(), m);
    }

    bool stopped() const { return stopped_; }
    bool timed_out() const { return timed_out_; }
    bool held_at_domain_edge() const { return held_at_domain_edge_; }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& lambda() const { return lambda_; }
    const EvalContext& context() const { return f_.context(); }
    // The model's units, by which its answer is checked.
    const Units& units() const { return own_units_; }
    int failed_row() const { return f_.failed_row(); }

private:
    // x of the solver in the model's units (held until the next call).
    const double* in_model_units(const Number* x) {
        in_model_units_.assign(x, x + f_.columns());
        primal_to_model(units_, in_model_units_.data(), f_.columns());
        return in_model_units_.data();
    }

    ModelFunctions f_;
    ModelStore& store_;
    pKSmodel handle_;
    Units own_units_;  // the model's units (nlp_units)
    Units units_;      // Ipopt's numbers from the model's (ipopt_units)
    std::vector<double> in_model_units_;
    std::vector<int> jacobian_rows_, jacobian_columns_, hessian_rows_, hessian_columns_;
    Registration<KS_CALLBACK> callback_;
    std::vector<double> start_point() const {
        std::vector<double> x(f_.columns(), 0.0);
        f_.start(x.data());
        return x;
    }

    bool stopped_ = false, timed_out_ = false, held_at_domain_edge_ = false, unbounded_ = false;
    bool watch_breach_ = false, ran_on_breach_ = false;
    double start_objective_ = 0.0;  // at the start (watch_breach)
    // The share of the gain a breach accounts for that makes the run a run
    // on it; the violation (Ipopt's, of its loosened rows and bounds) of an
    // iterate that meets them.
    static constexpr double kBreachShare = 0.5;
    static constexpr double kHairFeasible = 1e-8;
    bool rescaled_ = false;
    bool feasibility_only_ = false;
    std::vector<std::pair<int, double>> held_;
    UndefinedStepWatch domain_edge_;
    std::vector<double> x_, lambda_;
    std::vector<double> iterate_;  // the last iterate (the start before the first)
    DivergenceWatch divergence_;
};

// Duals in the sense of the objective (the rate at which it changes with each
// row's right-hand side) and reduced costs: gradient less the rows' share.
void store_multipliers(ModelStore& s, const InstructionNlp& nlp) {
    Solution& sol = s.solution;
    sol.duals.assign(s.rows(), 0.0);
    for (int i = 0; i < s.rows() && i < static_cast<int>(nlp.lambda().size()); ++i)
        sol.duals[i] = -s.sense * nlp.lambda()[i];
    sol.reduced_costs = model_reduced_costs(s, *s.instructions, sol.primal, sol.duals, nlp.context());
    own_reduced_costs(s, sol.primal, sol.duals, nlp.context(), sol.reduced_costs);
}

}  // namespace

std::vector<double> model_reduced_costs(const ModelStore& s, const InstructionModel& im, const std::vector<double>& x,
                                        const std::vector<double>& duals, const EvalContext& context) {
    const int n = im.variables, m = std::min(im.constraints, static_cast<int>(duals.size()));
    std::vector<double> d(n, 0.0);
    // The linear rows and objective as the store's matrix holds them.
    for (int j = 0; j < n; ++j) {
        if (im.kind(-1) == RowAnalysis::Linear && j < static_cast<int>(s.objective.size())) d[j] = s.objective[j];
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const int i = s.row_indices[k];
            if (i < m && im.kind(i) == RowAnalysis::Linear) d[j] -= duals[i] * s.coefficients[k];
        }
    }
    double v = 0.0;
    std::vector<double> g;
    auto subtract = [&](int row, double dual) {
        const Expression& e = im.tape(row);
        if (e.gradient(x.data(), v, g, &context) != KSERR_NONE) return;
        for (size_t k = 0; k < g.size(); ++k) d[e.columns[k]] -= dual * g[k];
    };
    if (im.kind(-1) != RowAnalysis::Linear) subtract(-1, -1.0);
    for (int i = 0; i < m; ++i)
        if (im.kind(i) != RowAnalysis::Linear && duals[i] != 0.0) subtract(i, duals[i]);
    return d;
}

void own_reduced_costs(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& duals,
                       const EvalContext& context, std::vector<double>& d) {
    if (s.nonsmooth == nullptr || s.nonsmooth->original == nullptr) return;
    // Its rows that are not linear were compiled at load; the linear ones
    // are read from the store's matrix, where they stand as given.
    const InstructionModel& im = *s.nonsmooth->original;
    if (x.size() < static_cast<size_t>(im.variables) || d.size() < static_cast<size_t>(im.variables)) return;
    std::vector<double> own = model_reduced_costs(s, im, x, duals, context);
    // At a kink the model has no gradient: the columns of a term there keep
    // the rewritten model's reduced cost (its multipliers pick the slope).
    for (const EpigraphColumn& term : s.nonsmooth->terms) {
        // The two leading arguments tie within a share of the size of
        // their terms (Y - A * T - B of 1E6 each is 0 to no better than
        // the solver's tolerance on those), whatever their units.
        std::vector<double> values;
        double size = 0.0;
        bool evaluated = true;
        for (const Expression& a : term.arguments) {
            double v = 0.0, terms = 0.0;
            evaluated = evaluated && a.evaluate(x.data(), v, &context) == KSERR_NONE && std::isfinite(v) &&
                        a.term_size(x.data(), terms, &context) == KSERR_NONE && std::isfinite(terms);
            values.push_back(v);
            size = std::max(size, terms);
        }
        if (values.size() < 2) continue;
        if (evaluated) {
            std::sort(values.begin(), values.end());
            const double first = term.largest ? values[values.size() - 1] : values[0];
            const double second = term.largest ? values[values.size() - 2] : values[1];
            if (std::fabs(first - second) > kPointFeasibility * size) continue;
        }
        for (const Expression& a : term.arguments)
            for (int c : a.columns)
                if (c < im.variables) own[c] = d[c];
    }
    std::copy(own.begin(), own.end(), d.begin());
}

namespace {

// How one run of Ipopt ended.
struct IpoptRun {
    Ipopt::ApplicationReturnStatus outcome = Ipopt::Internal_Error;
    // Ipopt called the point optimal (at its own or its "acceptable" level).
    bool claims_optimum = false;
    // ... and the point passed the check in the model's own numbers.
    bool confirmed = false;
    // The point meets the rows and bounds (relative to their magnitudes).
    bool feasible = false;
    // Where the iterates were when they last passed a level of divergence
    // (DivergenceWatch), empty when they never did: a run from its answer
    // is given it, so that it sees where its start came from.
    std::vector<double> came_from;
    // The linear program of the model's linear rows and bounds has no point
    // (search_feasible_point): neither has the model.
    bool rows_infeasible = false;
    // Given: columns held at these values for the run (at a bound the
    // objective presses them against).
    std::vector<std::pair<int, double>> held;
    // Given: the rows and bounds kept exactly, not loosened by Ipopt's
    // default hair of 1e-8 of their magnitude (at least 1e-8).
    bool exact_bounds = false;
    // The run was stopped where its iterates ran away on that hair
    // (InstructionNlp::gains_by_breach).
    bool ran_on_breach = false;
};

// Columns at a bound of lower, upper (within `room` of its size, at least
// of the column's unit where units are given, else of 1) that the
// objective presses against at x: its gradient, minimised, points out of
// the box there.
constexpr double kHairRoom = 1e-6;
std::vector<std::pair<int, double>> pressed_against_bounds(const ModelStore& s, const EvalContext& context,
                                                           const std::vector<double>& x,
                                                           const std::vector<double>& lower,
                                                           const std::vector<double>& upper,
                                                           const Units* units = nullptr, double room = kHairRoom) {
    std::vector<std::pair<int, double>> pressed;
    const Expression& objective = s.instructions->with_tapes().tape(-1);
    double v = 0.0;
    std::vector<double> g;
    if (x.size() != static_cast<size_t>(s.columns()) || objective.gradient(x.data(), v, g, &context) != KSERR_NONE)
        return pressed;
    for (size_t k = 0; k < g.size(); ++k) {
        const int j = objective.columns[k];
        const double slope = s.sense * g[k], low = lower[j], high = upper[j];
        const double unit = units != nullptr ? units->column_factor(j) : 1.0;
        if (!std::isfinite(slope)) continue;
        if (slope > 0.0 && !is_infinite(low) && x[j] - low <= room * std::max(unit, std::fabs(low)))
            pressed.emplace_back(j, low);
        else if (slope < 0.0 && !is_infinite(high) && high - x[j] <= room * std::max(unit, std::fabs(high)))
            pressed.emplace_back(j, high);
    }
    return pressed;
}

// Ipopt ends inside its bounds, a hair off a bound the objective presses a
// column against: 1E10 * ( X - 2) * Y at X = 2 + 1e-12 is 0.175, where
// 0 is the optimum, a share of its terms too large for rounding and too
// small for Ipopt's tolerances. Such columns are put on their bounds when
// the point still meets the model in its units and the objective gains
// more than its printed digits show (1e-7 of its value): otherwise a
// value a hair off its bound is left as it is. For the check, which then
// judges the point on the bound, an objective no worse is enough: a column
// whose slope vanishes at its bound ((X - 4) ^ 2 with X <= 4) ends as far
// off it as Ipopt's complementarity allows, where the gain is invisible
// and its slope too large for stationarity. Whether x moved.
bool settle_on_pressed_bounds(const ModelStore& s, const EvalContext& context, const Units& units,
                              std::vector<double>& x, double room = kHairRoom, bool for_check = false) {
    constexpr double kVisibleGain = 1e-7;
    // A linear row of one column (X >= 2) is a bound written as a row.
    std::vector<double> lower = s.column_lower, upper = s.column_upper;
    const InstructionModel& im = s.instructions->with_tapes();
    for (int j = 0; j < s.columns(); ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const int i = s.row_indices[k];
            const double a = s.coefficients[k];
            if (im.kind(i) != RowAnalysis::Linear || im.tape(i).columns.size() != 1 || a == 0.0) continue;
            for (const bool row_lower : {true, false}) {
                const double b = row_lower ? s.row_lower[i] : s.row_upper[i];
                if (is_infinite(b)) continue;
                const bool gives_lower = row_lower == (a > 0.0);
                double& side = gives_lower ? lower[j] : upper[j];
                if (is_infinite(side) || (gives_lower ? b / a > side : b / a < side)) side = b / a;
            }
        }
    const auto pressed = pressed_against_bounds(s, context, x, lower, upper, &units, room);
    if (pressed.empty()) return false;
    std::vector<double> y = x, activity;
    for (const auto& [j, bound] : pressed) y[j] = bound;
    double before = 0.0, after = 0.0;
    std::vector<double> ignored;
    if (evaluate_model(s, context, x, before, ignored) != KSERR_NONE || !std::isfinite(before) ||
        evaluate_model(s, context, y, after, activity) != KSERR_NONE || !std::isfinite(after))
        return false;
    const double gain = s.sense * (before - after);
    if (for_check ? gain < 0.0 : gain <= kVisibleGain * std::fabs(before)) return false;
    if (relative_violation(s, y, activity, &context, kTermFeasibility, false, &units) > kPointFeasibility) return false;
    x = y;
    return true;
}

// One run of Ipopt from the store's start point, its answer in s.solution.
// A point Ipopt calls optimal is reported so only when check_point confirms
// it (from the first run, when Ipopt's own stopping test confirms
// stationarity, also its rows' and bounds' complementarity); otherwise as
// feasible, or unknown when it is not feasible either. Rescaled: the rows and
// objective scaled at the start point and no exit at the acceptable level.
// Feasibility only: the run looks for a point meeting the rows and bounds.
int run_ipopt(Model& m, pKSmodel handle, ModelStore& s, bool rescaled, IpoptRun& run,
              bool feasibility_only = false) {
    // Before the solver objects: they hold the sparse linear solver until they go.
    const std::lock_guard<std::recursive_mutex> one_at_a_time(solvers_without_reentry());
    Ipopt::SmartPtr<InstructionNlp> nlp = new InstructionNlp(m, handle, s, rescaled, feasibility_only, run.came_from, run.held);
    if (!run.exact_bounds && !feasibility_only) nlp->watch_breach();
    Ipopt::SmartPtr<Ipopt::IpoptApplication> app = new Ipopt::IpoptApplication(false);
    auto options = app->Options();
    options->SetIntegerValue("print_level", 0);
    options->SetStringValue("sb", "yes");
    options->SetStringValue("hessian_approximation", nlp->exact_hessian() ? "exact" : "limited-memory");
    options->SetNumericValue("tol", 1e-9);
    if (run.exact_bounds) options->SetNumericValue("bound_relax_factor", 0.0);
    if (rescaled) {
        options->SetStringValue("nlp_scaling_method", "user-scaling");
        options->SetIntegerValue("acceptable_iter", 0);
    }
    log_to_model(*app->Jnlst(), m);
    int iterations = m.int_parameter(kParamIterationLimit);
    if (s.solve_iteration_limit > 0 && (iterations <= 0 || iterations > s.solve_iteration_limit))
        iterations = s.solve_iteration_limit;
    options->SetIntegerValue("max_iter", iterations > 0 ? iterations : 3000);
    const double seconds = seconds_allowed(
        time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]}), s);
    if (seconds > 0.0) options->SetNumericValue("max_cpu_time", seconds);
    // An empty name: no option file is read from the working folder.
    if (app->Initialize("") != Ipopt::Solve_Succeeded) return KSERR_NUMERIC_ERROR;
    s.progress = Progress{};
    const Ipopt::ApplicationReturnStatus outcome = app->OptimizeTNLP(Ipopt::GetRawPtr(nlp));
    run.outcome = outcome;
    run.came_from = nlp->came_from();
    run.ran_on_breach = nlp->ran_on_breach();

    Solution& sol = s.solution;
    sol.has_lp = true;
    sol.method = kSolvedByIpopt;
    // Iterates that ran away along a ray the model is unbounded on: the
    // iterate the proof starts from meets the model. Where Ipopt stops as at
    // an optimum after its iterates ran away, a ray along which every point
    // is better shows that there is none there.
    const bool ended_by_itself = !nlp->unbounded() && !nlp->stopped() && !nlp->timed_out() &&
                                 !nlp->held_at_domain_edge() && !nlp->ran_on_breach();
    const AlongRay along = ended_by_itself ? nlp->ray_at_end() : AlongRay::Nothing;
    // The point taken as the answer: its objective, rows and feasibility.
    double objective = 0.0;
    auto take = [&](const std::vector<double>& x, bool settle) {
        sol.primal = x;
        if (sol.primal.size() != static_cast<size_t>(s.columns())) sol.primal.assign(s.columns(), 0.0);
        else if (settle) settle_on_pressed_bounds(s, nlp->context(), nlp->units(), sol.primal);
        const int evaluated = evaluate_model(s, nlp->context(), sol.primal, objective, sol.activity);
        if (evaluated != KSERR_NONE) sol.activity.assign(s.rows(), 0.0);
        sol.lp_objective = objective;
        sol.lp_infeasibility = violation_of(s, sol.primal, sol.activity);
        store_multipliers(s, *nlp);
        // Feasible by the measure of the check (rows against the size of their
        // terms): a point that meets the model so is never called infeasible.
        run.feasible = evaluated == KSERR_NONE &&
                       relative_violation(s, sol.primal, sol.activity, &nlp->context(), kTermFeasibility, false,
                                          &nlp->units()) <= kPointFeasibility;
    };
    auto take_unbounded = [&] {
        take(nlp->last_iterate(), false);
        sol.lp_status = KS_STATUS_UNBOUNDED;
        std::fill(sol.duals.begin(), sol.duals.end(), 0.0);
        std::fill(sol.reduced_costs.begin(), sol.reduced_costs.end(), 0.0);
        return KSERR_NONE;
    };
    if (Ipopt::IsValid(app->Statistics())) sol.nlp_iterations = app->Statistics()->IterationCount();
    if (nlp->unbounded()) return take_unbounded();
    take(nlp->x(), !feasibility_only);
    const bool feasible = run.feasible;
    int rc = KSERR_NONE;
    switch (outcome) {
        case Ipopt::Solve_Succeeded:
        case Ipopt::Solved_To_Acceptable_Level: {
            run.claims_optimum = true;
            PointCheck check = check_point(s, s.instructions->with_tapes(), nlp->context(), sol.primal, nlp->lambda(),
                                           &nlp->units());
            // Ipopt's complementarity is absolute: it ends with a column as
            // far off the bound its objective presses it against as that
            // tolerance over the slope (X ^ 2 + @ABS( Y - 3) at X = 1.8e-5,
            // an objective of 3.3e-9 where 0 is), which the check, beside
            // the objective's own size, does not pass. Such columns within
            // the check's share of their size are put on their bounds
            // where the model still holds and the objective gains, and the
            // point is checked again.
            if (check.feasible && (!check.columns_optimal || !check.stationary_at_scale) &&
                settle_on_pressed_bounds(s, nlp->context(), nlp->units(), sol.primal, kPointComplementarity, true) &&
                evaluate_model(s, nlp->context(), sol.primal, objective, sol.activity) == KSERR_NONE) {
                sol.lp_objective = objective;
                sol.lp_infeasibility = violation_of(s, sol.primal, sol.activity);
                store_multipliers(s, *nlp);
                check = check_point(s, s.instructions->with_tapes(), nlp->context(), sol.primal, nlp->lambda(),
                                    &nlp->units());
            }
                    run.confirmed = check.feasible && check.rows_complementary && check.stationary_at_scale &&
                            (check.columns_optimal || outcome == Ipopt::Solve_Succeeded) && along == AlongRay::Nothing;
            if (!run.confirmed && ended_by_itself && nlp->unbounded_since_start()) {
                run.claims_optimum = false;
                return take_unbounded();
            }
            if (run.confirmed) sol.lp_status = is_convex(s) ? KS_STATUS_OPTIMAL : KS_STATUS_LOCAL_OPTIMAL;
            else sol.lp_status = run.feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            break;
        }
        case Ipopt::Search_Direction_Becomes_Too_Small: {
            // Stuck where its own absolute tolerances cannot be met (a row's
            // rounding in a large right-hand side): the point stands as
            // optimal when the check confirms it in full.
            const PointCheck check =
                check_point(s, s.instructions->with_tapes(), nlp->context(), sol.primal, nlp->lambda(),
                            &nlp->units());
            run.claims_optimum = run.confirmed =
                check.feasible && check.rows_complementary && check.columns_optimal && check.stationary_at_scale &&
                along == AlongRay::Nothing;
            if (run.confirmed) {
                sol.lp_status = is_convex(s) ? KS_STATUS_OPTIMAL : KS_STATUS_LOCAL_OPTIMAL;
            } else {
                sol.lp_status = KS_STATUS_NUMERICAL_ERROR;
                s.error_row = nlp->failed_row();
            }
            break;
        }
        case Ipopt::Infeasible_Problem_Detected:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_LOCAL_INFEASIBLE;
            break;
        // Diverging iterates without a ray that proves the model unbounded
        // (see above) show nothing but the point they reached: feasible
        // where it meets the model (@EXP( - X) falls toward 0 without end
        // and is bounded); else no point that meets it was found.
        case Ipopt::Diverging_Iterates:
            sol.lp_status = run.feasible ? KS_STATUS_FEASIBLE : KS_STATUS_LOCAL_INFEASIBLE;
            break;
        case Ipopt::Maximum_Iterations_Exceeded:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_LIMIT_REACHED;
            break;
        case Ipopt::Maximum_CpuTime_Exceeded:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = KSERR_TIME_LIMIT;
            break;
        case Ipopt::User_Requested_Stop:
            sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            rc = nlp->ran_on_breach() ? KSERR_NONE : KSERR_INTERRUPTED;
            break;
        default:
            sol.lp_status = KS_STATUS_NUMERICAL_ERROR;
            s.error_row = nlp->failed_row();
            break;
    }
    if (nlp->held_at_domain_edge()) {
        // A point that satisfies the model is kept as after the iteration limit.
        sol.lp_status = feasible ? KS_STATUS_FEASIBLE : KS_STATUS_NUMERICAL_ERROR;
        rc = feasible ? KSERR_LIMIT_REACHED : KSERR_NONE;
        if (!feasible) s.error_row = nlp->failed_row();
    }
    if (nlp->timed_out()) rc = KSERR_TIME_LIMIT;
    if (nlp->stopped()) rc = KSERR_INTERRUPTED;
    if (rc != KSERR_NONE) run.confirmed = false;
    return rc;
}

// A point meeting the model's linear rows and the column bounds (an LP over
// those rows without an objective); false when the LP finds none, and
// `infeasible` set when it proves there is none (a verdict confirmed by a
// second method): the model, whose rows include these, has none either; x
// is then the simplex's last point.
bool point_of_linear_rows(const ModelStore& s, std::vector<double>& x, bool& infeasible) {
    infeasible = false;
    auto clp = make_clp(s);
    const InstructionModel& im = *s.instructions;
    for (int i = 0; i < s.rows(); ++i)
        if (im.kind(i) != RowAnalysis::Linear) clp->setRowLower(i, -COIN_DBL_MAX), clp->setRowUpper(i, COIN_DBL_MAX);
    for (int j = 0; j < s.columns(); ++j) clp->setObjectiveCoefficient(j, 0.0);
    clp->setLogLevel(0);
    clp->dual();
    if (!clp->isProvenOptimal()) {
        confirm_clp_verdict(*clp, false);
        infeasible = clp->status() == 1;
        if (infeasible) x.assign(clp->primalColumnSolution(), clp->primalColumnSolution() + s.columns());
        if (!clp->isProvenOptimal()) return false;
    }
    x.assign(clp->primalColumnSolution(), clp->primalColumnSolution() + s.columns());
    return true;
}

// A run of Ipopt without the objective, from a point that meets the linear
// rows where there is one: from the store's start, Ipopt's own search for a
// feasible point stalls far from a huge right-hand side (Y >= 1E10 from 0
// ends "locally infeasible").
// A point of the LP that meets the nonlinear rows too is taken as it is:
// Ipopt would move it off its bounds into the interior. Where the LP proves
// that no point meets the linear rows, no run follows (rows_infeasible).
int search_feasible_point(Model& m, pKSmodel handle, ModelStore& s, IpoptRun& run) {
    const std::vector<double> given = s.start_point;
    std::vector<double> start;
    if (point_of_linear_rows(s, start, run.rows_infeasible)) {
        const EvalContext context = context_of(m, handle);
        const Units units = nlp_units(s, context);
        Solution& sol = s.solution;
        sol.has_lp = true;
        sol.method = kSolvedByIpopt;
        sol.primal = start;
        double objective = 0.0;
        if (evaluate_model(s, context, start, objective, sol.activity) == KSERR_NONE && std::isfinite(objective) &&
            relative_violation(s, start, sol.activity, &context, kTermFeasibility, false, &units) <= kPointFeasibility) {
            sol.lp_objective = objective;
            sol.lp_infeasibility = violation_of(s, start, sol.activity);
            sol.duals.assign(s.rows(), 0.0);
            sol.reduced_costs.assign(s.columns(), 0.0);
            run.feasible = true;
            return KSERR_NONE;
        }
        s.start_point = start;
    } else if (run.rows_infeasible) {
        return KSERR_NONE;
    }
    const int rc = run_ipopt(m, handle, s, false, run, true);
    s.start_point = given;
    return rc;
}

// The answer of a run without the objective, taken with the status given:
// its multipliers belong to no objective.
void take_without_multipliers(Solution& sol, int status) {
    sol.lp_status = status;
    std::fill(sol.duals.begin(), sol.duals.end(), 0.0);
    std::fill(sol.reduced_costs.begin(), sol.reduced_costs.end(), 0.0);
}

// Ipopt has called models locally infeasible whose rows and bounds a point
// meets, led away from them by the objective (X * Y with X >= 1E-10 and
// Y >= 1E10). The verdict stands only when a run without the objective finds
// no point either; otherwise the model is solved again from the point found,
// and that point stands as feasible when the new run does no better.
int recheck_local_infeasibility(Model& m, pKSmodel handle, ModelStore& s) {
    const Solution verdict = s.solution;
    const int verdict_error_row = s.error_row;
    IpoptRun search;
    const int search_rc = search_feasible_point(m, handle, s, search);
    int iterations = verdict.nlp_iterations + s.solution.nlp_iterations;
    if (!search.feasible) {
        s.solution = verdict;
        s.error_row = verdict_error_row;
        s.solution.nlp_iterations = iterations;
        // Not only locally: the linear rows alone admit no point.
        if (search.rows_infeasible) s.solution.lp_status = KS_STATUS_INFEASIBLE;
        return search_rc == KSERR_INTERRUPTED || search_rc == KSERR_TIME_LIMIT ? search_rc : KSERR_NONE;
    }
    take_without_multipliers(s.solution, KS_STATUS_FEASIBLE);
    const Solution found = s.solution;
    if (search_rc == KSERR_INTERRUPTED || search_rc == KSERR_TIME_LIMIT) return search_rc;
    const std::vector<double> given = s.start_point;
    s.start_point = found.primal;
    IpoptRun again;
    again.came_from = search.came_from;
    const int again_rc = run_ipopt(m, handle, s, false, again);
    s.start_point = given;
    iterations += s.solution.nlp_iterations;
    const bool better = again.feasible && s.sense * s.solution.lp_objective < s.sense * found.lp_objective;
    if (!again.confirmed && !better) {
        s.solution = found;
        s.error_row = ModelStore::kNoErrorRow;
    }
    s.solution.nlp_iterations = iterations;
    return again_rc == KSERR_INTERRUPTED || again_rc == KSERR_TIME_LIMIT ? again_rc : KSERR_NONE;
}

// Ipopt failed numerically where the objective drives columns against
// their bounds as it grows without limit toward them ((X + 1) / (Y + 1E-8)
// at Y = 0: the barrier cannot hold Y off its bound and the steps turn to
// noise). Those columns are held at their bounds and the rest solved again
// from that point; the answer, checked in the whole model, stands when it
// is confirmed or feasible (as feasible), else the failure stays.
int solve_held_at_bounds(Model& m, pKSmodel handle, ModelStore& s) {
    const Solution failed = s.solution;
    const int failed_error_row = s.error_row;
    IpoptRun held;
    held.held = pressed_against_bounds(s, context_of(m, handle), failed.primal, s.column_lower, s.column_upper);
    // Ipopt needs a column left to move.
    std::vector<bool> moves(s.columns(), true);
    for (const auto& [j, v] : held.held) moves[j] = false;
    for (int j = 0; j < s.columns(); ++j)
        if (!is_infinite(s.column_lower[j]) && s.column_lower[j] == s.column_upper[j]) moves[j] = false;
    if (held.held.empty() || std::none_of(moves.begin(), moves.end(), [](bool b) { return b; })) return KSERR_NONE;
    const std::vector<double> given = s.start_point;
    s.start_point = failed.primal;
    for (const auto& [j, v] : held.held) s.start_point[j] = v;
    const int rc = run_ipopt(m, handle, s, true, held);
    s.start_point = given;
    s.solution.nlp_iterations += failed.nlp_iterations;
    if (rc == KSERR_INTERRUPTED || rc == KSERR_TIME_LIMIT) return rc;
    if (held.confirmed || s.solution.lp_status == KS_STATUS_UNBOUNDED) return KSERR_NONE;
    if (held.feasible) {
        s.solution.lp_status = KS_STATUS_FEASIBLE;
        return KSERR_NONE;
    }
    const int iterations = s.solution.nlp_iterations;
    s.solution = failed;
    s.solution.nlp_iterations = iterations;
    s.error_row = failed_error_row;
    return KSERR_NONE;
}

// The objective at the answer owes much of its value to the answer's
// breach of its rows, within Ipopt's loosened bounds: (X - 2) * Y at
// X = 2 - 1e-8 falls without end as Y grows, so that a point far out is no
// answer at all. The breach moved to a point that meets the rows exactly
// must change the objective by no more than a share of its size (the
// share the check allows a multiplier's product with its slack).
bool objective_owes_breach(const ModelStore& s, const EvalContext& context) {
    // A breach within rounding of the rows' numbers is none: at X = 2 in
    // rounding, (X - 2) * Y is 0 either way.
    constexpr double kRoundingBreach = 1e-14;
    const Solution& sol = s.solution;
    const Units units = nlp_units(s, context);
    if (sol.primal.size() != static_cast<size_t>(s.columns()) || sol.activity.size() != static_cast<size_t>(s.rows()) ||
        relative_violation(s, sol.primal, sol.activity, &context, kTermFeasibility, true, &units) <= kRoundingBreach)
        return false;
    const double error = objective_error(s, context, sol.primal, base_error(s, context, sol.primal));
    if (!(error > 0.0)) return false;
    double size = 0.0;
    if (s.instructions->with_tapes().tape(-1).term_size(sol.primal.data(), size, &context) != KSERR_NONE) size = 0.0;
    // An objective of nothing in value and terms has no scale of its own:
    // taken at unit size, as in the check.
    const double scale = std::max(std::fabs(sol.lp_objective), std::isfinite(size) ? size : 0.0);
    // Nor does it owe what lies within its own rounding (objective_rounding):
    // X2 on its bound of 0.131072 less 6e-15 owed 1.2e-11 to @ABS( 262144 +
    // 2E6 * X2), whose row holds it no closer than 2.6e-10, beside an
    // objective of 1e-74, and its optimum ended "Feasible".
    const double rounding = objective_rounding(s, context, sol.primal);
    if (error <= rounding) return false;
    return error > kPointComplementarity * (scale > 0.0 ? scale : 1.0);
}

// An answer whose objective owes its breach of the rows (above) is solved
// again from the start with the rows and bounds kept exactly; the new
// answer stands when it is confirmed and owes nothing to a breach, or as
// feasible where the first was not called optimal. Otherwise the first
// stands, as feasible at best.
// A feasible answer that owes nothing is solved so too: a bound loosened
// by Ipopt's hair can take a column past a pole (( X + 1) / ( 1E6 * Y +
// 1E-8) at Y = -1E-8), from where the run ends far from the optimum. The
// new answer stands when it is confirmed or better.
// So is an answer Ipopt called optimal whose rows the check finds broken
// beside their size (met only to Ipopt's hair on bounds in other units):
// the new answer stands when it meets the model; otherwise the first's
// verdict stays.
int solve_with_exact_bounds(Model& m, pKSmodel handle, ModelStore& s, int rc, bool broken_optimum) {
    const int status = s.solution.lp_status;
    const bool claimed = status == KS_STATUS_OPTIMAL || status == KS_STATUS_LOCAL_OPTIMAL;
    const bool broken = broken_optimum && !claimed && status != KS_STATUS_FEASIBLE &&
                        status != KS_STATUS_UNBOUNDED && status != KS_STATUS_INFEASIBLE;
    if (rc != KSERR_NONE || (!claimed && status != KS_STATUS_FEASIBLE && !broken)) return rc;
    const bool first_owes = !broken && objective_owes_breach(s, context_of(m, handle));
    if (!first_owes && status != KS_STATUS_FEASIBLE && !broken) return rc;
    const Solution first = s.solution;
    const int first_error_row = s.error_row;
    IpoptRun exact;
    exact.exact_bounds = true;
    const int exact_rc = run_ipopt(m, handle, s, false, exact);
    const int iterations = first.nlp_iterations + s.solution.nlp_iterations;
    if (exact_rc == KSERR_INTERRUPTED || exact_rc == KSERR_TIME_LIMIT) {
        s.solution.nlp_iterations = iterations;
        return exact_rc;
    }
    const bool owes = objective_owes_breach(s, context_of(m, handle));
    const bool better = exact.feasible && !owes && s.sense * s.solution.lp_objective < s.sense * first.lp_objective;
    if (exact_rc == KSERR_NONE &&
        ((exact.confirmed && !owes) || (exact.feasible && !claimed && (first_owes || better || broken)))) {
        if (!exact.confirmed || owes) s.solution.lp_status = KS_STATUS_FEASIBLE;
        s.solution.nlp_iterations = iterations;
        return KSERR_NONE;
    }
    s.solution = first;
    s.error_row = first_error_row;
    s.solution.nlp_iterations = iterations;
    if (claimed) s.solution.lp_status = KS_STATUS_FEASIBLE;
    return KSERR_NONE;
}

}  // namespace

int solve_on_ipopt(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    IpoptRun first;
    first.exact_bounds = s.nlp_exact_bounds;
    const bool rescaled_first = s.nlp_rescaled_first;
    int first_rc = run_ipopt(m, handle, s, rescaled_first, first);
    // Iterates that ran away on the loosened bounds (the objective's gain
    // owed to their breach): the run is made again with them kept exactly,
    // and everything after goes on from that run.
    if (first.ran_on_breach) {
        const int iterations = s.solution.nlp_iterations;
        first = IpoptRun{};
        first.exact_bounds = true;
        first_rc = run_ipopt(m, handle, s, rescaled_first, first);
        s.solution.nlp_iterations += iterations;
    }
    int rc = first_rc;
    // Ipopt stopped at a point the check does not confirm, or ran out of its
    // own iterations (not a limit the caller set): once more from there,
    // rescaled (unscaled where the store asked for the rescaled run first,
    // nlp_rescaled_first). Its answer stands when it is confirmed, proves the model
    // unbounded or when the iterates diverge (no optimum); otherwise the better feasible point of the two,
    // as feasible, with the first run's return code.
    const bool unconfirmed = first.claims_optimum && !first.confirmed && first_rc == KSERR_NONE;
    const bool out_of_iterations = first.outcome == Ipopt::Maximum_Iterations_Exceeded &&
                                   first_rc == KSERR_LIMIT_REACHED && m.int_parameter(kParamIterationLimit) <= 0 &&
                                   s.solve_iteration_limit <= 0;
    if (unconfirmed || out_of_iterations) {
        const Solution kept = s.solution;
        const int kept_error_row = s.error_row;
        const std::vector<double> given = s.start_point;
        s.start_point = kept.primal;
        IpoptRun second;
        second.came_from = first.came_from;
        second.exact_bounds = first.exact_bounds;
        const int second_rc = run_ipopt(m, handle, s, !rescaled_first, second);
        s.start_point = given;
        const bool ended = second.confirmed || second.outcome == Ipopt::Diverging_Iterates ||
                           s.solution.lp_status == KS_STATUS_UNBOUNDED;
        const bool better = second.feasible && (!first.feasible || s.sense * s.solution.lp_objective <
                                                                       s.sense * kept.lp_objective);
        const int iterations = kept.nlp_iterations + s.solution.nlp_iterations;
        if (!ended && !better) {
            s.solution = kept;
            s.error_row = kept_error_row;
        } else if (!ended) {
            s.solution.lp_status = KS_STATUS_FEASIBLE;
        }
        s.solution.nlp_iterations = iterations;
        s.solution.nlp_rescaled_answer = second.confirmed && !rescaled_first;
        rc = second_rc == KSERR_INTERRUPTED || second_rc == KSERR_TIME_LIMIT ? second_rc
             : ended                                                       ? KSERR_NONE
                                                                           : first_rc;
    }
    if (s.solution.lp_status == KS_STATUS_NUMERICAL_ERROR && rc == KSERR_NONE) rc = solve_held_at_bounds(m, handle, s);
    if (s.solution.lp_status == KS_STATUS_LOCAL_INFEASIBLE && rc == KSERR_NONE)
        rc = recheck_local_infeasibility(m, handle, s);
    const bool broken_optimum = first.claims_optimum && !first.feasible;
    if (!first.exact_bounds) rc = solve_with_exact_bounds(m, handle, s, rc, broken_optimum);
    if (status != nullptr) *status = s.solution.lp_status;
    return rc;
}

bool solved_along_ray(Model& m, pKSmodel handle, ModelStore& s, int& rc) {
    // A ray through the objective's nonlinear terms depends on where it
    // starts (the columns that stay put weigh in the terms): one from the
    // start point makes the search for a point worth it, and the point
    // found must have one too.
    const bool linear_ray = has_improving_ray(s);
    std::vector<double> ray;
    if (!linear_ray) {
        std::vector<double> start(static_cast<size_t>(s.columns()));
        for (int j = 0; j < s.columns(); ++j) start[j] = start_value(s, j);
        if (!growing_ray(s, context_of(m, handle), start, ray)) return false;
    }
    IpoptRun run;
    const int run_rc = search_feasible_point(m, handle, s, run);
    if (run.feasible && !linear_ray) run.feasible = growing_ray(s, context_of(m, handle), s.solution.primal, ray);
    if (run.feasible) {
        take_without_multipliers(s.solution, KS_STATUS_UNBOUNDED);
        rc = run_rc == KSERR_INTERRUPTED || run_rc == KSERR_TIME_LIMIT ? run_rc : KSERR_NONE;
        return true;
    }
    if (run_rc == KSERR_INTERRUPTED || run_rc == KSERR_TIME_LIMIT) return rc = run_rc, true;
    s.clear_solution();
    s.error_row = ModelStore::kNoErrorRow;
    std::vector<double> nearest;
    bool rows_infeasible = false;
    if (run.rows_infeasible && !point_of_linear_rows(s, nearest, rows_infeasible) && rows_infeasible &&
        static_cast<int>(nearest.size()) == s.columns()) {
        // The linear rows alone admit no point: infeasible, whatever the ray
        // (solved as any other, the objective ran along it to the
        // iteration limit). The simplex's last point is shown.
        Solution& sol = s.solution;
        sol.has_lp = true;
        sol.method = kSolvedByIpopt;
        sol.primal = std::move(nearest);
        double objective = 0.0;
        if (evaluate_model(s, context_of(m, handle), sol.primal, objective, sol.activity) != KSERR_NONE)
            objective = 0.0, sol.activity.assign(static_cast<size_t>(s.rows()), 0.0);
        sol.lp_objective = objective;
        sol.lp_infeasibility = violation_of(s, sol.primal, sol.activity);
        sol.duals.assign(static_cast<size_t>(s.rows()), 0.0);
        sol.reduced_costs.assign(static_cast<size_t>(s.columns()), 0.0);
        sol.lp_status = KS_STATUS_INFEASIBLE;
        rc = KSERR_NONE;
        return true;
    }
    return false;
}

}  // namespace korva
