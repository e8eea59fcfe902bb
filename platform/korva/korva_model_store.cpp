// The model store: row-wise loading of linear programs from instruction
// code, names, column types and bounds, and the read-back of what was loaded.
#include "korva_model_store.h"
#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_point_check.h"
#include "korva_threads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace korva {

ModelStore& store_of(Model& model) {
    if (!model.store) model.store = std::make_shared<ModelStore>();
    return *model.store;
}

int ModelStore::integer_columns() const {
    return static_cast<int>(std::count_if(column_types.begin(), column_types.end(),
                                          [](char t) { return t == 'I' || t == 'B'; }));
}

int ModelStore::binary_columns() const {
    int count = 0;
    for (int j = 0; j < columns(); ++j)
        if (column_types[j] == 'B' || (column_types[j] == 'I' && column_lower[j] >= 0.0 && column_upper[j] <= 1.0))
            ++count;
    return count;
}

double ModelStore::rhs(int row) const {
    switch (row_types[row]) {
        case 'G': return row_lower[row];
        case 'N': return 0.0;
        default: return row_upper[row];  // 'L', 'E', 'R'
    }
}

namespace {

char type_of_row(double lower, double upper) {
    bool has_lower = !is_infinite(lower), has_upper = !is_infinite(upper);
    if (has_lower && has_upper) return lower == upper ? 'E' : 'R';
    if (has_lower) return 'G';
    if (has_upper) return 'L';
    return 'N';
}

double clamp_bound(double v) {
    if (v >= kInfinity) return kInfinity;
    if (v <= -kInfinity) return -kInfinity;
    return v;
}

}  // namespace

namespace {

// Everything of set_linear_program but the matrix: a new model, nothing of an
// earlier one kept.
void set_rows(ModelStore& s, int sense, double constant, std::vector<double> objective,
              std::vector<double> row_lower, std::vector<double> row_upper) {
    const int m = static_cast<int>(row_lower.size());
    s.instructions.reset();
    s.start_point.clear();
    s.priorities.clear();
    s.semicontinuous.clear();
    s.ordered_sets.clear();
    s.excluded_assignments.clear();
    s.constraint_properties.clear();
    s.all_different.clear();
    s.block_structure = ModelStore::BlockStructure{};
    s.quadratic_terms.clear();
    s.cones.clear();
    s.sense = sense;
    s.objective_constant = constant;
    s.objective = std::move(objective);
    for (auto& v : row_lower) v = clamp_bound(v);
    for (auto& v : row_upper) v = clamp_bound(v);
    s.row_lower = std::move(row_lower);
    s.row_upper = std::move(row_upper);
    s.row_types.assign(m, 'N');
    for (int i = 0; i < m; ++i) s.row_types[i] = type_of_row(s.row_lower[i], s.row_upper[i]);
}

void set_columns(ModelStore& s, std::vector<double> column_lower, std::vector<double> column_upper,
                 std::vector<char> column_types) {
    for (auto& v : column_lower) v = clamp_bound(v);
    for (auto& v : column_upper) v = clamp_bound(v);
    s.column_lower = std::move(column_lower);
    s.column_upper = std::move(column_upper);
    s.column_types = std::move(column_types);
    for (int j = 0; j < s.columns(); ++j)
        if (s.column_types[j] == 'B') {
            s.column_lower[j] = std::max(s.column_lower[j], 0.0);
            s.column_upper[j] = std::min(s.column_upper[j], 1.0);
        }
    s.loaded = true;
    s.clear_solution();
}

}  // namespace

void set_linear_program(ModelStore& s, int sense, double constant, std::vector<double> objective,
                        std::vector<double> row_lower, std::vector<double> row_upper,
                        const std::vector<Triple>& triples, std::vector<double> column_lower,
                        std::vector<double> column_upper, std::vector<char> column_types) {
    const int n = static_cast<int>(objective.size());
    set_rows(s, sense, constant, std::move(objective), std::move(row_lower), std::move(row_upper));
    // Column-ordered matrix: count, place, then merge duplicates. Entries of a
    // column keep the order of the triples (stable sort by row), so repeated
    // entries are added up in the order they were given.
    std::vector<int> starts(n + 1, 0);
    for (const auto& t : triples)
        if (t.value != 0.0) ++starts[t.column + 1];
    for (int j = 0; j < n; ++j) starts[j + 1] += starts[j];
    std::vector<std::pair<int, double>> placed(starts[n]);
    {
        std::vector<int> next(starts.begin(), starts.end() - 1);
        for (const auto& t : triples)
            if (t.value != 0.0) placed[next[t.column]++] = {t.row, t.value};
    }
    s.column_starts.assign(n + 1, 0);
    s.row_indices.clear();
    s.coefficients.clear();
    s.row_indices.reserve(placed.size());
    s.coefficients.reserve(placed.size());
    const auto by_row = [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
        return a.first < b.first;
    };
    for (int j = 0; j < n; ++j) {
        const auto first = placed.begin() + starts[j], last = placed.begin() + starts[j + 1];
        if (!std::is_sorted(first, last, by_row)) std::stable_sort(first, last, by_row);
        for (auto k = first; k != last;) {
            const int row = k->first;
            double value = 0.0;
            for (; k != last && k->first == row; ++k) value += k->second;
            if (value == 0.0) continue;
            s.row_indices.push_back(row);
            s.coefficients.push_back(value);
        }
        s.column_starts[j + 1] = static_cast<int>(s.row_indices.size());
    }
    set_columns(s, std::move(column_lower), std::move(column_upper), std::move(column_types));
}

void set_linear_program(ModelStore& s, int sense, double constant, std::vector<double> objective,
                        std::vector<double> row_lower, std::vector<double> row_upper,
                        const std::vector<RowEntries>& rows, int threads, std::vector<double> column_lower,
                        std::vector<double> column_upper, std::vector<char> column_types) {
    const int n = static_cast<int>(objective.size());
    const int m = static_cast<int>(rows.size());
    set_rows(s, sense, constant, std::move(objective), std::move(row_lower), std::move(row_upper));
    // Every thread takes a run of rows (about equal in entries): it counts the
    // entries of its rows per column, then puts them in place. A column's
    // entries from run t follow those from runs before it, so every column
    // lists its rows in order whatever the number of runs: the matrix the
    // triples of the rows in order give (a row names a column at most once).
    std::vector<long long> prefix(m + 1, 0);
    for (int i = 0; i < m; ++i) prefix[i + 1] = prefix[i] + rows[i].count;
    // A run's counts take 4 bytes a column: at most about 16 bytes a nonzero in all.
    const long long runs_cap = std::min<long long>(prefix[m] / 65536, 4 * prefix[m] / std::max(n, 1));
    const int parts = static_cast<int>(std::clamp<long long>(runs_cap, 1, std::max(threads, 1)));
    const std::vector<int> bounds = split_by_weight(prefix, parts);
    std::vector<std::vector<int>> next(parts);
    // The counts' storage is taken on this thread (see read_long_linear_row),
    // each run's cleared on its own thread.
    for (std::vector<int>& count : next) count.reserve(n);
    run_on_threads(parts, [&](int t) {
        std::vector<int>& count = next[t];
        count.assign(n, 0);
        for (int i = bounds[t]; i < bounds[t + 1]; ++i) {
            const RowEntries& r = rows[i];
            for (int k = 0; k < r.count; ++k) count[r.columns[k]] += r.values[k] != 0.0;
        }
    });
    // Run t's first place in column j: after the column's entries of runs 0..t-1.
    s.column_starts.assign(n + 1, 0);
    int total = 0;
    for (int j = 0; j < n; ++j) {
        s.column_starts[j] = total;
        for (int t = 0; t < parts; ++t) {
            const int c = next[t][j];
            next[t][j] = total;
            total += c;
        }
    }
    s.column_starts[n] = total;
    s.row_indices.assign(total, 0);
    s.coefficients.assign(total, 0.0);
    run_on_threads(parts, [&](int t) {
        std::vector<int>& place = next[t];
        for (int i = bounds[t]; i < bounds[t + 1]; ++i) {
            const RowEntries& r = rows[i];
            for (int k = 0; k < r.count; ++k) {
                if (r.values[k] == 0.0) continue;
                const int at = place[r.columns[k]]++;
                s.row_indices[at] = i;
                s.coefficients[at] = r.values[k];
            }
        }
    });
    set_columns(s, std::move(column_lower), std::move(column_upper), std::move(column_types));
}

int extract_linear(const int* words, int count, const std::vector<double>& numbers, int columns,
                    LinearForm& out) {
    // A stack of affine forms; each is a constant and sparse terms.
    struct Affine {
        double constant = 0.0;
        std::map<int, double> terms;
        bool is_constant() const { return terms.empty(); }
    };
    std::vector<Affine> stack;
    for (int k = 0; k < count; ++k) {
        const int w = words[k];
        switch (w) {
            case opcode::MARKER:
                ++k;  // its marker code
                break;
            case opcode::PUSHNUM: {
                if (++k >= count) return KSERR_INDEX_OUT_OF_RANGE;
                const int index = words[k];
                if (index < 0 || index >= static_cast<int>(numbers.size())) return KSERR_INDEX_OUT_OF_RANGE;
                Affine a;
                a.constant = numbers[index];
                stack.push_back(std::move(a));
                break;
            }
            case opcode::PUSHVAR: {
                if (++k >= count) return KSERR_INDEX_OUT_OF_RANGE;
                const int column = words[k];
                if (column < 0 || column >= columns) return KSERR_INDEX_OUT_OF_RANGE;
                Affine a;
                a.terms[column] = 1.0;
                stack.push_back(std::move(a));
                break;
            }
            case opcode::NEGATE: {
                if (stack.empty()) return KSERR_INDEX_OUT_OF_RANGE;
                Affine& a = stack.back();
                a.constant = -a.constant;
                for (auto& [c, v] : a.terms) v = -v;
                break;
            }
            case opcode::PLUS:
            case opcode::MINUS:
            case opcode::MULTIPLY:
            case opcode::DIVIDE: {
                if (stack.size() < 2) return KSERR_INDEX_OUT_OF_RANGE;
                Affine b = std::move(stack.back());
                stack.pop_back();
                Affine& a = stack.back();
                if (w == opcode::PLUS || w == opcode::MINUS) {
                    const double s = w == opcode::PLUS ? 1.0 : -1.0;
                    a.constant += s * b.constant;
                    for (const auto& [c, v] : b.terms) a.terms[c] += s * v;
                } else if (w == opcode::MULTIPLY) {
                    if (!a.is_constant() && !b.is_constant()) return KSERR_ROW_NOT_LINEAR;  // product of variables
                    if (a.is_constant()) std::swap(a, b);
                    const double f = b.constant;
                    a.constant *= f;
                    for (auto& [c, v] : a.terms) v *= f;
                } else {
                    if (!b.is_constant()) return KSERR_ROW_NOT_LINEAR;
                    if (b.constant == 0.0) return KSERR_NUMERIC_ERROR;
                    a.constant /= b.constant;
                    for (auto& [c, v] : a.terms) v /= b.constant;
                }
                break;
            }
            default:
                return KSERR_ROW_NOT_LINEAR;  // any other opcode makes the row nonlinear (or unknown)
        }
    }
    if (stack.size() != 1) return KSERR_INDEX_OUT_OF_RANGE;
    // Numbers held by the row as the engine holds them (see truncate_large).
    out.constant = truncate_large(stack.back().constant);
    out.terms.clear();
    for (const auto& [c, v] : stack.back().terms)
        if (v != 0.0) out.terms.emplace_back(c, truncate_large(v));
    if (!std::isfinite(out.constant)) return KSERR_NUMERIC_ERROR;
    for (const auto& term : out.terms)
        if (!std::isfinite(term.second)) return KSERR_NUMERIC_ERROR;
    return KSERR_NONE;
}

double max_violation(const ModelStore& s, const std::vector<double>& x, std::vector<double>& activity,
                     bool integers, double* integer_part) {
    const int n = s.columns(), m = s.rows();
    activity.assign(m, 0.0);
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            activity[s.row_indices[k]] += s.coefficients[k] * x[j];
    double worst = 0.0, worst_integer = 0.0;
    for (int i = 0; i < m; ++i) {
        if (!is_infinite(s.row_lower[i])) worst = std::max(worst, s.row_lower[i] - activity[i]);
        if (!is_infinite(s.row_upper[i])) worst = std::max(worst, activity[i] - s.row_upper[i]);
    }
    // A semicontinuous column at 0 keeps its condition whatever its bounds
    // (a file's column may carry its range as bounds).
    std::vector<bool> at_zero(n, false);
    for (const auto& sc : s.semicontinuous) at_zero[sc.column] = x[sc.column] == 0.0;
    for (int j = 0; j < n; ++j) {
        if (!is_infinite(s.column_lower[j]) && !at_zero[j]) worst = std::max(worst, s.column_lower[j] - x[j]);
        if (!is_infinite(s.column_upper[j]) && !at_zero[j]) worst = std::max(worst, x[j] - s.column_upper[j]);
        if (integers && s.column_types[j] != 'C')
            worst_integer = std::max(worst_integer, std::fabs(x[j] - std::round(x[j])));
    }
    if (integer_part != nullptr) *integer_part = worst_integer;
    return worst;
}

namespace {

// The answer of a model no solver was called for: the status, without a
// point (an LP solution at zero, so that its getters answer).
void record_answer_without_point(ModelStore& s, bool integer_solve, int status) {
    s.clear_solution();
    Solution& sol = s.solution;
    if (integer_solve) {
        sol.has_mip = true;
        sol.mip_status = status;
        sol.mip_bound = s.sense * kInfinity;
    } else {
        sol.has_lp = true;
        sol.lp_status = status;
        sol.primal.assign(s.columns(), 0.0);
        sol.duals.assign(s.rows(), 0.0);
        sol.reduced_costs.assign(s.columns(), 0.0);
        sol.lp_infeasibility = max_violation(s, sol.primal, sol.activity, false);
        sol.lp_objective = s.objective_constant;
    }
}

}  // namespace

namespace {

// A number of the model too large for the solvers: where it stands.
struct Place {
    int row = ModelStore::kNoErrorRow;     // a constraint, or ModelStore::kObjectiveRow
    int column = ModelStore::kNoErrorRow;  // a column
};

// A bound at or beyond kInfinity is none, except where it stands on the
// side that no value reaches.
bool unmeetable(double lower, double upper) { return lower >= kInfinity || upper <= -kInfinity; }

// The first number that keeps the model from any solver: a bound no value
// meets, or a coefficient beyond kLargestSolverNumber. A nonlinear model's
// rows keep their constants in their code, and its row bounds are those
// constants: one on the side no value reaches is no bound to the solvers,
// which would drop the row. Its linear coefficients go to CLP (the QP
// simplex and the check for an improving ray) as a linear model's do.
bool number_no_solver_takes(const ModelStore& s, Place& place) {
    for (int i = 0; i < s.rows(); ++i)
        if (unmeetable(s.row_lower[i], s.row_upper[i])) return place.row = i, true;
    for (int j = 0; j < s.columns(); ++j)
        if (unmeetable(s.column_lower[j], s.column_upper[j])) return place.column = j, true;
    auto beyond = [](double v) { return !(std::fabs(v) < kLargestSolverNumber); };
    for (int j = 0; j < s.columns(); ++j) {
        if (beyond(s.objective[j])) return place.row = ModelStore::kObjectiveRow, place.column = j, true;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            if (beyond(s.coefficients[k])) return place.row = s.row_indices[k], place.column = j, true;
    }
    return false;
}

// A finite bound the solver cannot hold, taken as none while it solves.
struct HeldBound {
    bool row;      // a row's bound, else a column's
    int index;
    bool upper;    // the upper bound, else the lower one
    double value;  // the model's own number
};

// Takes the bounds beyond what the solver holds out of s (they become
// infinite) for the time of one solve, and puts them back when it ends, on
// every way out.
class HeldBounds {
public:
    HeldBounds(ModelStore& s, bool integer_solve, bool nonlinear) : s_(s) {
        const double limit = nonlinear ? kLargestNonlinearBound : kLargestSolverNumber;
        // CBC's preprocessing turns rows into column bounds: in an integer
        // solve a row's bound is held to an integer column's.
        const double row_limit = integer_solve ? std::min(limit, kLargestIntegerBound) : limit;
        for (int i = 0; i < s.rows() && !nonlinear; ++i) {
            hold(true, i, false, s.row_lower[i], row_limit);
            hold(true, i, true, s.row_upper[i], row_limit);
        }
        for (int j = 0; j < s.columns(); ++j) {
            const bool integer = integer_solve && j < static_cast<int>(s.column_types.size()) && s.column_types[j] != 'C';
            const double column_limit = integer ? std::min(limit, kLargestIntegerBound) : limit;
            hold(false, j, false, s.column_lower[j], column_limit);
            hold(false, j, true, s.column_upper[j], column_limit);
        }
    }
    ~HeldBounds() {
        for (const HeldBound& h : held_) slot(h) = h.value;
    }
    HeldBounds(const HeldBounds&) = delete;
    HeldBounds& operator=(const HeldBounds&) = delete;

    const std::vector<HeldBound>& held() const { return held_; }

private:
    double& slot(const HeldBound& h) {
        if (h.row) return h.upper ? s_.row_upper[h.index] : s_.row_lower[h.index];
        return h.upper ? s_.column_upper[h.index] : s_.column_lower[h.index];
    }
    void hold(bool row, int index, bool upper, double value, double limit) {
        if (is_infinite(value) || std::fabs(value) < limit) return;
        held_.push_back({row, index, upper, value});
        slot(held_.back()) = upper ? kInfinity : -kInfinity;
    }

    ModelStore& s_;
    std::vector<HeldBound> held_;
};

void note_place(ModelStore& s, const Place& place) {
    s.large_number_row = place.row;
    s.large_number_column = place.column;
}

Place place_of(const HeldBound& h) {
    Place place;
    (h.row ? place.row : place.column) = h.index;
    return place;
}

// The first held bound that the point x breaks (activity: the rows' linear
// activities at x); false when it meets every one.
bool breaks_held_bound(const std::vector<HeldBound>& held, const std::vector<double>& x,
                       const std::vector<double>& activity, HeldBound& broken) {
    for (const HeldBound& h : held) {
        const std::vector<double>& values = h.row ? activity : x;
        if (h.index >= static_cast<int>(values.size())) continue;
        const double v = values[h.index];
        const double tolerance = 1e-9 * std::fabs(h.value);
        if (!std::isfinite(v) || (h.upper ? v > h.value + tolerance : v < h.value - tolerance)) {
            broken = h;
            return true;
        }
    }
    return false;
}

// The first held bound without which the model has a ray (s as solved,
// without the held bounds): a column whose cost improves without end in a
// direction no bound holds, in rows that lost every bound (K * X + Y <= 4 * K
// with K of 1e15 held back, X integer: the search called the model, whose
// rows no longer hold X, "optimal" at X = 0). Linear models only.
bool ray_without_held(const ModelStore& s, const std::vector<HeldBound>& held, HeldBound& opening) {
    if (is_nonlinear_model(s)) return false;
    auto free_row = [&](int i) { return is_infinite(s.row_lower[i]) && is_infinite(s.row_upper[i]); };
    for (int j = 0; j < s.columns(); ++j) {
        const double c = s.sense * s.objective[j];
        if (c == 0.0 || !std::isfinite(c) || !is_infinite(c < 0.0 ? s.column_upper[j] : s.column_lower[j])) continue;
        bool held_only = true;
        int row = -1;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1] && held_only; ++k)
            if (s.coefficients[k] != 0.0) held_only = free_row(s.row_indices[k]), row = s.row_indices[k];
        if (!held_only) continue;
        for (const HeldBound& h : held)
            if ((h.row && h.index == row) || (!h.row && h.index == j)) return opening = h, true;
    }
    return false;
}

// Checks the answer of a solve made without the held bounds (see
// solve_within_solver_numbers); `opening`, when given, a held bound without
// which the model has a ray.
void check_answer_against(ModelStore& s, bool integer_solve, const std::vector<HeldBound>& held,
                          const HeldBound* opening, int* status) {
    Solution& sol = s.solution;
    const int answer = integer_solve ? sol.mip_status : sol.lp_status;
    if ((integer_solve ? !sol.has_mip : !sol.has_lp) || answer == KS_STATUS_INFEASIBLE ||
        answer == KS_STATUS_LOCAL_INFEASIBLE || answer == KS_STATUS_NUMERICAL_ERROR)
        return;
    HeldBound broken = opening != nullptr ? *opening : held.front();
    bool refused = answer == KS_STATUS_UNBOUNDED || answer == KS_STATUS_INFORUNB || opening != nullptr;
    if (!refused) {
        const bool has_point = integer_solve ? sol.has_incumbent : !sol.primal.empty();
        if (!has_point) return;
        const std::vector<double>& x = integer_solve ? sol.mip_primal : sol.primal;
        std::vector<double> activity;
        max_violation(s, x, activity, false);
        refused = breaks_held_bound(held, x, activity, broken);
    }
    if (!refused) return;
    record_answer_without_point(s, integer_solve, KS_STATUS_NUMERICAL_ERROR);
    note_place(s, place_of(broken));
    if (status != nullptr) *status = KS_STATUS_NUMERICAL_ERROR;
}

// A nonlinear solve that failed on its numbers without naming a row: a row
// whose constant lies beyond what Ipopt holds as a bound is named, since
// near such a number its absolute tolerances mean nothing.
void name_number_of_failed_solve(ModelStore& s, bool integer_solve) {
    const Solution& sol = s.solution;
    const int answer = integer_solve ? sol.mip_status : sol.lp_status;
    if (answer != KS_STATUS_NUMERICAL_ERROR || s.error_row != ModelStore::kNoErrorRow ||
        s.large_number_row != ModelStore::kNoErrorRow || s.large_number_column != ModelStore::kNoErrorRow)
        return;
    auto beyond = [](double v) { return !is_infinite(v) && std::fabs(v) >= kLargestNonlinearBound; };
    for (int i = 0; i < s.rows(); ++i)
        if (beyond(s.row_lower[i]) || beyond(s.row_upper[i])) {
            Place place;
            place.row = i;
            note_place(s, place);
            return;
        }
}

// Columns of a linear or integer program that no row holds, in no
// condition, whose cost improves the objective without a bound on that
// side: any one makes a model whose other columns admit a point unbounded,
// and an infeasible one stays infeasible. The solvers never meet them free:
// given one, CLP's dual simplex has called a feasible LP infeasible, and the
// barrier that was then asked ended the process in one of its assertions.
// Each is held at a value of its bounds (the side it does not improve
// towards, else 0) for the solve of the rest, and put back when it ends, on
// every way out. (A nonlinear model's solves look for such rays themselves,
// with a point sought without the objective: has_improving_ray.)
class LoneColumns {
public:
    LoneColumns(ModelStore& s, bool nonlinear) : s_(s) {
        const int n = s.columns();
        if (nonlinear || s.column_starts.size() != static_cast<size_t>(n) + 1 || !s.excluded_assignments.empty() ||
            s.stochastic != nullptr || s.column_lower.size() != static_cast<size_t>(n) ||
            s.column_upper.size() != static_cast<size_t>(n))
            return;
        std::vector<bool> held = columns_in_conditions(s);
        if (s.instructions != nullptr) {
            const InstructionModel& im = *s.instructions;
            for (int i = -1; i < im.constraints; ++i)
                if (im.kind(i) != RowAnalysis::Linear)
                    for (int c : im.parts(i).nonlinear_columns) held[c] = true;
        }
        for (int j = 0; j < n; ++j) {
            const double c = s.sense * s.objective[j];
            if (held[j] || s.column_starts[j + 1] > s.column_starts[j] || c == 0.0 || !std::isfinite(c)) continue;
            const double lower = s.column_lower[j], upper = s.column_upper[j];
            if (!(c < 0.0 ? is_infinite(upper) : is_infinite(lower))) continue;
            const bool integer = j < static_cast<int>(s.column_types.size()) && s.column_types[j] != 'C';
            double value = c < 0.0 ? lower : upper;
            if (is_infinite(value)) value = 0.0;
            else value = integer ? (c < 0.0 ? std::ceil(value) : std::floor(value)) : value;
            // (a bound no solver holds: the solve takes the column as it stands)
            if (std::fabs(value) >= (integer ? kLargestIntegerBound : kLargestSolverNumber)) continue;
            lone_.push_back({j, lower, upper});
            s.column_lower[j] = s.column_upper[j] = value;
        }
    }
    ~LoneColumns() { put_back(); }
    LoneColumns(const LoneColumns&) = delete;
    LoneColumns& operator=(const LoneColumns&) = delete;

    bool any() const { return !lone_.empty(); }
    void put_back() {
        if (put_back_) return;
        for (const Lone& l : lone_) s_.column_lower[l.column] = l.lower, s_.column_upper[l.column] = l.upper;
        put_back_ = true;
    }

private:
    struct Lone {
        int column;
        double lower, upper;
    };
    ModelStore& s_;
    std::vector<Lone> lone_;
    bool put_back_ = false;
};

// The answer of a model whose lone columns were held (LoneColumns): a point
// that meets the rest proves it unbounded. Other answers (infeasible, no
// verdict) are the model's as they stand; so is the point of a solve the
// caller stopped.
void name_unbounded_by_lone_columns(ModelStore& s, bool integer_solve, int* status, int& rc) {
    Solution& sol = s.solution;
    const int answer = integer_solve ? sol.mip_status : sol.lp_status;
    const bool point = integer_solve ? sol.has_mip && sol.has_incumbent : sol.has_lp && !sol.primal.empty();
    const bool met = answer == KS_STATUS_OPTIMAL || answer == KS_STATUS_BASIC_OPTIMAL ||
                     answer == KS_STATUS_LOCAL_OPTIMAL || answer == KS_STATUS_NEAR_OPTIMAL ||
                     answer == KS_STATUS_FEASIBLE || answer == KS_STATUS_UNBOUNDED;
    if (!point || !met || rc == KSERR_INTERRUPTED || (rc != KSERR_NONE && answer != KS_STATUS_FEASIBLE)) return;
    (integer_solve ? sol.mip_status : sol.lp_status) = KS_STATUS_UNBOUNDED;
    if (integer_solve) sol.mip_bound = s.sense * -kInfinity;
    if (sol.has_global) {
        sol.global_status = KS_STATUS_UNBOUNDED;
        sol.global_bound = s.sense * -kInfinity;
    }
    s.progress.bound = s.sense * -kInfinity;
    if (status != nullptr) *status = KS_STATUS_UNBOUNDED;
    rc = KSERR_NONE;
}

// An integer program's answer with a point that meets it: the search's
// relaxation proves no optimum (CLP has called one "optimal" whose column
// improved the objective by less than its tolerance in its own scaling, 1E12
// * X + Y >= -5 holding X at 0), so a direction along which the rows and
// bounds keep and the objective improves without end (linear_improving_ray)
// makes the model unbounded.
void name_unbounded_by_ray(ModelStore& s, int* status) {
    Solution& sol = s.solution;
    if (!sol.has_mip || !sol.has_incumbent ||
        (sol.mip_status != KS_STATUS_OPTIMAL && sol.mip_status != KS_STATUS_FEASIBLE) || !linear_improving_ray(s))
        return;
    sol.mip_status = KS_STATUS_UNBOUNDED;
    sol.mip_bound = s.sense * -kInfinity;
    s.progress.bound = s.sense * -kInfinity;
    if (status != nullptr) *status = KS_STATUS_UNBOUNDED;
}

}  // namespace

// An answer at a point where a nonlinear row's side is the cancellation of
// its own constants past what the arithmetic holds (( X - 3) ^ 2 +
// ( Y - 1E7) ^ 2 <= 1E-6, whose room of 1E-6 is lost in the rounding of
// 1E14): neither the solver nor the check can tell whether the point meets
// the row, and the model is refused as one with a number no solver takes.
void refuse_row_past_arithmetic(ModelStore& s, bool integer_solve, int* status) {
    const Solution& sol = s.solution;
    const int answer = integer_solve ? sol.mip_status : sol.lp_status;
    const bool placed = s.error_row != ModelStore::kNoErrorRow || s.large_number_row != ModelStore::kNoErrorRow ||
                        s.large_number_column != ModelStore::kNoErrorRow;
    if ((integer_solve ? !sol.has_mip : !sol.has_lp) || (answer == KS_STATUS_NUMERICAL_ERROR && placed)) return;
    const bool has_point = integer_solve ? sol.has_incumbent : sol.primal.size() == static_cast<size_t>(s.columns());
    // A search that ended without a point is judged by the rows' sides alone.
    if (!has_point && answer != KS_STATUS_UNKNOWN && answer != KS_STATUS_NUMERICAL_ERROR) return;
    static const std::vector<double> no_point;
    // Without the user function's context: a row that calls it is not judged.
    const int row = row_past_arithmetic(s, !has_point ? no_point : integer_solve ? sol.mip_primal : sol.primal, nullptr);
    if (row < 0) return;
    record_answer_without_point(s, integer_solve, KS_STATUS_NUMERICAL_ERROR);
    Place place;
    place.row = row;
    note_place(s, place);
    if (status != nullptr) *status = KS_STATUS_NUMERICAL_ERROR;
}

ModelStore* store_to_solve(Model& m, int* status, int& rc) {
    ModelStore& s = store_of(m);
    rc = KSERR_NONE;
    if (!s.loaded) {
        if (status != nullptr) *status = KS_STATUS_UNLOADED;
        rc = KSERR_NO_DATA;
    } else if (s.has_file_quadratic_or_cones() ||
               (s.instructions != nullptr && s.instructions->random_parameters > 0)) {
        rc = KSERR_NOT_AVAILABLE;
    }
    return rc == KSERR_NONE ? &s : nullptr;
}

void refuse_large_column(ModelStore& s, bool integer_solve, int column, int* status) {
    record_answer_without_point(s, integer_solve, KS_STATUS_NUMERICAL_ERROR);
    Place place;
    place.column = column;
    note_place(s, place);
    if (status != nullptr) *status = KS_STATUS_NUMERICAL_ERROR;
}

int solve_within_solver_numbers(ModelStore& s, bool integer_solve, bool nonlinear, int* status,
                                const std::function<int(int*)>& solve) {
    Place place;
    if (number_no_solver_takes(s, place)) {
        record_answer_without_point(s, integer_solve, KS_STATUS_NUMERICAL_ERROR);
        note_place(s, place);
        if (status != nullptr) *status = KS_STATUS_NUMERICAL_ERROR;
        return KSERR_NONE;
    }
    std::vector<HeldBound> held;
    HeldBound opening{};
    bool ray = false;
    int rc = KSERR_NONE;
    LoneColumns lone(s, nonlinear);
    {
        HeldBounds holding(s, integer_solve, nonlinear);
        rc = solve(status);
        held = holding.held();
        ray = !held.empty() && ray_without_held(s, held, opening);
    }
    lone.put_back();
    // Every point the solve leaves is shown at the model's own rows, one a
    // limit or the caller stopped it at too: unsettled, a rewritten term's
    // column (an @SMIN's epigraph, free to lie below its arguments) gave
    // its row a slack that the values shown do not.
    settle_nonsmooth_solution(s);
    if (rc == KSERR_NONE && !held.empty())
        check_answer_against(s, integer_solve, held, ray ? &opening : nullptr, status);
    if (rc == KSERR_NONE && nonlinear) name_number_of_failed_solve(s, integer_solve);
    if (rc == KSERR_NONE && nonlinear) refuse_row_past_arithmetic(s, integer_solve, status);
    if (lone.any()) name_unbounded_by_lone_columns(s, integer_solve, status, rc);
    if (rc == KSERR_NONE && integer_solve && !nonlinear) name_unbounded_by_ray(s, status);
    return rc;
}

std::vector<bool> columns_in_conditions(const ModelStore& s) {
    std::vector<bool> held(s.columns(), false);
    for (const auto& sc : s.semicontinuous) held[sc.column] = true;
    for (const auto& set : s.ordered_sets)
        for (int c : set.columns) held[c] = true;
    for (const auto& set : s.all_different)
        for (int c : set.columns) held[c] = true;
    return held;
}

}  // namespace korva

using namespace korva;

// ---- Row-wise loading ---------------------------------------------------------------------

extern "C" int KSloadLPInstRowWise(pKSmodel model, int constraints, int objectives, int variables,
                                   char* variable_types, int* reserved1, int* reserved2,
                                   double* lower_bounds, double* upper_bounds) {
    (void)reserved1;
    (void)reserved2;
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (constraints < 0 || variables < 0 || objectives != 1) return KSERR_INVALID_ARGUMENT;
    for (int j = 0; variable_types != nullptr && j < variables; ++j) {
        const char t = variable_types[j];
        if (t != 'C' && t != 'I' && t != 'B') return KSERR_INVALID_ARGUMENT;
    }
    ModelStore& s = store_of(*m);
    s = ModelStore{};
    s.rowwise.active = true;
    s.rowwise.declared_rows = constraints;
    s.rowwise.declared_columns = variables;
    s.column_types.assign(variables, 'C');
    if (variable_types != nullptr) s.column_types.assign(variable_types, variable_types + variables);
    s.column_lower.assign(variables, 0.0);
    s.column_upper.assign(variables, kInfinity);
    if (lower_bounds != nullptr) s.column_lower.assign(lower_bounds, lower_bounds + variables);
    if (upper_bounds != nullptr) s.column_upper.assign(upper_bounds, upper_bounds + variables);
    s.objective.assign(variables, 0.0);
    return KSERR_NONE;
}

namespace {

ModelStore* rowwise_store(pKSmodel model, int& rc) {
    Model* m = find_model(model);
    if (m == nullptr) {
        rc = KSERR_INVALID_HANDLE;
        return nullptr;
    }
    ModelStore& s = store_of(*m);
    if (!s.rowwise.active) {
        rc = KSERR_NO_DATA;  // no KSloadLPInstRowWise before
        return nullptr;
    }
    rc = KSERR_NONE;
    return &s;
}

}  // namespace

extern "C" int KSaddLRWNumbers(pKSmodel model, int count, double* values, int* reserved) {
    (void)reserved;
    int rc;
    ModelStore* s = rowwise_store(model, rc);
    if (s == nullptr) return rc;
    if (count < 0 || (count > 0 && values == nullptr)) return KSERR_INVALID_ARGUMENT;
    s->rowwise.numbers.insert(s->rowwise.numbers.end(), values, values + count);
    return KSERR_NONE;
}

extern "C" int KSaddLRWobjective(pKSmodel model, int sense, int count, int* words, double* scratch) {
    (void)scratch;
    int rc;
    ModelStore* s = rowwise_store(model, rc);
    if (s == nullptr) return rc;
    if (count < 0 || (count > 0 && words == nullptr) || (sense != 1 && sense != -1)) return KSERR_INVALID_ARGUMENT;
    if (s->rowwise.has_objective) return KSERR_INVALID_ARGUMENT;  // one objective only
    LinearForm form;
    if ((rc = extract_linear(words, count, s->rowwise.numbers, s->rowwise.declared_columns, form)) != KSERR_NONE) {
        if (rc == KSERR_NUMERIC_ERROR) s->error_row = ModelStore::kObjectiveRow;
        return rc;
    }
    s->sense = sense;
    s->objective_constant = form.constant;
    for (const auto& [c, v] : form.terms) s->objective[c] = v;
    s->rowwise.has_objective = true;
    return KSERR_NONE;
}

extern "C" int KSaddLRWconstraint(pKSmodel model, char row_type, int count, int* words, double* scratch) {
    (void)scratch;
    int rc;
    ModelStore* s = rowwise_store(model, rc);
    if (s == nullptr) return rc;
    if (count < 0 || (count > 0 && words == nullptr)) return KSERR_INVALID_ARGUMENT;
    if (row_type != 'L' && row_type != 'G' && row_type != 'E' && row_type != 'N') return KSERR_INVALID_ARGUMENT;
    if (static_cast<int>(s->rowwise.rows.size()) >= s->rowwise.declared_rows) return KSERR_INDEX_OUT_OF_RANGE;
    LinearForm form;
    if ((rc = extract_linear(words, count, s->rowwise.numbers, s->rowwise.declared_columns, form)) != KSERR_NONE) {
        if (rc == KSERR_NUMERIC_ERROR) s->error_row = static_cast<int>(s->rowwise.rows.size());
        return rc;
    }
    // f(x) = constant + a'x  <type>  0   becomes   a'x <type> -constant.
    const double rhs = -form.constant;
    s->row_lower.push_back(row_type == 'G' || row_type == 'E' ? rhs : -kInfinity);
    s->row_upper.push_back(row_type == 'L' || row_type == 'E' ? rhs : kInfinity);
    s->rowwise.rows.push_back(std::move(form.terms));
    return KSERR_NONE;
}

extern "C" int KSbuildLRWModel(pKSmodel model) {
    int rc;
    ModelStore* s = rowwise_store(model, rc);
    if (s == nullptr) return rc;
    // Every declared row must have arrived; a missing objective is zero.
    if (static_cast<int>(s->rowwise.rows.size()) != s->rowwise.declared_rows) return KSERR_NO_DATA;
    std::vector<Triple> triples;
    for (int i = 0; i < s->rowwise.declared_rows; ++i)
        for (const auto& [c, v] : s->rowwise.rows[i]) triples.push_back({i, c, v});
    s->rowwise = ModelStore::RowWise{};
    set_linear_program(*s, s->sense, s->objective_constant, std::move(s->objective), std::move(s->row_lower),
                       std::move(s->row_upper), triples, std::move(s->column_lower), std::move(s->column_upper),
                       std::move(s->column_types));
    return KSERR_NONE;
}

// ---- Names ------------------------------------------------------------------------------

extern "C" int KSloadNameData(pKSmodel model, char* title, char* objective_name, char* rhs_name, char* range_name,
                              char* bound_name, char** constraint_names, char** variable_names, char** cone_names) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    auto text = [](const char* p) { return p != nullptr ? std::string(p) : std::string(); };
    if (title != nullptr) s.title = text(title);
    if (objective_name != nullptr) s.objective_name = text(objective_name);
    if (rhs_name != nullptr) s.rhs_name = text(rhs_name);
    if (range_name != nullptr) s.range_name = text(range_name);
    if (bound_name != nullptr) s.bound_name = text(bound_name);
    if (constraint_names != nullptr) {
        s.row_names.assign(s.rows(), std::string());
        for (int i = 0; i < s.rows(); ++i) s.row_names[i] = text(constraint_names[i]);
    }
    if (variable_names != nullptr) {
        s.column_names.assign(s.columns(), std::string());
        for (int j = 0; j < s.columns(); ++j) s.column_names[j] = text(variable_names[j]);
    }
    for (size_t k = 0; cone_names != nullptr && k < s.cones.size(); ++k)
        s.cones[k].name = text(cone_names[k]).substr(0, 255);  // as long as a name read from a file
    return KSERR_NONE;
}

// ---- Changes ------------------------------------------------------------------------------

extern "C" int KSmodifyUpperBounds(pKSmodel model, int count, int* columns, double* values) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    if (count < 0 || (count > 0 && (columns == nullptr || values == nullptr))) return KSERR_INVALID_ARGUMENT;
    for (int k = 0; k < count; ++k)
        if (columns[k] < 0 || columns[k] >= s.columns()) return KSERR_INDEX_OUT_OF_RANGE;
    for (int k = 0; k < count; ++k) s.column_upper[columns[k]] = clamp_bound(values[k]);
    s.clear_solution();
    return KSERR_NONE;
}

ModelStore* korva::loaded_store(pKSmodel model, int& rc) {
    Model* m = find_model(model);
    if (m == nullptr) {
        rc = KSERR_INVALID_HANDLE;
        return nullptr;
    }
    ModelStore& s = store_of(*m);
    if (!s.loaded) {
        rc = KSERR_NO_DATA;
        return nullptr;
    }
    rc = KSERR_NONE;
    return &s;
}

// ---- Read-back --------------------------------------------------------------------------

namespace {

template <class T>
void put(T* target, T value) {
    if (target != nullptr) *target = value;
}

}  // namespace

extern "C" int KSgetDimensions(pKSmodel model, int* variables, int* constraints, int* cones, int* nonzeros,
                               int* quadratic_nonzeros, int* cone_nonzeros, int* nlp_constraint_nonzeros,
                               int* nlp_objective_nonzeros, int* nlp_constraints, int* nlp_variables,
                               int* integer_variables) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    put(variables, s->columns());
    put(constraints, s->rows());
    put(cones, static_cast<int>(s->cones.size()));
    const NonlinearCounts counts = nonlinear_counts(*s);
    put(nonzeros, s->nonzeros());
    put(quadratic_nonzeros, counts.quadratic_terms);
    int members = 0;
    for (const auto& c : s->cones) members += static_cast<int>(c.columns.size());
    put(cone_nonzeros, members);
    put(nlp_constraint_nonzeros, counts.constraint_nonzeros);
    put(nlp_objective_nonzeros, counts.objective_nonzeros);
    put(nlp_constraints, counts.constraints);
    put(nlp_variables, counts.variables);
    put(integer_variables, s->integer_columns());
    return KSERR_NONE;
}

extern "C" int KSgetLPData(pKSmodel model, int* objective_sense, double* objective_constant, double* objective,
                           double* rhs, char* constraint_types, int* column_starts, int* column_lengths,
                           double* coefficients, int* row_indices, double* lower_bounds, double* upper_bounds) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    put(objective_sense, s->sense);
    put(objective_constant, s->objective_constant);
    if (objective != nullptr) std::copy(s->objective.begin(), s->objective.end(), objective);
    for (int i = 0; rhs != nullptr && i < s->rows(); ++i) rhs[i] = s->rhs(i);
    if (constraint_types != nullptr) std::copy(s->row_types.begin(), s->row_types.end(), constraint_types);
    if (column_starts != nullptr) std::copy(s->column_starts.begin(), s->column_starts.end(), column_starts);
    for (int j = 0; column_lengths != nullptr && j < s->columns(); ++j)
        column_lengths[j] = s->column_starts[j + 1] - s->column_starts[j];
    if (coefficients != nullptr) std::copy(s->coefficients.begin(), s->coefficients.end(), coefficients);
    if (row_indices != nullptr) std::copy(s->row_indices.begin(), s->row_indices.end(), row_indices);
    if (lower_bounds != nullptr) std::copy(s->column_lower.begin(), s->column_lower.end(), lower_bounds);
    if (upper_bounds != nullptr) std::copy(s->column_upper.begin(), s->column_upper.end(), upper_bounds);
    return KSERR_NONE;
}

extern "C" int KSgetVarType(pKSmodel model, char* variable_types) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (variable_types == nullptr) return KSERR_INVALID_ARGUMENT;
    std::copy(s->column_types.begin(), s->column_types.end(), variable_types);
    return KSERR_NONE;
}

namespace korva {

// A generated name for an unnamed row or column: R1.., C1.. (1-based).
std::string name_or_default(const std::vector<std::string>& names, int index, char prefix) {
    if (index < static_cast<int>(names.size()) && !names[index].empty()) return names[index];
    return std::string(1, prefix) + std::to_string(index + 1);
}

std::string exact_real_text(double value) {
    char buffer[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

bool read_real_text(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: an infinite magnitude or zero.
        const bool negative = text.front() == '-';
        const size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
        return at == end;
    }
    return ec == std::errc() && at == end && !std::isnan(value);
}

int name_text_length(const std::vector<std::string>& names, int count, char prefix) {
    size_t total = 0;
    for (int k = 0; k < count; ++k) total += name_or_default(names, k, prefix).size() + 1;
    return static_cast<int>(total);
}

}  // namespace korva

extern "C" int KSgetConstraintNamei(pKSmodel model, int row, char* name) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (name == nullptr) return KSERR_INVALID_ARGUMENT;
    if (row < 0 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    std::string text = name_or_default(s->row_names, row, 'R');
    std::memcpy(name, text.c_str(), text.size() + 1);
    return KSERR_NONE;
}

extern "C" int KSgetVariableNamej(pKSmodel model, int column, char* name) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (name == nullptr) return KSERR_INVALID_ARGUMENT;
    if (column < 0 || column >= s->columns()) return KSERR_INDEX_OUT_OF_RANGE;
    std::string text = name_or_default(s->column_names, column, 'C');
    std::memcpy(name, text.c_str(), text.size() + 1);
    return KSERR_NONE;
}

// The names of the model: each text into its buffer (when given); the row and
// column names one after another, each ended by a NUL, into the two texts,
// with a pointer to each name in the two pointer arrays (which need the texts).
extern "C" int KSgetNameData(pKSmodel model, char* title, char* objective_name, char* rhs_name, char* range_name,
                             char* bound_name, char** constraint_names, char* constraint_text, char** variable_names,
                             char* variable_text) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if ((constraint_names != nullptr && constraint_text == nullptr) ||
        (variable_names != nullptr && variable_text == nullptr))
        return KSERR_INVALID_ARGUMENT;
    auto copy = [](char* target, const std::string& text) {
        if (target == nullptr) return;
        const size_t n = std::min(text.size(), static_cast<size_t>(KS_MAX_TITLE_LENGTH - 1));
        std::memcpy(target, text.data(), n);
        target[n] = '\0';
    };
    copy(title, s->title);
    copy(objective_name, s->objective_name);
    copy(rhs_name, s->rhs_name);
    copy(range_name, s->range_name);
    copy(bound_name, s->bound_name);
    auto names = [](const std::vector<std::string>& given, int count, char prefix, char** pointers, char* text) {
        if (text == nullptr) return;
        for (int k = 0; k < count; ++k) {
            const std::string name = name_or_default(given, k, prefix);
            if (pointers != nullptr) pointers[k] = text;
            std::memcpy(text, name.c_str(), name.size() + 1);
            text += name.size() + 1;
        }
    };
    names(s->row_names, s->rows(), 'R', constraint_names, constraint_text);
    names(s->column_names, s->columns(), 'C', variable_names, variable_text);
    return KSERR_NONE;
}
