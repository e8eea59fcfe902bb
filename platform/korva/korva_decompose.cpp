// Independent blocks solved apart: a model whose block structure leaves no
// row or column linking two blocks falls apart into smaller models. Each part
// is copied into a model of its own and solved by the library's LP or MIP
// solve on worker threads; the answers are put together into the whole
// model's solution. Parts without matrix entries (empty rows, columns in no
// row) are settled directly.
//
// The caller's callbacks are called on the calling thread, which waits for
// the workers: the progress callback every few milliseconds (a nonzero answer
// stops every part), the MIP callback once with the combined incumbent.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "korva_blocks.h"
#include "korva_lp_support.h"
#include "korva_model_store.h"
#include "korva_threads.h"

namespace korva {
namespace {

constexpr int kParamDecomposition = 1027;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct Part {
    std::vector<int> rows, columns;  // model indices, in model order
    bool has_entries = false;
};

// What the solve of one part leaves behind (part-local vectors).
struct PartResult {
    int rc = KSERR_NONE;
    int status = KS_STATUS_UNKNOWN;
    bool has_point = false;
    double objective = 0.0;  // without the model's constant
    double bound = 0.0;      // MIP: the part's proven bound
    bool bound_known = true;
    int simplex_iterations = 0, barrier_iterations = 0, nodes = 0;
    double tightened_integer_tolerance = 0.0;  // MIP: see Solution
    std::vector<double> primal, duals, reduced_costs;
};

// The parts of the structure, one per block number; false when some entry
// lies in a row and a column of different blocks (the blocks are linked).
bool split_parts(const ModelStore& s, std::vector<Part>& parts) {
    const auto& b = s.block_structure;
    if (b.empty() || b.blocks < 2 || static_cast<int>(b.row_blocks.size()) != s.rows() ||
        static_cast<int>(b.column_blocks.size()) != s.columns())
        return false;
    for (int j = 0; j < s.columns(); ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            if (b.row_blocks[s.row_indices[k]] != b.column_blocks[j]) return false;
    parts.assign(b.blocks, Part{});
    for (int i = 0; i < s.rows(); ++i) parts[b.row_blocks[i]].rows.push_back(i);
    for (int j = 0; j < s.columns(); ++j) {
        Part& p = parts[b.column_blocks[j]];
        p.columns.push_back(j);
        if (s.column_starts[j + 1] > s.column_starts[j]) p.has_entries = true;
    }
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const Part& p) { return p.rows.empty() && p.columns.empty(); }),
                parts.end());
    // One part is the whole model: nothing to gain.
    return parts.size() >= 2;
}

// A part without entries: each row has activity 0, each column goes to the
// bound its cost prefers (integer columns to whole values).
void settle_loose_part(const ModelStore& s, const Part& p, bool integer, PartResult& r) {
    constexpr double kTolerance = 1e-9;
    r.status = integer ? KS_STATUS_OPTIMAL : KS_STATUS_BASIC_OPTIMAL;
    r.has_point = true;
    bool infeasible = false, unbounded = false;
    for (int i : p.rows)
        if (s.row_lower[i] > kTolerance * (1.0 + std::fabs(s.row_lower[i])) ||
            s.row_upper[i] < -kTolerance * (1.0 + std::fabs(s.row_upper[i])))
            infeasible = true;
    r.duals.assign(p.rows.size(), 0.0);
    r.primal.assign(p.columns.size(), 0.0);
    r.reduced_costs.assign(p.columns.size(), 0.0);
    for (size_t k = 0; k < p.columns.size(); ++k) {
        const int j = p.columns[k];
        double lower = s.column_lower[j], upper = s.column_upper[j];
        if (integer && s.column_types[j] != 'C') {
            if (!is_infinite(lower)) lower = std::ceil(lower - kTolerance);
            if (!is_infinite(upper)) upper = std::floor(upper + kTolerance);
        }
        if (lower > upper) {
            infeasible = true;
            continue;
        }
        const double cost = s.sense * s.objective[j];  // as a minimisation
        double x = 0.0;
        if (cost > 0.0) {
            if (is_infinite(lower)) unbounded = true;
            x = is_infinite(lower) ? (is_infinite(upper) ? 0.0 : std::min(0.0, upper)) : lower;
        } else if (cost < 0.0) {
            if (is_infinite(upper)) unbounded = true;
            x = is_infinite(upper) ? (is_infinite(lower) ? 0.0 : std::max(0.0, lower)) : upper;
        } else {
            x = std::clamp(0.0, is_infinite(lower) ? -kInfinity : lower, is_infinite(upper) ? kInfinity : upper);
        }
        r.primal[k] = x;
        r.reduced_costs[k] = s.objective[j];
        r.objective += s.objective[j] * x;
    }
    r.bound = r.objective;
    if (infeasible) {
        r.status = KS_STATUS_INFEASIBLE;
        r.has_point = false;
    } else if (unbounded) {
        r.status = KS_STATUS_UNBOUNDED;
    }
}

// The part as a model of its own: the parameters of the whole (without the
// decomposition and, with several threads, without log lines), its rows,
// columns, start values and priorities.
pKSmodel make_part_model(Model& m, const ModelStore& s, const Part& p, const std::vector<int>& row_position,
                         bool quiet) {
    auto* sub = new Model(m.environment);
    pKSmodel handle = models().add(sub);
    sub->parameters = m.parameters;
    sub->parameters.set_int(kParamDecomposition, 1);
    if (quiet) sub->parameters.set_int(kParamLpPrintLevel, 0);
    ModelStore& ps = store_of(*sub);
    const int nc = static_cast<int>(p.columns.size()), nr = static_cast<int>(p.rows.size());
    std::vector<double> objective(nc), cl(nc), cu(nc), rl(nr), ru(nr);
    std::vector<char> types(nc);
    std::vector<Triple> triples;
    for (int k = 0; k < nc; ++k) {
        const int j = p.columns[k];
        objective[k] = s.objective[j];
        cl[k] = s.column_lower[j];
        cu[k] = s.column_upper[j];
        types[k] = s.column_types[j];
        for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e)
            triples.push_back({row_position[s.row_indices[e]], k, s.coefficients[e]});
    }
    for (int t = 0; t < nr; ++t) rl[t] = s.row_lower[p.rows[t]], ru[t] = s.row_upper[p.rows[t]];
    set_linear_program(ps, s.sense, 0.0, std::move(objective), std::move(rl), std::move(ru), triples, std::move(cl),
                       std::move(cu), std::move(types));
    if (!s.start_point.empty())
        for (int j : p.columns) ps.start_point.push_back(s.start_point[j]);
    if (!s.priorities.empty())
        for (int j : p.columns) ps.priorities.push_back(s.priorities[j]);
    ps.plain_search = quiet;
    return handle;
}

// Whether any sub-solve should stop: the caller's callback said so.
int stop_requested(pKSmodel, int, void* user_data) {
    return static_cast<std::atomic<bool>*>(user_data)->load() ? 1 : 0;
}

// The time left of each time limit the whole model has, for a part started
// after `spent` seconds; false when one of them has run out.
bool pass_time_left(const Model& m, Model& sub, double spent) {
    bool left = true;
    for (int id : {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1], kParamMipTimeLimit}) {
        const double limit = m.double_parameter(id);
        if (limit <= 0.0) continue;
        const double rest = limit - spent;
        if (rest <= 0.0) left = false;
        sub.parameters.set_double(id, std::max(rest, 1e-3));
    }
    return left;
}

void solve_part(Model& m, pKSmodel handle, bool integer, int method, double spent, std::atomic<bool>& stop,
                PartResult& r) {
    Model* sub = find_model(handle);
    if (!pass_time_left(m, *sub, spent)) {
        r.rc = KSERR_TIME_LIMIT;
        r.status = KS_STATUS_UNKNOWN;
        return;
    }
    if (stop.load()) {
        r.rc = KSERR_INTERRUPTED;
        r.status = KS_STATUS_UNKNOWN;
        return;
    }
    sub->callback = {stop_requested, &stop};
    int status = KS_STATUS_UNKNOWN;
    r.rc = integer ? KSsolveMIP(handle, &status) : KSoptimize(handle, method, &status);
    const ModelStore& ps = store_of(*sub);
    const Solution& sol = ps.solution;
    r.status = integer ? (sol.has_mip ? sol.mip_status : KS_STATUS_UNKNOWN)
                       : (sol.has_lp ? sol.lp_status : KS_STATUS_UNKNOWN);
    if (integer) {
        r.has_point = sol.has_incumbent;
        if (r.has_point) r.primal = sol.mip_primal;
        r.objective = sol.mip_objective;
        r.bound = sol.mip_bound;
        r.bound_known = std::isfinite(sol.mip_bound) && !is_infinite(sol.mip_bound);
        r.nodes = sol.mip_nodes;
        r.tightened_integer_tolerance = sol.tightened_integer_tolerance;
    } else {
        r.has_point = sol.has_lp && static_cast<int>(sol.primal.size()) == ps.columns();
        if (r.has_point) {
            r.primal = sol.primal;
            r.duals = sol.duals;
            r.reduced_costs = sol.reduced_costs;
        }
        r.objective = sol.lp_objective;
        r.simplex_iterations = sol.simplex_iterations;
        r.barrier_iterations = sol.barrier_iterations;
    }
}

// The status of the whole from its parts: a part without a feasible point
// makes the whole infeasible, an unbounded part (the others feasible) the
// whole unbounded; then numerical trouble, then a part stopped short.
int combined_status(const std::vector<PartResult>& results, bool integer, bool& all_optimal) {
    auto any = [&results](int status) {
        return std::any_of(results.begin(), results.end(), [status](const PartResult& r) { return r.status == status; });
    };
    all_optimal = std::all_of(results.begin(), results.end(), [](const PartResult& r) {
        return r.status == KS_STATUS_OPTIMAL || r.status == KS_STATUS_BASIC_OPTIMAL;
    });
    if (any(KS_STATUS_INFEASIBLE)) return KS_STATUS_INFEASIBLE;
    if (any(KS_STATUS_INFORUNB)) return KS_STATUS_INFORUNB;
    if (any(KS_STATUS_UNBOUNDED)) return KS_STATUS_UNBOUNDED;
    if (any(KS_STATUS_NUMERICAL_ERROR)) return KS_STATUS_NUMERICAL_ERROR;
    if (all_optimal) return integer ? KS_STATUS_OPTIMAL : KS_STATUS_BASIC_OPTIMAL;
    const bool points = std::all_of(results.begin(), results.end(), [](const PartResult& r) { return r.has_point; });
    return points ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
}

// The code of the whole: an interrupt first, then a time limit, then another limit, then any other failure.
int combined_code(const std::vector<PartResult>& results) {
    for (int code : {KSERR_INTERRUPTED, KSERR_TIME_LIMIT, KSERR_LIMIT_REACHED})
        for (const auto& r : results)
            if (r.rc == code) return code;
    for (const auto& r : results)
        if (r.rc != KSERR_NONE) return r.rc;
    return KSERR_NONE;
}

}  // namespace

bool solve_blocks_apart(Model& m, pKSmodel model, ModelStore& s, bool integer, int method, int* status, int& rc) {
    if (s.stochastic != nullptr || !s.semicontinuous.empty() ||
        !s.ordered_sets.empty() || !s.all_different.empty() || !s.excluded_assignments.empty() ||
        s.has_file_quadratic_or_cones())
        return false;
    std::vector<Part> parts;
    if (!split_parts(s, parts)) return false;
    const auto start = std::chrono::steady_clock::now();
    auto seconds_spent = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    std::vector<int> row_position(s.rows(), -1);
    for (const auto& p : parts)
        for (size_t t = 0; t < p.rows.size(); ++t) row_position[p.rows[t]] = static_cast<int>(t);
    std::vector<size_t> solved;  // parts that need a solver
    for (size_t k = 0; k < parts.size(); ++k)
        if (parts[k].has_entries) solved.push_back(k);
    const int wanted = m.int_parameter(kParamThreads);
    const int hardware = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = std::clamp(wanted > 0 ? wanted : hardware, 1, std::max<int>(1, static_cast<int>(solved.size())));

    std::vector<PartResult> results(parts.size());
    std::vector<pKSmodel> handles(parts.size(), nullptr);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].has_entries) handles[k] = make_part_model(m, s, parts[k], row_position, threads > 1);
        else settle_loose_part(s, parts[k], integer, results[k]);
    }

    Registration<KS_CALLBACK> callback;
    Registration<KS_MIP_CALLBACK> mip_callback;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback = m.callback;
        mip_callback = m.mip_callback;
    }
    std::atomic<bool> stop{false};
    std::atomic<size_t> next{0};
    std::mutex done_mutex;
    std::condition_variable done_signal;
    size_t done = 0;
    std::vector<char> finished(parts.size(), 0);
    auto work = [&] {
        for (size_t t = next++; t < solved.size(); t = next++) {
            const size_t k = solved[t];
            solve_part(m, handles[k], integer, method, seconds_spent(), stop, results[k]);
            std::lock_guard<std::mutex> lock(done_mutex);
            finished[k] = 1;
            ++done;
            done_signal.notify_all();
        }
    };
    s.progress = Progress{};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    const int location = integer ? kLocationMip : method == 1 ? kLocationPrimal : method == 3 ? kLocationBarrier : kLocationDual;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(done_mutex);
            done_signal.wait_for(lock, kPollInterval, [&] { return done == solved.size(); });
            if (done == solved.size()) break;
            // What the parts finished so far have found.
            Progress p;
            p.status = KS_STATUS_UNKNOWN;
            for (size_t k = 0; k < parts.size(); ++k) {
                if (parts[k].has_entries && !finished[k]) continue;
                p.iterations += results[k].simplex_iterations + results[k].barrier_iterations;
                p.nodes += results[k].nodes;
                p.objective += results[k].objective;
            }
            p.objective += s.objective_constant;
            s.progress = p;
        }
        if (callback.function != nullptr && !stop.load() && callback.function(model, location, callback.user_data) != 0)
            stop = true;
    }
    for (auto& t : pool) t.join();
    for (auto& h : handles)
        if (h != nullptr) KSdeleteModel(&h);

    // The parts' answers put together.
    s.clear_solution();
    Solution& sol = s.solution;
    const int n = s.columns();
    std::vector<double> primal(n, 0.0), duals(s.rows(), 0.0), reduced_costs(n, 0.0);
    double bound = s.objective_constant;
    bool bound_known = true;
    int simplex = 0, barrier = 0, nodes = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part& p = parts[k];
        const PartResult& r = results[k];
        if (r.has_point) {
            for (size_t c = 0; c < p.columns.size(); ++c) {
                primal[p.columns[c]] = r.primal[c];
                if (!r.reduced_costs.empty()) reduced_costs[p.columns[c]] = r.reduced_costs[c];
            }
            for (size_t t = 0; t < p.rows.size() && !r.duals.empty(); ++t) duals[p.rows[t]] = r.duals[t];
        }
        bound += r.bound;
        bound_known = bound_known && r.bound_known;
        simplex += r.simplex_iterations;
        barrier += r.barrier_iterations;
        nodes += r.nodes;
    }
    bool all_optimal = false;
    const int whole_status = combined_status(results, integer, all_optimal);
    const bool all_points = std::all_of(results.begin(), results.end(), [](const PartResult& r) { return r.has_point; });
    rc = combined_code(results);
    if (rc == KSERR_NONE && stop.load()) rc = KSERR_INTERRUPTED;
    double objective = s.objective_constant;
    for (int j = 0; j < n; ++j) objective += s.objective[j] * primal[j];
    sol.elapsed = seconds_spent();
    if (integer) {
        sol.method = kSolvedByBranchAndBound;
        sol.has_mip = true;
        sol.mip_status = whole_status;
        sol.mip_nodes = nodes;
        for (const auto& r : results)
            if (r.tightened_integer_tolerance > 0.0)
                sol.tightened_integer_tolerance = sol.tightened_integer_tolerance > 0.0
                                                      ? std::min(sol.tightened_integer_tolerance, r.tightened_integer_tolerance)
                                                      : r.tightened_integer_tolerance;
        sol.has_incumbent = all_points && whole_status != KS_STATUS_INFEASIBLE;
        if (sol.has_incumbent) {
            sol.mip_primal = std::move(primal);
            sol.mip_objective = objective;
            sol.mip_infeasibility = max_violation(s, sol.mip_primal, sol.mip_activity, true);
        }
        sol.mip_bound = bound_known ? bound : s.sense * -kInfinity;
        if (all_optimal && sol.has_incumbent) {
            // The bound can never be better than the optimum.
            if (s.sense * (sol.mip_bound - sol.mip_objective) > 0.0) sol.mip_bound = sol.mip_objective;
        }
        if (sol.has_incumbent && mip_callback.function != nullptr)
            mip_callback.function(model, mip_callback.user_data, sol.mip_objective, sol.mip_primal.data(), kLocationMip);
    } else {
        sol.method = method == 1 ? kSolvedByPrimal : method == 3 ? kSolvedByBarrier : kSolvedByDual;
        sol.has_lp = true;
        sol.lp_status = whole_status;
        sol.primal = std::move(primal);
        sol.duals = std::move(duals);
        sol.reduced_costs = std::move(reduced_costs);
        sol.lp_infeasibility = max_violation(s, sol.primal, sol.activity, false);
        sol.lp_objective = objective;
        sol.simplex_iterations = simplex;
        sol.barrier_iterations = barrier;
    }
    if (status != nullptr) *status = whole_status;
    return true;
}

}  // namespace korva
