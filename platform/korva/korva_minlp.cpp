// The integer nonlinear search: models with integer columns (or a 0-1
// reformulation) on Bonmin, and what checks its answers: the walk over an
// integer solution's neighbours and a second search with the rows scaled
// the other way.
//
// Branch-and-bound over Ipopt's relaxations (Bonmin's B-BB). Semicontinuous
// columns, all-different, ordered and cardinality sets and the assignments
// K-best excluded take their 0-1 reformulation; the sets of type 1 that it
// leaves to branching are Bonmin's sets; priorities do not steer it.
//
// The search's verdicts rest on local solves that have been seen to fail on
// a badly scaled model (rows of 1e12): a node read as infeasible, a worse
// point called optimal, nodes that each run to Ipopt's iteration limit. Such
// a model is searched with its rows rescaled (rows_far_from_unit_size), any
// other as it stands. Its answer is checked in the model's own numbers
// (checked_answer) and, where the check refutes it or the search found
// nothing, searched once more with the rows scaled the other way.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include <coin/BonBonminSetup.hpp>
#include <coin/BonCbc.hpp>
#include <coin/BonTMINLP.hpp>
#include <coin/BonTNLPSolver.hpp>
#include <coin/IpTNLP.hpp>

#include "korva_instruction.h"
#include "korva_integer_qp.h"
#include "korva_nlp_internal.h"
#include "korva_nlp_reform.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_point_check.h"
#include "korva_threads.h"
#include "korva_units.h"

// Set by Bonmin's own Ctrl-C handler: its local solves stop at their next
// step while it is set. The library defines it without declaring it.
extern bool BonminAbortAll;

namespace korva {
namespace {

using Ipopt::Index;
using Ipopt::Number;

// Bonmin's branch-and-bound installs a SIGINT handler of its own and leaves
// it in place when it ends, which would take Ctrl-C away from the host for
// the rest of its run. The host's handler is saved before a search, put back
// at each poll during it (so that Ctrl-C reaches the host, which stops the
// search through its callback) and when the search is over.
class HostInterruptHandler {
public:
    HostInterruptHandler() { sigaction(SIGINT, nullptr, &saved_); }
    ~HostInterruptHandler() { reinstate(); }
    HostInterruptHandler(const HostInterruptHandler&) = delete;
    HostInterruptHandler& operator=(const HostInterruptHandler&) = delete;
    void reinstate() const {
        struct sigaction current {};
        sigaction(SIGINT, nullptr, &current);
        if (current.sa_handler != saved_.sa_handler) sigaction(SIGINT, &saved_, nullptr);
    }

private:
    struct sigaction saved_ {};
};

// Per row, the factor that brings a row smaller than 2^-6 (its slopes times
// its columns' units, nlp_units) to unit size, else 1: the rescaled search's
// local solves see such a row as the continuous path's do. On a row in
// millionths Ipopt's absolute tolerances are a share of the row, and its
// relaxations near the optimum ran to their iteration limit, node after
// node (27 s for three columns where the same model in ones takes 0.1 s).
// A row whose limit is of unit size or more is no row in millionths,
// whatever its slopes (0.001 * (T - 3 * X) <= 18874 with T a kink's column
// of millions, measured at 1): searched rescaled for it, a model whose
// kinks' arguments reach millions ran 100 times as long as in its own units.
std::vector<double> small_row_factors(const ModelStore& s, const EvalContext& context) {
    std::vector<double> factors = nlp_units(s, context).row;
    factors.resize(s.rows(), 1.0);
    const InstructionModel& im = *s.instructions;
    for (int i = 0; i < s.rows(); ++i) {
        const double limit = std::fabs(im.constant(i));
        const bool sized_by_limit = std::isfinite(limit) && !is_infinite(limit) && limit >= 1.0;
        if (!(factors[i] > std::exp2(kNlpSmallExponent)) || sized_by_limit) factors[i] = 1.0;
    }
    return factors;
}

// The model for Bonmin: the same functions, with column types and which
// rows are linear; the 0-1 reformulation of semicontinuous columns,
// all-different, ordered and cardinality sets and excluded assignments adds
// binary columns after the model's own and linear rows after its own.
class InstructionMinlp : public Bonmin::TMINLP {
public:
    // Without the objective (`feasibility_only`) every point meeting the
    // rows, bounds and integrality is a solution.
    // Rescaled: the rows and the objective scaled at the start point, as in
    // the continuous path's second run.
    InstructionMinlp(Model& m, pKSmodel handle, const ModelStore& s, const HostInterruptHandler& host_interrupts,
                     BinaryExtension extension = {}, bool feasibility_only = false, bool rescaled = false)
        : f_(m, handle, s),
          store_(s),
          extra_(std::move(extension)),
          feasibility_only_(feasibility_only),
          rescaled_(rescaled),
          handle_(handle),
          host_interrupts_(host_interrupts),
          log_lines_(m),
          start_(start_point()),
          divergence_(start_, {}) {
        objective_unit_ = feasibility_only_ ? 1.0 : objective_unit_at(start_);
        search_unit_ = objective_unit_ > kLocalSolveUnit ? objective_unit_ : 1.0;
        if (rescaled_) small_rows_ = small_row_factors(s, f_.context());
        // Continuous columns far below unit size (X2 in [0, 2E-6]) are
        // measured in their own units: Ipopt scales each row by its largest
        // slope, and 3E6 on such a column took a row of terms of 19 down to
        // a tolerance of 3e-3 (a point 7.8e-5 off the row, refused after).
        // A large column's small slopes leave its rows as they are, and a
        // semicontinuous column is no smaller than its range's start (a
        // switch X2 "0 or from 2" in X1 - 1E9 X2 <= 5 is no column of 5e-9).
        column_units_ = nlp_units(s, f_.context()).column;
        column_units_.resize(f_.columns(), 1.0);
        for (int j = 0; j < f_.columns(); ++j)
            if (store_.column_types[j] != 'C' || !std::isfinite(column_units_[j]) || !(column_units_[j] > 0.0) ||
                column_units_[j] > 1.0)
                column_units_[j] = 1.0;
        for (const auto& sc : store_.semicontinuous)
            if (sc.column >= 0 && sc.column < f_.columns()) column_units_[sc.column] = 1.0;
        in_units_ = std::any_of(column_units_.begin(), column_units_.end(), [](double u) { return u != 1.0; });
        // The search itself (not only Ipopt) sees such a column in its own
        // units: its tree judges a point's columns against their bounds
        // absolutely, and Y in [-3E-6, 3E-6] at 6.9E-7 was set on its
        // bound there (a point's objective 7.3 where 2.06 was found).
        scale_ = column_units_;
        std::lock_guard<std::mutex> lock(m.mutex);
        callback_ = m.callback;
    }

    // The unit of the objective's size at the start (a power of 2; its value
    // and its largest gradient entry): 1 for an objective of unit size or
    // more, larger for a smaller one (2^k brings it to unit size).
    double objective_unit() const { return objective_unit_; }
    // The factor of the objective that the search and its local solves see:
    // an objective of thousandths and less is searched at unit size, or the
    // local solves' absolute tolerances on its gradient end them short of
    // their optima (at 1e-9 the next-best solutions came in no order).
    double search_unit() const { return search_unit_; }

    bool get_scaling_parameters(Number& objective_factor, bool& use_x_scaling, Index n, Number* x_scaling,
                                bool& use_g_scaling, Index m, Number* g_scaling) override {
        use_x_scaling = false;  // the columns are in their units already (scale_)
        use_g_scaling = rescaled_ || in_units_;
        objective_factor = 1.0;
        if (!rescaled_ && !in_units_) return true;
        std::fill(g_scaling, g_scaling + m, 1.0);  // the reformulation's rows are 0-1 sized
        (void)x_scaling;
        if (!rescaled_) {
            // Ipopt's own rule (a row or objective whose largest slope passes
            // 100 brought to 100) with the slopes in the columns' units.
            slopes_in_units(n, objective_factor, g_scaling);
            if (feasibility_only_) objective_factor = 1.0;
            objective_factor /= search_unit_;
            return true;
        }
        f_.scaling_at_start(n, objective_factor, g_scaling);
        for (size_t i = 0; i < small_rows_.size() && static_cast<Index>(i) < m; ++i) g_scaling[i] *= small_rows_[i];
        if (feasibility_only_) objective_factor = 1.0;
        // The factor was taken of the model's objective.
        objective_factor /= search_unit_;
        return true;
    }
    bool rescaled() const { return rescaled_; }
    // Whether the local solves take some continuous column in units of its
    // own (scaled by the caller's choice: user-scaling).
    bool in_units() const { return in_units_; }
    // Rescaled: the largest size of a row (1 / its factor), whose rounding
    // alone may pass an absolute tolerance (X^2 <= 3E13 is met to 4e-3 at
    // best); 1 otherwise.
    double largest_row_size() const {
        if (!rescaled_ || f_.rows() == 0) return 1.0;
        double objective_factor = 1.0;
        std::vector<double> factors(f_.rows(), 1.0);
        f_.scaling_at_start(f_.columns(), objective_factor, factors.data());
        double largest = 1.0;
        for (double f : factors)
            if (f > 0.0 && std::isfinite(f)) largest = std::max(largest, 1.0 / f);
        return largest;
    }
    // The wall-clock time by which the search ends (its own limit counts
    // processor seconds, and only between nodes).
    void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
    bool get_variables_types(Index n, VariableType* types) override {
        for (Index j = 0; j < n; ++j) {
            const char t = j < f_.columns() ? store_.column_types[j] : 'B';
            types[j] = t == 'B' ? BINARY : t == 'I' ? INTEGER : CONTINUOUS;
        }
        for (int j : extra_.implied_integers) types[j] = CONTINUOUS;
        for (int j : extra_.integers) types[j] = INTEGER;
        return true;
    }
    bool get_variables_linearity(Index n, Ipopt::TNLP::LinearityType* types) override {
        std::vector<bool> nonlinear(n, false);
        const InstructionModel& im = *store_.instructions;
        for (int i = -1; i < im.constraints; ++i)
            if (im.kind(i) != RowAnalysis::Linear)
                for (int c : im.parts(i).nonlinear_columns) nonlinear[c] = true;
        nonlinear.resize(n, false);
        for (Index j = 0; j < n; ++j) types[j] = nonlinear[j] ? Ipopt::TNLP::NON_LINEAR : Ipopt::TNLP::LINEAR;
        return true;
    }
    bool get_constraints_linearity(Index m, Ipopt::TNLP::LinearityType* types) override {
        for (Index i = 0; i < m; ++i)
            types[i] = i >= f_.rows() || store_.instructions->kind(i) == RowAnalysis::Linear
                           ? Ipopt::TNLP::LINEAR
                           : Ipopt::TNLP::NON_LINEAR;
        return true;
    }
    bool get_nlp_info(Index& n, Index& m, Index& nnz_jac, Index& nnz_h,
                      Ipopt::TNLP::IndexStyleEnum& style) override {
        n = f_.columns() + extra_.binaries;
        m = f_.rows() + static_cast<Index>(extra_.rows.size());
        nnz_jac = f_.jacobian_nonzeros() + extra_.nonzeros();
        nnz_h = f_.hessian_nonzeros();
        style = Ipopt::TNLP::C_STYLE;
        return true;
    }
    bool exact_hessian() const { return f_.exact_hessian(); }
    bool get_bounds_info(Index, Number* xl, Number* xu, Index, Number* gl, Number* gu) override {
        f_.bounds(xl, xu, gl, gu);
        auto bound = [](double v) { return is_infinite(v) ? (v > 0 ? kIpoptInfinity : -kIpoptInfinity) : v; };
        for (const auto& [j, b] : extra_.bounds) xl[j] = bound(b.first), xu[j] = bound(b.second);
        for (int j = 0; j < f_.columns(); ++j)
            if (scale_[j] != 1.0) {
                if (std::fabs(xl[j]) < kIpoptInfinity) xl[j] /= scale_[j];
                if (std::fabs(xu[j]) < kIpoptInfinity) xu[j] /= scale_[j];
            }
        for (int k = 0; k < extra_.binaries; ++k) xl[f_.columns() + k] = 0.0, xu[f_.columns() + k] = 1.0;
        for (size_t r = 0; r < extra_.rows.size(); ++r)
            gl[f_.rows() + r] = bound(extra_.rows[r].lower), gu[f_.rows() + r] = bound(extra_.rows[r].upper);
        return true;
    }
    bool get_starting_point(Index, bool init_x, Number* x, bool, Number*, Number*, Index, bool, Number*) override {
        if (!init_x) return true;
        f_.start(x);
        for (int j = 0; j < f_.columns(); ++j) x[j] /= scale_[j];
        for (int k = 0; k < extra_.binaries; ++k) x[f_.columns() + k] = 0.0;
        return true;
    }
    bool eval_f(Index n, const Number* x, bool, Number& value) override {
        poll_caller();
        if (feasibility_only_) return value = 0.0, true;
        x = in_model_units(x, n);
        if (!f_.objective(x, value)) return false;
        value *= search_unit_;
        return true;
    }
    bool eval_grad_f(Index n, const Number* x, bool, Number* grad) override {
        x = in_model_units(x, n);
        if (f_.rows() == 0) watch_iteration();
        watch_divergence(x);
        for (int k = 0; k < extra_.binaries; ++k) grad[f_.columns() + k] = 0.0;
        if (feasibility_only_) return std::fill(grad, grad + f_.columns(), 0.0), true;
        if (!f_.objective_gradient(x, grad)) return false;
        for (int j = 0; j < f_.columns(); ++j) grad[j] *= search_unit_ * scale_[j];
        return true;
    }
    bool eval_g(Index n, const Number* x, bool, Index, Number* g) override {
        x = in_model_units(x, n);
        for (size_t r = 0; r < extra_.rows.size(); ++r) {
            const auto& row = extra_.rows[r];
            double v = 0.0;
            for (size_t k = 0; k < row.columns.size(); ++k) v += row.values[k] * x[row.columns[k]];
            g[f_.rows() + r] = v;
        }
        return f_.constraints(x, g);
    }
    bool eval_jac_g(Index n, const Number* x, bool, Index, Index nonzeros, Index* rows, Index* cols,
                    Number* values) override {
        if (x != nullptr) x = in_model_units(x, n);
        if (values != nullptr) {
            watch_iteration();
            watch_integer_range(x);
        }
        Index at = f_.jacobian_nonzeros();
        for (size_t r = 0; r < extra_.rows.size(); ++r) {
            const auto& row = extra_.rows[r];
            for (size_t k = 0; k < row.columns.size(); ++k, ++at) {
                if (values == nullptr) rows[at] = f_.rows() + static_cast<Index>(r), cols[at] = row.columns[k];
                else values[at] = row.values[k];
            }
        }
        if (!f_.jacobian(x, rows, cols, values)) return false;
        if (values == nullptr) {
            jacobian_columns_.assign(cols, cols + nonzeros);
        } else if (in_units_) {
            for (Index k = 0; k < nonzeros && k < static_cast<Index>(jacobian_columns_.size()); ++k)
                if (jacobian_columns_[k] < f_.columns()) values[k] *= scale_[jacobian_columns_[k]];
        }
        return true;
    }
    bool eval_h(Index n, const Number* x, bool, Number objective_factor, Index, const Number* lambda, bool,
                Index nonzeros, Index* rows, Index* cols, Number* values) override {
        if (x != nullptr) x = in_model_units(x, n);
        if (!f_.hessian(x, feasibility_only_ ? 0.0 : objective_factor * search_unit_, lambda, rows, cols, values))
            return false;
        if (values == nullptr) {
            hessian_rows_.assign(rows, rows + nonzeros);
            hessian_columns_.assign(cols, cols + nonzeros);
        } else if (in_units_) {
            for (Index k = 0; k < nonzeros && k < static_cast<Index>(hessian_rows_.size()); ++k)
                values[k] *= scale_[hessian_rows_[k]] * scale_[hessian_columns_[k]];
        }
        return true;
    }
    void finalize_solution(Bonmin::TMINLP::SolverReturn status, Index n, const Number* x, Number) override {
        result_ = status;
        if (x != nullptr) x_ = model_point(x, n);
    }
    const BranchingInfo* branchingInfo() const override { return nullptr; }
    // The sets left to branching (all of type 1: Bonmin branches on no other).
    const SosInfo* sosConstraints() const override {
        if (extra_.branching.empty()) return nullptr;
        if (sos_.num == 0) {
            const auto& sets = extra_.branching;
            int members = 0;
            for (const auto& set : sets) members += static_cast<int>(set.columns.size());
            sos_.num = static_cast<int>(sets.size());
            sos_.numNz = members;
            sos_.types = new char[sets.size()];
            sos_.priorities = new int[sets.size()];
            sos_.starts = new int[sets.size() + 1];
            sos_.indices = new int[members];
            sos_.weights = new double[members];
            int at = 0;
            for (size_t k = 0; k < sets.size(); ++k) {
                sos_.types[k] = static_cast<char>(sets[k].type);
                sos_.priorities[k] = 1;
                sos_.starts[k] = at;
                for (size_t p = 0; p < sets[k].columns.size(); ++p, ++at) {
                    sos_.indices[at] = sets[k].columns[p];
                    sos_.weights[at] = static_cast<double>(p + 1);
                }
            }
            sos_.starts[sets.size()] = at;
        }
        return &sos_;
    }

    const std::vector<double>& x() const { return x_; }
    // A point of the search (its columns in the units it sees them in, then
    // the reformulation's) in the model's units: the model's columns.
    std::vector<double> model_point(const double* x, Index n) const {
        std::vector<double> point(x, x + std::min<Index>(n, f_.columns()));
        for (size_t j = 0; j < point.size(); ++j) point[j] *= scale_[j];
        return point;
    }
    Bonmin::TMINLP::SolverReturn result() const { return result_; }
    const EvalContext& context() const { return f_.context(); }
    // The first row (kObjectiveRow: the objective) whose evaluation failed.
    int failed_row() const { return f_.failed_row(); }
    // The search whose stop the caller's callback may ask for.
    void watch(Bonmin::Bab& search) { search_ = &search; }
    // The caller asked the search to stop.
    bool stopped() const { return stopped_; }
    // Where the search's progress lines go while a log is open (it lives as
    // long as the search).
    LogLines& log_lines() { return log_lines_; }
    // A local solve was held at the edge of the model's domain: the search stopped.
    bool held_at_domain_edge() const { return held_at_domain_edge_; }
    // The deadline passed: the search stopped.
    bool timed_out() const { return timed_out_; }
    // An integer column's relaxed value ran past kLargestIntegerBound: the search stopped.
    bool past_integer_range() const { return past_integer_range_; }
    // The relaxations ran away along a ray that proves the model unbounded
    // from a point meeting it (unbounded_point): the search stopped.
    bool unbounded() const { return unbounded_; }
    const std::vector<double>& unbounded_point() const { return unbounded_point_; }

private:
    // Every few objective evaluations (one or more each step of a local
    // solve) the caller is asked whether to go on. A stop is passed on as
    // the search's own Ctrl-C handler would: the tree search ends at its next
    // node and the local solves at their next step.
    void poll_caller() {
        if (stopped_ || timed_out_ || evaluations_++ % kEvaluationsPerPoll != 0) return;
        if (past_time()) return;
        host_interrupts_.reinstate();
        if (callback_.function == nullptr || callback_.function(handle_, kLocationNonlinear, callback_.user_data) == 0)
            return;
        stopped_ = true;
        stop_search();
    }
    // Called once each iteration of a local solve (the rows' derivatives, or
    // the objective's without rows, are taken once at each new point, also
    // in Ipopt's restoration phase): Bonmin passes no iteration callback on.
    // A local solve held at the domain's edge ends the search as a stop
    // does; what it found stands, else the row that failed is named.
    void watch_iteration() {
        if (!timed_out_ && !stopped_) past_time();
        if (held_at_domain_edge_ || !domain_edge_.held_at_domain_edge(f_.failed_evaluations())) return;
        held_at_domain_edge_ = true;
        stop_search();
    }
    // A relaxation whose integer column runs past what the integer search
    // holds: its nodes branch there without end (at 1e20 whole numbers are
    // all a double holds), so the search stops as at the domain's edge.
    void watch_integer_range(const double* x) {
        if (past_integer_range_ || stopped_ || timed_out_) return;
        for (int j = 0; j < f_.columns(); ++j)
            if (store_.column_types[j] != 'C' && std::fabs(x[j]) > kLargestIntegerBound) {
                past_integer_range_ = true;
                stop_search();
                return;
            }
    }
    // Relaxations whose points run away (once each time they pass a new
    // level of divergence): the direction they travel is followed from the
    // search's best point, else from the start or the relaxation's point,
    // over whole points of the model. A proof ends the search: the model is
    // unbounded (before, the search went on from node to node to its
    // limits, and ended with a huge objective called feasible).
    void watch_divergence(const double* x) {
        std::vector<double> travelled;
        if (unbounded_ || stopped_ || timed_out_ || feasibility_only_ || !extra_.empty() ||
            !divergence_.passed_level(x, travelled))
            return;
        std::vector<std::vector<double>> bases;
        if (search_ != nullptr && search_->model().bestSolution() != nullptr &&
            search_->model().getNumCols() >= f_.columns()) {
            bases.push_back(model_point(search_->model().bestSolution(), f_.columns()));
            for (int j = 0; j < f_.columns(); ++j)
                if (store_.column_types[j] != 'C') bases.back()[j] = std::round(bases.back()[j]);
        }
        bases.push_back(start_);
        // (and from where the relaxation has got to, each integer column
        // whole on the side it came from: the start may break the model
        // along the way, X + Y <= X * Y * Z at X = Y = 1.2)
        bases.emplace_back(x, x + f_.columns());
        for (int j = 0; j < f_.columns(); ++j) {
            if (store_.column_types[j] == 'C') continue;
            double& v = bases.back()[j];
            v = travelled[j] < 0.0 ? std::ceil(v - 1e-9) : travelled[j] > 0.0 ? std::floor(v + 1e-9) : std::round(v);
        }
        // Each way also with the integer columns held where the base has
        // them: a relaxation may run away along a fraction of an integer
        // column (X + Y <= X * Y * Z with Z falling towards 0 as X and Y
        // grow), a way no whole point takes, while the model runs away with
        // Z held at 1 (the relaxations ran on to their iteration limit).
        std::vector<double> held = travelled;
        for (int j = 0; j < f_.columns(); ++j)
            if (store_.column_types[j] != 'C') held[j] = 0.0;
        const bool moves = std::any_of(held.begin(), held.begin() + f_.columns(), [](double d) { return d != 0.0; });
        for (const auto& base : bases)
            for (const std::vector<double>* way : {&travelled, &held}) {
                if (way == &held && (held == travelled || !moves)) continue;
                if (follow_ray(store_, f_.context(), base, *way) != AlongRay::Unbounded) continue;
                unbounded_ = true;
                unbounded_point_ = base;
                stop_search();
                return;
            }
    }
    double objective_unit_at(const std::vector<double>& x) const {
        const InstructionModel& im = store_.instructions->with_tapes();
        double v = 0.0;
        std::vector<double> g;
        if (im.tape(-1).gradient(x.data(), v, g, &f_.context()) != KSERR_NONE) return 1.0;
        double size = std::fabs(v);
        for (double d : g) size = std::max(size, std::fabs(d));
        if (!std::isfinite(size) || size <= 0.0 || size >= 1.0) return 1.0;
        return std::ldexp(1.0, std::min(-std::ilogb(size), kLargestUnitExponent));
    }
    std::vector<double> start_point() const {
        std::vector<double> x(f_.columns(), 0.0);
        f_.start(x.data());
        for (int j = 0; j < f_.columns(); ++j)
            if (store_.column_types[j] != 'C') x[j] = std::round(x[j]);
        return x;
    }
    bool past_time() {
        if (!deadline_ || std::chrono::steady_clock::now() < *deadline_) return false;
        timed_out_ = true;
        stop_search();
        return true;
    }
    void stop_search() {
        BonminAbortAll = true;
        if (search_ != nullptr) search_->model().sayEventHappened();
    }
    // Ipopt's gradient-based factors at the start, each slope times its
    // column's unit: a row or the objective whose largest is past 100
    // brought to 100.
    // x of the search in the model's units (itself where no column is in
    // units of its own).
    const Number* in_model_units(const Number* x, Index n) const {
        if (!in_units_) return x;
        in_model_units_.assign(x, x + n);
        for (int j = 0; j < f_.columns() && j < n; ++j) in_model_units_[j] *= scale_[j];
        return in_model_units_.data();
    }
    void slopes_in_units(Index n, Number& objective_factor, Number* g_scaling) const {
        std::vector<double> x(static_cast<size_t>(n), 0.0), g;
        f_.start(x.data());
        const InstructionModel& im = store_.instructions->with_tapes();
        auto factor = [&](int row) {
            double v = 0.0, largest = 0.0;
            const Expression& e = im.tape(row);
            if (e.gradient(x.data(), v, g, &f_.context()) != KSERR_NONE) return 1.0;
            for (size_t k = 0; k < g.size(); ++k)
                largest = std::max(largest, std::fabs(g[k]) * column_units_[e.columns[k]]);
            return std::isfinite(largest) && largest > 100.0 ? 100.0 / largest : 1.0;
        };
        objective_factor = factor(-1);
        for (int i = 0; i < f_.rows(); ++i) g_scaling[i] = factor(i);
    }
    static constexpr long kEvaluationsPerPoll = 8;
    // An objective of less than 2^-60 at the start is brought up no
    // further: it may be all but 0 there only.
    static constexpr int kLargestUnitExponent = 60;
    // Objectives below 1 / kLocalSolveUnit (about 1e-3) are searched at unit size.
    static constexpr double kLocalSolveUnit = 1024.0;

    ModelFunctions f_;
    const ModelStore& store_;
    BinaryExtension extra_;
    mutable SosInfo sos_;  // built from extra_.branching when first asked for
    Bonmin::TMINLP::SolverReturn result_ = Bonmin::TMINLP::MINLP_ERROR;
    std::vector<double> x_;
    bool feasibility_only_;
    bool rescaled_;
    double objective_unit_ = 1.0, search_unit_ = 1.0;
    std::vector<double> small_rows_;  // rescaled: each row's factor that brings a small row to unit size
    std::vector<double> column_units_;  // each continuous column's unit (1: as written)
    std::vector<double> scale_;  // each column's unit in the search: its value there times it is the model's
    mutable std::vector<double> in_model_units_;
    std::vector<Index> jacobian_columns_, hessian_rows_, hessian_columns_;
    bool in_units_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    pKSmodel handle_;
    Registration<KS_CALLBACK> callback_;
    const HostInterruptHandler& host_interrupts_;
    Bonmin::Bab* search_ = nullptr;
    long evaluations_ = 0;
    bool stopped_ = false, held_at_domain_edge_ = false, timed_out_ = false, past_integer_range_ = false;
    UndefinedStepWatch domain_edge_;
    LogLines log_lines_;
    std::vector<double> start_;  // the start point, integer columns whole
    DivergenceWatch divergence_;
    bool unbounded_ = false;
    std::vector<double> unbounded_point_;
};

double parameter_or_zero(const Model& m, int id) { return std::max(0.0, m.double_parameter(id)); }

// Without integer columns there is nothing to branch on: the continuous
// solve, reported as the integer solution too.
int solve_as_continuous(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    const int rc = solve_continuous_nonlinear(m, handle, s, status);
    Solution& sol = s.solution;
    if (!sol.has_lp) return rc;
    sol.has_mip = true;
    sol.mip_status = sol.lp_status;
    sol.has_incumbent = sol.lp_status == KS_STATUS_OPTIMAL || sol.lp_status == KS_STATUS_LOCAL_OPTIMAL ||
                        sol.lp_status == KS_STATUS_FEASIBLE;
    if (sol.has_incumbent) {
        sol.mip_primal = sol.primal;
        sol.mip_activity = sol.activity;
        sol.mip_objective = sol.lp_objective;
        sol.mip_bound = sol.lp_status == KS_STATUS_OPTIMAL ? sol.lp_objective : s.sense * -kInfinity;
        sol.mip_infeasibility = sol.lp_infeasibility;
    }
    return rc;
}

// Bonmin's own cutoff decrement, for an objective of unit size.
constexpr double kCutoffDecrement = 1e-5;

// One branch-and-bound search of Bonmin's (B-BB) over the model, with the
// run's limits and gaps; an integrality tolerance above 0 in place of Bonmin's own.
void run_bonmin(Model& m, InstructionMinlp& minlp, double seconds, double integer_tolerance,
                Bonmin::BonminSetup& bonmin, Bonmin::Bab& bb) {
    bonmin.initializeOptionsAndJournalist();
    // With a log open, the local solves' lines and their summaries go to it.
    const bool logged = log_print_level(m) > 0;
    log_to_model(*bonmin.journalist(), m);
    auto options = bonmin.options();
    options->SetStringValue("bonmin.algorithm", "B-BB");
    // No strong branching: where a trial solve of one side of a candidate
    // fails (a local solve of a nonconvex relaxation often does, and it is
    // read as infeasible), Bonmin's strong branching tightens the column's
    // bound to the other side in the solver itself and may then still branch
    // on that column, whose value the tightened bound now clamps to a whole
    // number: Osi's branching code asserts that it is fractional and aborts
    // the process. Tightening on a local solve's failure also cuts off
    // points that may be optimal. The plain rule branches on the most
    // fractional column and tightens nothing.
    options->SetStringValue("bonmin.variable_selection", "most-fractional");
    // The tree's own lines go to standard output whatever handler is given:
    // its local solves' summaries (one line each node) stand for them.
    options->SetIntegerValue("bonmin.bb_log_level", 0);
    options->SetIntegerValue("bonmin.nlp_log_level", 0);
    options->SetIntegerValue("bonmin.lp_log_level", 0);
    options->SetIntegerValue("print_level", 0);
    options->SetStringValue("sb", "yes");
    options->SetStringValue("bonmin.sos_constraints", "enable");
    options->SetStringValue("hessian_approximation", minlp.exact_hessian() ? "exact" : "limited-memory");
    // A relaxation whose integer column runs past what the integer search
    // holds is taken as unbounded there, not after thousands of iterations
    // that creep towards Ipopt's own limit of 1e20.
    options->SetNumericValue("diverging_iterates_tol", kLargestIntegerBound);
    // The relaxations keep the columns' bounds exactly: Ipopt's default
    // loosens each by a hair, and a product with a column without a bound
    // then falls without end there (X * Y at X = -1e-8 as Y grows), so that
    // every node looks better than any integer point and the search never
    // ends.
    options->SetNumericValue("bound_relax_factor", 0.0);
    if (minlp.in_units()) options->SetStringValue("nlp_scaling_method", "user-scaling");
    if (minlp.rescaled()) {
        // As the continuous path's second run: the rows in units of their
        // right-hand sides, and no exit at Ipopt's looser "acceptable" level.
        options->SetStringValue("nlp_scaling_method", "user-scaling");
        options->SetIntegerValue("acceptable_iter", 0);
        // Each row is met within the tolerance beside its own size (the
        // scaled error); the absolute floor on a row of 3E13, below its
        // rounding, left every relaxation to end on a step too small to
        // take, and the search went on to one that ran to its iteration
        // limit three times over.
        options->SetNumericValue("constr_viol_tol", std::max(1e-4, 1e-12 * minlp.largest_row_size()));
    }
    if (seconds > 0.0) options->SetNumericValue("bonmin.time_limit", seconds);
    const int nodes = m.int_parameter(kParamMipNodeLimit);
    if (nodes > 0) options->SetIntegerValue("bonmin.node_limit", nodes);
    const double relative = parameter_or_zero(m, kParamMipRelativeGap);
    if (relative > 0.0) options->SetNumericValue("bonmin.allowable_fraction_gap", relative);
    const double absolute = parameter_or_zero(m, kParamMipAbsoluteGap) * minlp.search_unit();
    if (absolute > 0.0) options->SetNumericValue("bonmin.allowable_gap", absolute);
    if (integer_tolerance > 0.0) options->SetNumericValue("bonmin.integer_tolerance", integer_tolerance);
    // A new incumbent must gain Bonmin's cutoff decrement on the last, an
    // absolute amount: with an objective of millionths every point after
    // the first was taken as no better, and a next-best search listed worse
    // solutions first. A small objective's decrement is taken at its size.
    if (minlp.objective_unit() != 1.0)
        options->SetNumericValue("bonmin.cutoff_decr", kCutoffDecrement * minlp.search_unit() / minlp.objective_unit());
    // An empty name: no option file is read from the working folder.
    bonmin.readOptionsFile("");
    bonmin.initialize(&minlp);
    // The search's own notes (the sets it adds as branching objects) go
    // through this handler whatever its level: never to standard output.
    minlp.log_lines().setLogLevel(logged ? 1 : 0);
    bonmin.nonlinearSolver()->passInMessageHandler(&minlp.log_lines());
    // The flag outlives a stopped search: each search starts without it.
    BonminAbortAll = false;
    bb(bonmin);
    BonminAbortAll = false;
}

using Clock = std::chrono::steady_clock;

// How far a point of whole numbers may break a row or bound, relative to its
// magnitude: rounding alone (with room for rows of many large terms).
constexpr double kWholePointFeasibility = 1e-9;
// 2^53: beyond it a double no longer holds every whole number.
constexpr double kLargestWholeDouble = 9007199254740992.0;

// How a search ended beyond what it left in the store's solution.
struct SearchEnd {
    bool stopped = false;    // the caller asked it to stop
    bool timed_out = false;  // the wall-clock deadline passed
    // A relaxation ran past the integer columns' range (see
    // InstructionMinlp::watch_integer_range): nothing more is searched for.
    bool past_integer_range = false;
    // The search's best bound in the model's sense (infinite: none), which
    // an answer proven optimal within the gap reports as its objective.
    double bound = -kInfinity;
};

// Takes x as the store's integer solution: integer columns rounded, the
// model evaluated there.
void take_point(ModelStore& s, const EvalContext& context, const BinaryExtension& extension, const double* x) {
    Solution& sol = s.solution;
    const int n = s.columns();
    sol.has_incumbent = true;
    sol.mip_primal.assign(x, x + n);
    for (int j = 0; j < n; ++j)
        if (s.column_types[j] != 'C') sol.mip_primal[j] = std::round(sol.mip_primal[j]);
    for (int j : extension.integers) sol.mip_primal[j] = std::round(sol.mip_primal[j]);
    // A set member that its 0-1 columns hold at 0 ends just inside that
    // bound in the interior-point solve: within 1e-7 of 0 it is 0.
    for (const auto& set : s.ordered_sets)
        for (int j : set.columns)
            if (std::fabs(sol.mip_primal[j]) <= 1e-7) sol.mip_primal[j] = 0.0;
    double objective = 0.0;
    if (evaluate_model(s, context, sol.mip_primal, objective, sol.mip_activity) != KSERR_NONE) {
        sol.mip_activity.assign(s.rows(), 0.0);
        objective = std::numeric_limits<double>::quiet_NaN();
    }
    sol.mip_objective = objective;
    sol.mip_infeasibility =
        std::max(violation_of(s, sol.mip_primal, sol.mip_activity), extension_violation(s, sol.mip_primal));
}

// The point meets the model in its own numbers: rows and bounds relative to
// their magnitudes in the model's units (feasibility_units, as the continuous path
// checks its answers: a row in millionths is not met when broken by a tenth
// of its size), integer columns whole and the reformulated conditions kept.
bool point_holds(const ModelStore& s, const EvalContext& context, const Units& units, const std::vector<double>& x,
                 const std::vector<double>& activity, double objective) {
    // Without continuous columns no solver's tolerance enters the point:
    // its rows hold but for rounding (X^2 <= 2e12 is broken at X = 1414214
    // by 1.2e6, a part in 1.6 million).
    bool continuous = false;
    for (int j = 0; j < s.columns() && !continuous; ++j) continuous = s.column_types[j] == 'C';
    const double tolerance = continuous ? kPointFeasibility : kWholePointFeasibility;
    if (!std::isfinite(objective) ||
        relative_violation(s, x, activity, &context, kTermFeasibility, false, &units) > tolerance)
        return false;
    for (int j = 0; j < s.columns(); ++j)
        if (s.column_types[j] != 'C' && x[j] != std::round(x[j])) return false;
    return extension_violation(s, x) <= 1e-6;
}

bool incumbent_holds(const ModelStore& s, const EvalContext& context, const Units& units) {
    const Solution& sol = s.solution;
    return sol.has_incumbent && point_holds(s, context, units, sol.mip_primal, sol.mip_activity, sol.mip_objective);
}

// A start value v of column j within its bounds, whole for an integer column.
double start_in_bounds(const ModelStore& s, int j, double v) {
    double lo = s.column_lower[j], up = s.column_upper[j];
    if (s.column_types[j] != 'C') {
        v = std::round(v);
        if (!is_infinite(lo)) lo = std::ceil(lo);
        if (!is_infinite(up)) up = std::floor(up);
    }
    if (!is_infinite(lo)) v = std::max(v, lo);
    if (!is_infinite(up)) v = std::min(v, up);
    return v;
}

// The start point (the given one, else 0) within the bounds, integer columns
// whole, taken as the integer solution when it meets the model: the least a
// search that found nothing knows.
bool take_start_point(ModelStore& s, const EvalContext& context, const Units& units, const BinaryExtension& extension) {
    std::vector<double> x(s.columns(), 0.0);
    for (int j = 0; j < s.columns(); ++j)
        x[j] = start_in_bounds(s, j, j < static_cast<int>(s.start_point.size()) ? s.start_point[j] : 0.0);
    double objective = 0.0;
    std::vector<double> activity;
    if (evaluate_model(s, context, x, objective, activity) != KSERR_NONE ||
        !point_holds(s, context, units, x, activity, objective))
        return false;
    take_point(s, context, extension, x.data());
    return true;
}

// Whether the model with its integer columns relaxed has a point: its
// continuous solve (at the model's own scale, rescaled where its first run
// is not confirmed) ends with one. Not where that solve says infeasible, or
// cannot tell.
bool relaxation_has_point(Model& m, pKSmodel handle, const ModelStore& s) {
    ModelStore relaxed = s;
    for (char& type : relaxed.column_types) type = 'C';
    relaxed.start_point = s.start_point;
    int st = KS_STATUS_UNKNOWN;
    const int rc = solve_continuous_once(m, handle, relaxed, &st);
    return rc == KSERR_NONE && relaxed.solution.has_lp &&
           (st == KS_STATUS_OPTIMAL || st == KS_STATUS_LOCAL_OPTIMAL || st == KS_STATUS_FEASIBLE ||
            st == KS_STATUS_UNBOUNDED);
}

// One search over the model (rows rescaled or not), its answer in
// s.solution. Along an improving ray (`ray`) it is not run: what is known is
// a point that meets the model, found without the objective, and with it
// that the model is unbounded.
int search_once(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension, bool rescaled, bool ray,
                double seconds, std::optional<Clock::time_point> deadline, SearchEnd& end, int* status) {
    // Before the search objects: Bonmin's relaxations run on Ipopt.
    const std::lock_guard<std::recursive_mutex> one_at_a_time(solvers_without_reentry());
    s.clear_solution();
    Solution& sol = s.solution;
    sol.method = kSolvedByBonmin;
    // Large coefficients on the integer columns take a tighter tolerance than the one set.
    const double set_tolerance = parameter_or_zero(m, kParamMipIntegerTolerance);
    const double integer_tolerance = integer_tolerance_for_coefficients(s, extension, set_tolerance);
    if (integer_tolerance != set_tolerance) sol.tightened_integer_tolerance = integer_tolerance;
    const double bonmin_tolerance = sol.tightened_integer_tolerance;  // 0: Bonmin's own
    const auto start = Clock::now();
    const HostInterruptHandler host_interrupts;
    Ipopt::SmartPtr<InstructionMinlp> minlp =
        new InstructionMinlp(m, handle, s, host_interrupts, extension, false, rescaled);
    if (deadline) minlp->set_deadline(*deadline);
    const int nodes = m.int_parameter(kParamMipNodeLimit);
    Bonmin::BonminSetup bonmin;
    Bonmin::Bab bb;
    minlp->watch(bb);
    const Units units = feasibility_units(s, minlp->context());
    auto search_stopped = [&](const InstructionMinlp& search) {
        end.stopped = end.stopped || search.stopped();
        end.timed_out = end.timed_out || search.timed_out();
        return search.stopped() || search.timed_out();
    };
    // Bonmin gives up by throwing, its own errors by pointer, when a
    // relaxation cannot be solved. Where an evaluation failed that is a
    // numeric error in the row that failed, as for a continuous model.
    bool gave_up = false;
    try {
        if (!ray) run_bonmin(m, *minlp, seconds, bonmin_tolerance, bonmin, bb);
    } catch (const Bonmin::TNLPSolver::UnsolvedError* error) {
        delete error;
        gave_up = true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        gave_up = true;
    }
    const int n = s.columns();
    if (minlp->unbounded()) {
        // The point the ray starts from meets the model.
        sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        sol.has_mip = true;
        take_point(s, minlp->context(), extension, minlp->unbounded_point().data());
        sol.mip_status = KS_STATUS_UNBOUNDED;
        sol.mip_bound = s.sense * -kInfinity;
        if (status != nullptr) *status = sol.mip_status;
        return KSERR_NONE;
    }
    if (gave_up) {
        sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        sol.has_mip = true;
        const bool past_range = minlp->past_integer_range();
        if (search_stopped(*minlp) || past_range) {
            // What the search had found before it was stopped stands as feasible.
            const CbcModel& tree = bb.model();
            if (tree.bestSolution() != nullptr && tree.getNumCols() >= n)
                take_point(s, minlp->context(), extension, minlp->model_point(tree.bestSolution(), n).data());
            if (sol.has_incumbent && !incumbent_holds(s, minlp->context(), units)) sol.has_incumbent = false;
            sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
            sol.mip_bound = s.sense * -kInfinity;
            if (status != nullptr) *status = sol.mip_status;
            if (end.stopped || end.timed_out) return end.stopped ? KSERR_INTERRUPTED : KSERR_TIME_LIMIT;
            end.past_integer_range = true;
            return KSERR_NONE;
        }
        sol.mip_status = KS_STATUS_NUMERICAL_ERROR;
        s.error_row = minlp->failed_row();
        if (status != nullptr) *status = sol.mip_status;
        return s.error_row == ModelStore::kNoErrorRow ? KSERR_NUMERIC_ERROR : KSERR_NONE;
    }
    sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    sol.has_mip = true;
    sol.mip_nodes = bb.numNodes();
    sol.nlp_iterations = bb.iterationCount();
    if (bb.bestSolution() != nullptr)
        take_point(s, minlp->context(), extension, minlp->model_point(bb.bestSolution(), n).data());
    // A verdict of infeasible stands only when a search with no objective
    // finds no point either: an objective that improves without bound leads
    // the relaxations astray, and Bonmin has called such feasible models
    // infeasible. A point found is reported as a feasible solution.
    bool feasibility_stopped = false;
    auto point_without_objective = [&](bool held = false) {
        Ipopt::SmartPtr<InstructionMinlp> feasibility =
            new InstructionMinlp(m, handle, s, host_interrupts, extension, true, rescaled);
        if (deadline) feasibility->set_deadline(*deadline);
        Bonmin::BonminSetup setup;
        Bonmin::Bab search;
        feasibility->watch(search);
        try {
            run_bonmin(m, *feasibility, seconds, bonmin_tolerance, setup, search);
        } catch (const Bonmin::TNLPSolver::UnsolvedError* error) {
            delete error;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
        }
        if (search_stopped(*feasibility)) feasibility_stopped = true;
        if (search.bestSolution() == nullptr) return false;
        take_point(s, feasibility->context(), extension, feasibility->model_point(search.bestSolution(), n).data());
        sol.mip_bound = s.sense * -kInfinity;
        // Against a tree's proof of infeasibility (`held`), a point that
        // meets the rows only within the search's absolute tolerances (rows
        // in units of 1e-8) is none: the convex model was then called
        // feasible, and had no point once that one was dropped.
        if (held && !incumbent_holds(s, feasibility->context(), units)) return sol.has_incumbent = false, false;
        return true;
    };
    const double bound = ray ? -kInfinity : bb.bestBound() / minlp->search_unit();
    sol.mip_bound = std::isfinite(bound) && std::fabs(bound) < 1e29 ? s.sense * bound : s.sense * -kInfinity;
    end.bound = sol.mip_bound;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const bool nodes_hit = nodes > 0 && sol.mip_nodes >= nodes;
    const bool limit_hit = (seconds > 0.0 && elapsed >= seconds) || nodes_hit;
    // Bonmin keeps its own clock, which can stop the search a moment before
    // ours reaches the limit: with the node count short of its limit, the
    // time limit is what ended it.
    const int limit_code = seconds > 0.0 && !nodes_hit ? KSERR_TIME_LIMIT : KSERR_LIMIT_REACHED;
    const bool stopped = minlp->stopped() || minlp->timed_out() || minlp->past_integer_range();
    int rc = KSERR_NONE;
    if (ray) {
        // The model is unbounded as soon as a point meets it.
        sol.mip_status = point_without_objective() ? KS_STATUS_UNBOUNDED : KS_STATUS_INFORUNB;
    } else {
        switch (bb.mipStatus()) {
            case Bonmin::Bab::FeasibleOptimal:
                // Proven for a convex model; otherwise the search was over local optima.
                sol.mip_status = is_convex(s) ? KS_STATUS_OPTIMAL : KS_STATUS_LOCAL_OPTIMAL;
                if (sol.mip_status == KS_STATUS_OPTIMAL) sol.mip_bound = sol.mip_objective;
                break;
            case Bonmin::Bab::ProvenInfeasible:
                // (not asked for a search that was stopped: see below)
                // Without one, the model is infeasible where it is convex or its
                // linear rows alone admit no point (2*X + 4*Y = 7 with X and Y
                // integer): the nonlinear rows cannot add one. A convex
                // model's tree that ended at its root proved nothing where
                // its relaxation, solved at its own scale, has a point (the
                // root's local solve failed): what is known is no point.
                sol.mip_status = stopped || minlp->held_at_domain_edge() ? KS_STATUS_UNKNOWN
                                 : point_without_objective(true)          ? KS_STATUS_FEASIBLE
                                 : is_convex(s) ? (bb.numNodes() > 0 || !extension.empty() ||
                                                           !relaxation_has_point(m, handle, s) ||
                                                           linear_rows_admit_no_point(m, handle, s)
                                                       ? KS_STATUS_INFEASIBLE
                                                       : KS_STATUS_UNKNOWN)
                                 : linear_rows_admit_no_point(m, handle, s) ? KS_STATUS_INFEASIBLE
                                                                            : KS_STATUS_LOCAL_INFEASIBLE;
                break;
            case Bonmin::Bab::UnboundedOrInfeasible:
                // A relaxation that improves without end: a point the search
                // without the objective finds is the most known (a feasible
                // model, whose objective may well have no bound).
                sol.mip_status = stopped || minlp->held_at_domain_edge() ? KS_STATUS_UNKNOWN
                                 : point_without_objective()              ? KS_STATUS_FEASIBLE
                                                                          : KS_STATUS_INFORUNB;
                break;
            case Bonmin::Bab::Feasible:
                sol.mip_status = KS_STATUS_FEASIBLE;
                rc = limit_code;
                break;
            default:
                sol.mip_status = KS_STATUS_UNKNOWN;
                if (limit_hit) rc = limit_code;
                break;
        }
    }
    // A search stopped at the domain's edge proves nothing either: its
    // best point is feasible; without one the row that failed is named,
    // as for a continuous model.
    if (minlp->held_at_domain_edge() && !stopped) {
        sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_NUMERICAL_ERROR;
        sol.mip_bound = s.sense * -kInfinity;
        if (!sol.has_incumbent) s.error_row = minlp->failed_row();
        rc = sol.has_incumbent                        ? KSERR_LIMIT_REACHED
             : s.error_row != ModelStore::kNoErrorRow ? KSERR_NONE
                                                      : KSERR_NUMERIC_ERROR;
    }
    // A search past the integer columns' range proves nothing: its best
    // point, if any, is feasible.
    if (minlp->past_integer_range() && !search_stopped(*minlp)) {
        end.past_integer_range = true;
        if (sol.has_incumbent && !incumbent_holds(s, minlp->context(), units)) sol.has_incumbent = false;
        sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
        sol.mip_bound = s.sense * -kInfinity;
        rc = KSERR_NONE;
    }
    // A stopped search proves nothing: its last point, if any, is feasible.
    if (search_stopped(*minlp) || feasibility_stopped) {
        if (sol.has_incumbent && !incumbent_holds(s, minlp->context(), units)) sol.has_incumbent = false;
        sol.mip_status = sol.has_incumbent ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
        sol.mip_bound = s.sense * -kInfinity;
        rc = end.stopped ? KSERR_INTERRUPTED : KSERR_TIME_LIMIT;
    }
    if (status != nullptr) *status = sol.mip_status;
    return rc;
}

}  // namespace

bool complete_continuous(Model& m, pKSmodel handle, ModelStore& s, std::vector<double>& x, double& objective,
                         std::vector<double>& activity, bool& ended, int& st, bool* rescaled_answer) {
    const Solution kept = s.solution;
    const int kept_error_row = s.error_row;
    const std::vector<double> given = s.start_point;
    std::vector<std::pair<int, std::pair<double, double>>> bounds;
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] == 'C') continue;
        bounds.push_back({j, {s.column_lower[j], s.column_upper[j]}});
        s.column_lower[j] = s.column_upper[j] = x[j];
    }
    s.start_point = x;
    st = KS_STATUS_UNKNOWN;
    const int rc = solve_continuous_once(m, handle, s, &st);
    if (rescaled_answer != nullptr) *rescaled_answer = s.solution.nlp_rescaled_answer;
    for (const auto& [j, b] : bounds) s.column_lower[j] = b.first, s.column_upper[j] = b.second;
    s.start_point = given;
    const Solution& sol = s.solution;
    ended = rc == KSERR_INTERRUPTED || rc == KSERR_TIME_LIMIT;
    const bool found = rc == KSERR_NONE && sol.has_lp && sol.primal.size() == x.size() &&
                       (st == KS_STATUS_OPTIMAL || st == KS_STATUS_LOCAL_OPTIMAL || st == KS_STATUS_FEASIBLE) &&
                       point_holds(s, context_of(m, handle), feasibility_units(s, context_of(m, handle)), sol.primal,
                                   sol.activity, sol.lp_objective);
    if (found) x = sol.primal, objective = sol.lp_objective, activity = sol.activity;
    s.solution = kept;
    s.error_row = kept_error_row;
    return found;
}

namespace {

bool rows_far_from_unit_size(const ModelStore& s, const EvalContext& context, bool one_term_rows = true);

// The walk over the integer solution's neighbours: each integer column
// moved up or down, by 1 and then by doubling steps while the objective
// keeps improving, the continuous columns solved again for each point
// (evaluated only, where the model has none). The integer solution moves to
// the best point found, until no neighbour at a step of 1 is better. Not
// made for a model with a 0-1 reformulation, or with too many integer
// columns to solve again for each neighbour.
struct Walk {
    bool made = false;     // the walk was made
    bool moved = false;    // a better point was found
    bool settled = false;  // no neighbour of the final point is better
    bool ended = false;    // a solve was stopped or ran out of time
    // Every continuous solve was proven optimal (or none was needed).
    bool completions_optimal = true;
};

// The objective's size, at most 1: the largest of its value and slopes at
// the start point and at x (1 where they tell nothing).
double objective_unit(const ModelStore& s, const EvalContext& context, const std::vector<double>& x) {
    const InstructionModel& im = s.instructions->with_tapes();
    std::vector<double> start(s.columns());
    for (int j = 0; j < s.columns(); ++j) start[j] = start_value(s, j);
    double size = 0.0;
    for (const std::vector<double>* at : std::initializer_list<const std::vector<double>*>{&start, &x}) {
        double v = 0.0;
        std::vector<double> g;
        if (static_cast<int>(at->size()) != s.columns() || im.tape(-1).gradient(at->data(), v, g, &context) != KSERR_NONE)
            continue;
        size = std::max(size, std::fabs(v));
        for (double d : g) size = std::max(size, std::fabs(d));
    }
    return size > 0.0 && std::isfinite(size) ? std::min(1.0, size) : 1.0;
}

// The model's own objective at x where the store holds a 0-1 form of its
// kinks (made at load or by the rewrite), else `stored`, the store's own.
// The form's columns may stray from their terms' values within a row's
// tolerance of its big M: a walk that judged points by them took a breach
// of 6 in a row of 1.6E7 for a gain of 13.7, above the optimum, and called
// the search's optimal answer refuted.
double own_objective(const ModelStore& s, const std::vector<double>& x, double stored) {
    const InstructionModel* own = s.linearized_from != nullptr ? s.linearized_from.get()
                                  : s.nonsmooth != nullptr && s.nonsmooth->original != nullptr
                                      ? s.nonsmooth->original.get()
                                      : nullptr;
    if (own == nullptr || own->kind(-1) == RowAnalysis::Linear || own->variables > static_cast<int>(x.size()) ||
        own->tape(-1).nodes.empty())
        return stored;
    double v = 0.0;
    return own->tape(-1).evaluate(x.data(), v, nullptr) == KSERR_NONE && std::isfinite(v) ? v : stored;
}

Walk walk_neighbours(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension) {
    constexpr int kMostColumnsSolvedAgain = 10;
    constexpr long kMostSolves = 400, kMostEvaluations = 200000;
    Solution& sol = s.solution;
    Walk walk;
    if (!extension.empty() || !sol.has_incumbent) return walk;
    std::vector<int> integers;
    bool continuous = false;
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] == 'C') continuous = true;
        else integers.push_back(j);
    }
    if (continuous && static_cast<int>(integers.size()) > kMostColumnsSolvedAgain) return walk;
    walk.made = true;
    const EvalContext context = context_of(m, handle);
    const Units units = feasibility_units(s, context);
    const long budget = continuous ? kMostSolves : kMostEvaluations;
    long spent = 0;
    // Linear rows of whole columns alone hold but for rounding at any whole
    // point, whatever tolerance the continuous columns' rows take: a step
    // of 4 past X2 >= -4194304 is no breach of a part in a million.
    const InstructionModel& im = *s.instructions;
    std::vector<bool> whole_row(s.rows(), true);
    for (int i = 0; i < s.rows(); ++i) whole_row[i] = i >= im.constraints || im.kind(i) == RowAnalysis::Linear;
    for (int j = 0; j < s.columns(); ++j)
        if (s.column_types[j] == 'C')
            for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) whole_row[s.row_indices[k]] = false;
    // (beside the row's side and its terms' sizes, for rounding)
    auto whole_rows_hold = [&](const std::vector<double>& y, const std::vector<double>& activity) {
        std::vector<double> terms(s.rows(), 0.0);
        for (int j = 0; j < s.columns() && j < static_cast<int>(y.size()); ++j)
            for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
                terms[s.row_indices[k]] += std::fabs(s.coefficients[k] * y[j]);
        for (int i = 0; i < s.rows() && i < static_cast<int>(activity.size()); ++i) {
            if (!whole_row[i]) continue;
            const double lower = s.row_lower[i], upper = s.row_upper[i], a = activity[i];
            const double size = std::max(1.0, terms[i]);
            if (!is_infinite(lower) && lower - a > kWholePointFeasibility * std::max(size, std::fabs(lower))) return false;
            if (!is_infinite(upper) && a - upper > kWholePointFeasibility * std::max(size, std::fabs(upper))) return false;
        }
        return true;
    };
    // The points' continuous solves start with their rescaled run where
    // the search did (rows far from unit size), and once one stands on it
    // (the same rows, the same scales): each neighbour of a point with a row
    // of 8.1E12 ran Ipopt's 3,000 iterations unscaled first.
    struct RescaledFirst {
        ModelStore& s;
        const bool kept = s.nlp_rescaled_first;
        ~RescaledFirst() { s.nlp_rescaled_first = kept; }
    } rescaled_first{s};
    if (continuous && rows_far_from_unit_size(s, context)) s.nlp_rescaled_first = true;
    // The point with the integer columns of y, its objective (minimised) in v.
    auto value_at = [&](std::vector<double>& y, double& v) {
        // (each point's solve a step of the search: none past its deadline)
        if (past_deadline(s)) return walk.ended = true, false;
        ++spent;
        double objective = 0.0;
        std::vector<double> activity;
        if (continuous) {
            int st = KS_STATUS_UNKNOWN;
            bool rescaled_answer = false;
            const bool found = complete_continuous(m, handle, s, y, objective, activity, walk.ended, st, &rescaled_answer);
            if (rescaled_answer) s.nlp_rescaled_first = true;
            // (a convex model's continuous solve proves an optimum, or infeasibility)
            if (st != (found ? KS_STATUS_OPTIMAL : KS_STATUS_INFEASIBLE) && st != KS_STATUS_LOCAL_INFEASIBLE)
                walk.completions_optimal = false;
            if (!found || !whole_rows_hold(y, activity)) return false;
        } else if (evaluate_model(s, context, y, objective, activity) != KSERR_NONE ||
                   !point_holds(s, context, units, y, activity, objective)) {
            return false;
        }
        v = s.sense * own_objective(s, y, objective);
        return true;
    };
    auto current = [&]() { return s.sense * own_objective(s, sol.mip_primal, sol.mip_objective); };
    auto within_bounds = [&](int j, double v) {
        return (is_infinite(s.column_lower[j]) || v >= s.column_lower[j]) &&
               (is_infinite(s.column_upper[j]) || v <= s.column_upper[j]);
    };
    // Better by more than the continuous columns' solves leave to their
    // tolerances (a row met within 1e-8 gains as much), beside the
    // objective's own size where that is below 1 (an objective in
    // millionths gained 9e-5 of itself at the search's point, below a floor
    // of 1e-7, and stayed "optimal" short of its optimum).
    const double unit = objective_unit(s, context, sol.mip_primal);
    auto better = [unit](double v, double than) { return v < than - 1e-7 * (unit + std::fabs(than)); };
    // A model with continuous columns: those of the point itself first.
    if (continuous) {
        std::vector<double> y = sol.mip_primal;
        double v = 0.0;
        if (value_at(y, v) && better(v, current())) {
            take_point(s, context, extension, y.data());
            walk.moved = true;
        }
        if (walk.ended) return walk;
    }
    while (spent < budget) {
        std::vector<double> best_x;
        const double here = current();
        double best = here;
        for (int j : integers) {
            for (double d : {-1.0, 1.0}) {
                double last = here;
                for (double step = 1.0; spent < budget; step *= 2.0) {
                    std::vector<double> y = sol.mip_primal;
                    y[j] += d * step;
                    // (no further than a double holds each whole number)
                    if (std::fabs(y[j]) > kLargestWholeDouble || !within_bounds(j, y[j])) break;
                    double v = 0.0;
                    if (!value_at(y, v)) {
                        if (walk.ended) return walk;
                        break;
                    }
                    // On while the objective does not turn worse: a gain too
                    // small to tell from rounding at one step shows at a longer one.
                    if (v > last + 1e-12 * (unit + std::fabs(last))) break;
                    last = v;
                    if (better(v, best)) best = v, best_x = y;
                }
            }
        }
        if (best_x.empty()) {
            walk.settled = true;
            return walk;
        }
        take_point(s, context, extension, best_x.data());
        walk.moved = true;
    }
    return walk;
}

// The walk proves the point optimal for a convex model with one integer
// column: the best objective over its continuous columns is convex in that
// column's value, so no better whole neighbour means no better whole value.
bool walk_proves_optimum(const ModelStore& s, const Walk& walk) {
    return walk.settled && walk.completions_optimal && s.integer_columns() == 1 && is_convex(s);
}

// Whether the integer solution the search calls optimal (or locally so)
// stands: no neighbour is better (see walk_neighbours). A point the walk
// improves on is kept as feasible, unless the search's bound (convex
// model) still holds it.
bool checked_answer(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension, double bound,
                    bool& ended) {
    Solution& sol = s.solution;
    ended = false;
    const bool claims = sol.mip_status == KS_STATUS_OPTIMAL || sol.mip_status == KS_STATUS_LOCAL_OPTIMAL;
    if (!claims || !sol.has_incumbent) {
        if (claims) sol.mip_status = KS_STATUS_UNKNOWN, sol.mip_bound = s.sense * -kInfinity;
        return false;
    }
    const double claimed = sol.mip_objective;
    const Walk walk = walk_neighbours(m, handle, s, extension);
    ended = walk.ended;
    if (!walk.made || (!walk.moved && walk.settled)) return true;
    // A convex model's search bound holds every whole point: a better
    // neighbour of an answer that was within the optimality gap of it (the
    // search stops there) is within it too, unless it passes the bound.
    if (walk.moved && sol.mip_status == KS_STATUS_OPTIMAL && is_convex(s) && std::isfinite(bound) &&
        !is_infinite(bound) && s.sense * sol.mip_objective < s.sense * claimed &&
        s.sense * sol.mip_objective >= s.sense * bound - 1e-9 * (std::fabs(bound) + std::fabs(claimed))) {
        sol.mip_bound = sol.mip_objective;
        return true;
    }
    sol.mip_status = KS_STATUS_FEASIBLE;
    sol.mip_bound = s.sense * -kInfinity;
    return false;
}

// Drops an integer solution that does not meet the model in its own numbers.
void drop_unfit_incumbent(ModelStore& s, const EvalContext& context, const Units& units) {
    if (s.solution.has_incumbent && !incumbent_holds(s, context, units)) s.solution.has_incumbent = false;
}

// The columns of the integer solution that no row holds (nor a condition)
// back at their start values within their bounds: a point found without the
// objective may have taken such a column far out (Z at 5e4, where the
// objective's - @EXP(Z) has no value), and any value of it meets the rows.
void start_columns_in_no_row(ModelStore& s, const EvalContext& context, const BinaryExtension& extension) {
    const int n = s.columns();
    Solution& sol = s.solution;
    if (static_cast<int>(sol.mip_primal.size()) != n || !extension.empty()) return;
    std::vector<bool> held = columns_in_conditions(s);
    for (int j = 0; j < n; ++j) held[j] = held[j] || s.column_starts[j + 1] > s.column_starts[j];
    const InstructionModel& im = *s.instructions;
    for (int i = 0; i < im.constraints; ++i)
        if (im.kind(i) != RowAnalysis::Linear)
            for (int c : im.parts(i).nonlinear_columns) held[c] = true;
    std::vector<double> x = sol.mip_primal;
    for (int j = 0; j < n; ++j) {
        if (held[j]) continue;
        x[j] = start_in_bounds(s, j, start_value(s, j));
    }
    if (x != sol.mip_primal) take_point(s, context, extension, x.data());
}

// The search's answer asks for a second search, its rows scaled the other way: an
// answer the check refuted, an infeasible verdict (a local solve may have
// failed on the model's scale), or no more than a point found without the
// objective.
bool worth_a_second_search(const Solution& sol, int rc, bool refuted) {
    if (refuted) return true;
    if (rc != KSERR_NONE) return false;
    switch (sol.mip_status) {
        case KS_STATUS_INFEASIBLE:
        case KS_STATUS_LOCAL_INFEASIBLE:
        case KS_STATUS_INFORUNB:
        case KS_STATUS_FEASIBLE:
            return true;
        default: return false;
    }
}

// Per row, whether it can bind: a linear row whose activity cannot reach
// its limits with each column within what its bounds and the linear rows
// allow never binds (A + B + C <= 1E12 with each column within millions),
// and its size tells nothing of the rows the local solves must meet.
std::vector<bool> rows_that_can_bind(const ModelStore& s) {
    const int m = s.rows();
    const std::vector<double> reach = implied_magnitudes(s, *s.instructions);
    std::vector<double> least(m, 0.0), greatest(m, 0.0);
    for (int j = 0; j < s.columns(); ++j) {
        const double lo = std::max(is_infinite(s.column_lower[j]) ? -HUGE_VAL : s.column_lower[j], -reach[j]);
        const double up = std::min(is_infinite(s.column_upper[j]) ? HUGE_VAL : s.column_upper[j], reach[j]);
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const double a = s.coefficients[k];
            if (a == 0.0 || !std::isfinite(a)) continue;
            least[s.row_indices[k]] += a > 0.0 ? a * lo : a * up;
            greatest[s.row_indices[k]] += a > 0.0 ? a * up : a * lo;
        }
    }
    // A clear margin: a row that alone bounds a column (X <= 1E20) reaches
    // its limit through the magnitude it gives that column.
    auto within = [](double reach, double limit) { return !(std::fabs(limit - reach) > 1e-6 * std::fabs(limit)); };
    std::vector<bool> can(m);
    for (int i = 0; i < m; ++i) {
        const double lo = s.row_lower[i], up = s.row_upper[i];
        can[i] = (!is_infinite(lo) && (!(least[i] > lo) || within(least[i], lo))) ||
                 (!is_infinite(up) && (!(greatest[i] < up) || within(greatest[i], up)));
    }
    return can;
}

// Rows whose right-hand sides are far from unit size (1e6 and more):
// Ipopt's tolerances are absolute, and on a row of 1e14, whose rounding
// alone is above them, its relaxations do not converge, so each node runs
// to Ipopt's iteration limit and the search takes seconds to minutes where
// the same model in other units takes a fraction of one. Such a model is
// searched with its rows rescaled first. (Large coefficients alone, as in a
// switch X <= 1E12 * Y, are left to the search as it stands, and so are the
// rows a 0-1 form of kinks adds, whose right-hand sides are its switches'
// big Ms, and linear rows below 1e9: searched rescaled, models whose kinks'
// arguments reach millions ran their relaxations to their iteration limits
// for minutes, where as they stand they are answered in a second.)
bool rows_far_from_unit_size(const ModelStore& s, const EvalContext& context, bool one_term_rows) {
    constexpr double kFarSize = 1e6;
    // A linear row's rounding is its terms' spacing alone: 1.2e-7 at 1e9,
    // far below Ipopt's tolerance on a row's breach (1e-4). (A row of kinks
    // is one in the 0-1 form the search takes.)
    constexpr double kFarLinear = 1e9;
    const InstructionModel& im = *s.instructions;
    const int own_rows = s.linearized_from != nullptr ? s.linearized_from->constraints
                         : s.nonsmooth != nullptr && s.nonsmooth->original != nullptr
                             ? s.nonsmooth->original->constraints
                             : s.rows();
    // Without `one_term_rows` (the tree search's choice), a linear row of
    // one continuous term is a bound on its column, met exactly at any size (no terms'
    // sum to round): X2 >= -3.1E12 as a row had the search rescaled, its
    // relaxations ran to their iteration limits, and the model took 45 s
    // for a worse point where as written it took 0.6 s. (The continuous
    // solves of the walk over neighbours still start rescaled there: their
    // first run as written spent its iterations on such a row.)
    // (A whole column's row still counts: at 1E16 its relaxations took
    // 52 iterations as written where rescaled they took 8.)
    const std::vector<bool> can_bind = rows_that_can_bind(s);
    std::vector<int> terms(s.rows(), 0);
    for (int j = 0; j < s.columns(); ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            terms[s.row_indices[k]] += s.column_types[j] == 'C' ? 1 : 2;
    for (int i = 0; i < std::min(own_rows, s.rows()); ++i) {
        const bool linear = im.kind(i) == RowAnalysis::Linear;
        if (linear && (!can_bind[i] || (terms[i] <= 1 && !one_term_rows))) continue;
        const double size = std::fabs(im.constant(i));
        if (std::isfinite(size) && !is_infinite(size) && size >= (linear ? kFarLinear : kFarSize)) return true;
    }
    const std::vector<double> small = small_row_factors(s, context);
    return std::any_of(small.begin(), small.end(), [](double f) { return f != 1.0; });
}

// The most 0-1 columns whose ways are each tried for a point.
constexpr int kMostTriedBinaries = 4;

// A point of the model that its searches' local solves missed: its integer
// columns at the start point (the given one, else 0, within the bounds),
// each way of its 0-1 columns (at most kMostTriedBinaries), the continuous
// columns solved as a continuous model with those fixed. Taken as the
// integer solution where it meets the model.
bool point_at_start(Model& m, pKSmodel handle, ModelStore& s, const BinaryExtension& extension, bool& ended) {
    std::vector<int> binaries;
    for (int j = 0; j < s.columns(); ++j)
        if (s.column_types[j] == 'B') binaries.push_back(j);
    if (static_cast<int>(binaries.size()) > kMostTriedBinaries) return false;
    for (int way = 0; way < (1 << binaries.size()) && !ended; ++way) {
        std::vector<double> x(s.columns());
        for (int j = 0; j < s.columns(); ++j)
            x[j] = start_in_bounds(s, j, j < static_cast<int>(s.start_point.size()) ? s.start_point[j] : 0.0);
        for (size_t k = 0; k < binaries.size(); ++k) x[binaries[k]] = (way >> k) & 1;
        double objective = 0.0;
        std::vector<double> activity;
        int completed = KS_STATUS_UNKNOWN;
        const bool found = complete_continuous(m, handle, s, x, objective, activity, ended, completed);
        if (!found) continue;
        take_point(s, context_of(m, handle), extension, x.data());
        return true;
    }
    return false;
}

}  // namespace

int solve_mixed_integer_once(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    const DenseAlgebraOnOneThread one_thread;  // the same search on any number of cores
    if (s.instructions->has_cone()) return KSERR_NOT_AVAILABLE;
    BinaryExtension extension;
    if (int rc = build_binary_extension(s, false, extension); rc != KSERR_NONE) return rc;
    if (s.integer_columns() == 0 && extension.empty()) return solve_as_continuous(m, handle, s, status);
    // The time limit holds for the whole solve: for a convex search that
    // leaves the model to this one, and for the steps after the tree search
    // (the check of its answer, the walk over neighbours), whose solves on
    // the store each took the whole limit afresh (a twin with its rows in
    // 1e10 ran 88 s past a limit of 60).
    const double limit = time_limit_seconds(
        m, {kParamMipTimeLimit, kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]});
    std::optional<Clock::time_point> whole_end;
    if (limit > 0.0)
        whole_end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    const SearchDeadlineOnStore whole_search(s, whole_end);
    // A convex integer QP has a search of its own.
    if (extension.empty())
        if (const std::optional<int> rc = solve_convex_integer_qp(m, handle, s, status)) return *rc;
    const auto start = Clock::now();
    const double seconds = seconds_allowed(limit, s);
    std::optional<Clock::time_point> deadline;
    if (seconds > 0.0)
        deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Along an improving ray the search is not run (see has_improving_ray),
    // nor along one through the objective's nonlinear terms from the start
    // (growing_ray: - @EXP(Z) with Z in no row), which the point found must
    // have as well; else the model is searched as any other. (Searched, such
    // a model ended "feasible" at a point whose objective overflowed.)
    // Rays are sought too where the extension holds switch rows alone, which
    // every point of the model meets (MIN = X^2 - Y^2 + 3 * X over a whole Y with
    // X + 1E3 * Y >= 1 gained one, no ray was sought, and the search ended
    // "Feasible" 4.23, or with no point (193) with X in thousandths, where
    // the model is unbounded).
    const bool rows_alone = extension.empty() || (extension.binaries == 0 && s.semicontinuous.empty() &&
                                                  s.ordered_sets.empty() && s.all_different.empty() &&
                                                  s.excluded_assignments.empty());
    const EvalContext context = context_of(m, handle);
    bool ray = rows_alone && has_improving_ray(s);
    bool nonlinear_ray = false;
    if (!ray && rows_alone) {
        std::vector<double> start_point(s.columns()), direction;
        for (int j = 0; j < s.columns(); ++j) start_point[j] = start_value(s, j);
        nonlinear_ray = growing_ray(s, context, start_point, direction);
    }
    SearchEnd end;
    const bool rescaled_first = !ray && !nonlinear_ray && extension.empty() && rows_far_from_unit_size(s, context, false);
    int rc = search_once(m, handle, s, extension, rescaled_first, ray || nonlinear_ray, seconds, deadline, end, status);
    Solution& sol = s.solution;
    if (nonlinear_ray) {
        if (sol.has_incumbent) start_columns_in_no_row(s, context, extension);
        std::vector<double> direction;
        const bool point_on_ray =
            sol.has_incumbent && sol.mip_status == KS_STATUS_UNBOUNDED && growing_ray(s, context, sol.mip_primal, direction);
        if (point_on_ray || end.stopped || end.timed_out) {
            ray = true;
        } else {
            // No point, or none the ray runs from: the model is searched as
            // any other (an infeasible one is proven so there).
            end = SearchEnd{};
            rc = search_once(m, handle, s, extension, rows_far_from_unit_size(s, context, false), false, seconds, deadline, end, status);
        }
    }
    const Units units = feasibility_units(s, context);
    drop_unfit_incumbent(s, context, units);
    bool ended = end.stopped || end.timed_out;
    const bool claimed = sol.mip_status == KS_STATUS_OPTIMAL || sol.mip_status == KS_STATUS_LOCAL_OPTIMAL;
    const bool refuted = !ended && !ray && claimed && !checked_answer(m, handle, s, extension, end.bound, ended);
    if (!ended && !ray && !end.past_integer_range && worth_a_second_search(sol, rc, refuted)) {
        const Solution first = s.solution;
        const int first_rc = rc, first_error_row = s.error_row;
        const std::vector<double> given = s.start_point;
        if (first.has_incumbent) s.start_point = first.mip_primal;
        const double left =
            deadline ? std::max(0.01, std::chrono::duration<double>(*deadline - Clock::now()).count()) : 0.0;
        int second_status = KS_STATUS_UNKNOWN;
        rc = search_once(m, handle, s, extension, !rescaled_first, false, left, deadline, end, &second_status);
        s.start_point = given;
        drop_unfit_incumbent(s, context, units);
        ended = end.stopped || end.timed_out;
        const bool second_claims = sol.mip_status == KS_STATUS_OPTIMAL || sol.mip_status == KS_STATUS_LOCAL_OPTIMAL;
        bool second_ended = false;
        const bool confirmed = !ended && second_claims && checked_answer(m, handle, s, extension, end.bound, second_ended);
        ended = ended || second_ended;
        const int iterations = first.nlp_iterations + sol.nlp_iterations, nodes = first.mip_nodes + sol.mip_nodes;
        if (!confirmed) {
            // The better point of the two searches, as feasible; without
            // one, the first search's verdict where the second agrees.
            const bool second_better =
                sol.has_incumbent && (!first.has_incumbent || s.sense * sol.mip_objective < s.sense * first.mip_objective);
            const bool agree = !sol.has_incumbent && !first.has_incumbent && sol.mip_status == first.mip_status;
            if (!second_better) {
                s.solution = first;
                s.error_row = first_error_row;
                rc = first_rc;
            }
            if (sol.has_incumbent) {
                sol.mip_status = KS_STATUS_FEASIBLE;
                sol.mip_bound = s.sense * -kInfinity;
            } else if (!agree && !ended) {
                sol.mip_status = KS_STATUS_UNKNOWN;
                rc = KSERR_NONE;
            }
        }
        sol.nlp_iterations = iterations;
        sol.mip_nodes = nodes;
    }
    // Before a model is called locally infeasible, its own start is tried.
    if (!ended && !ray && extension.empty() && !sol.has_incumbent && sol.mip_status == KS_STATUS_LOCAL_INFEASIBLE &&
        point_at_start(m, handle, s, extension, ended)) {
        sol.mip_status = KS_STATUS_FEASIBLE;
        sol.mip_bound = s.sense * -kInfinity;
    }
    // A model the search calls infeasible, or left without a point, may
    // still be met by its start point.
    if (!sol.has_incumbent && sol.mip_status != KS_STATUS_NUMERICAL_ERROR &&
        take_start_point(s, context, units, extension)) {
        sol.mip_status = ray && sol.mip_status == KS_STATUS_INFORUNB ? KS_STATUS_UNBOUNDED : KS_STATUS_FEASIBLE;
        sol.mip_bound = s.sense * -kInfinity;
    }
    // A feasible point that the search reached from the start along a ray
    // the model is unbounded on (an @EXP whose growth stopped its
    // relaxations short of a large size): the model is unbounded.
    if (!ended && !ray && rc != KSERR_INTERRUPTED && sol.has_incumbent && sol.mip_status == KS_STATUS_FEASIBLE &&
        extension.empty()) {
        std::vector<double> start_point(s.columns()), travelled(s.columns());
        for (int j = 0; j < s.columns(); ++j) {
            start_point[j] = start_value(s, j);
            travelled[j] = sol.mip_primal[j] - start_point[j];
        }
        if (follow_ray(s, context_of(m, handle), sol.mip_primal, travelled) == AlongRay::Unbounded) {
            sol.mip_status = KS_STATUS_UNBOUNDED;
            sol.mip_bound = s.sense * -kInfinity;
            rc = KSERR_NONE;
        }
    }
    // A feasible point is walked to better neighbours where that is cheap
    // (no continuous columns) or may prove it: a convex model with one
    // integer column has its optimum where no neighbour is better (see
    // walk_proves_optimum).
    const bool provable = s.integer_columns() == 1 && is_convex(s);
    if (!ended && !ray && rc == KSERR_NONE && sol.has_incumbent && sol.mip_status == KS_STATUS_FEASIBLE &&
        (provable || s.integer_columns() == s.columns())) {
        const Walk walk = walk_neighbours(m, handle, s, extension);
        ended = walk.ended;
        if (!ended && provable && walk_proves_optimum(s, walk)) {
            sol.mip_status = KS_STATUS_OPTIMAL;
            sol.mip_bound = sol.mip_objective;
        }
    }
    // A step after the tree search that ended before the deadline was stopped by the caller.
    if (ended) rc = end.stopped || (!end.timed_out && !past_deadline(s)) ? KSERR_INTERRUPTED : KSERR_TIME_LIMIT;
    sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != nullptr) *status = sol.mip_status;
    return rc;
}

}  // namespace korva
