// An objective written through a defining row (MIN = F; F = g(x);) solved
// as the objective it stands for. The searches take the objective's size
// for their gap, for the points they accept and for the units they choose;
// the lone column F with its cost of 1 tells none of it, so a search of the
// model as written closed on a gap of 1 where the objective was 1e-7, or
// left a gap open that the objective's own size closes. The copy searched
// has F's value written out in the objective and in F's other rows, its
// row kept for F's bounds; where F must be more than its row's value
// (integer, or in a set) the copy keeps F and its row.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korva_instruction.h"
#include "korva_linearize.h"
#include "korva_nlp_support.h"
#include "korva_nonsmooth.h"
#include "korva_units.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

struct Definition {
    int column = -1;           // F
    int row = -1;              // a F + h(x) = 0, F linear in it
    double coefficient = 0.0;  // a
    double cost = 0.0;         // F's cost in the objective
    bool free = true;          // F has no finite bound
    bool bound_rows = false;   // F's finite bounds kept as rows of the copy
    bool keep = false;         // F and its row kept, F written out elsewhere
    std::vector<std::pair<int, double>> others;  // F's other rows, its coefficient there
    double lower = 0.0, upper = 0.0;  // F's bounds
};

bool has_lower(const Definition& d) { return !is_infinite(d.lower); }
bool has_upper(const Definition& d) { return !is_infinite(d.upper); }

// Rows of the copy past the model's: F's upper bound where F's row holds
// its lower one.
int extra_rows(const Definition& d) { return d.bound_rows && has_lower(d) && has_upper(d) ? 1 : 0; }

// The definition that may be written out: F linear in each row, the
// objective linear in F alone. A continuous F under no condition is left
// out of the copy (its finite bounds rows of it where they bind); an integer
// F or one in a set is kept with its row, and is written out in the
// objective and its other rows (the same values at every point that meets
// its row).
Definition definition_to_write_out(const ModelStore& s, const InstructionModel& im) {
    const int n = s.columns(), m = s.rows();
    // (a model whose kinks the load rewrote holds the rewritten code, whose
    // answer is settled into the model's own after the solve)
    if (s.linearized_from != nullptr || im.random_parameters > 0 || im.has_cone() ||
        im.variables != n || im.constraints != m || im.objectives != 1 || !s.cones.empty() ||
        !s.quadratic_terms.empty() || im.kind(-1) != RowAnalysis::Linear)
        return {};
    std::vector<bool> beyond(m);
    for (int i = 0; i < m; ++i) beyond[i] = im.kind(i) != RowAnalysis::Linear;
    const ObjectiveDefinition found = objective_definition(s, &beyond);
    const int f = found.column;
    if (f < 0 || found.row < 0 || im.row_types[found.row] != 'E') return {};
    Definition d;
    d.column = f;
    d.row = found.row;
    d.cost = s.objective[f];
    d.keep = s.column_types[f] != 'C';
    for (int k = s.column_starts[f]; k < s.column_starts[f + 1]; ++k) {
        if (s.coefficients[k] == 0.0) continue;
        const int i = s.row_indices[k];
        if (i == d.row) {
            d.coefficient = s.coefficients[k];
        } else if (im.kind(i) == RowAnalysis::Linear) {
            d.others.emplace_back(i, s.coefficients[k]);
        } else {
            const std::vector<int>& nonlinear = im.parts(i).nonlinear_columns;
            if (std::binary_search(nonlinear.begin(), nonlinear.end(), f)) return {};
            const auto& linear = im.parts(i).linear;
            const auto at = linear.find(f);
            if (at == linear.end()) return {};
            if (at->second != 0.0) d.others.emplace_back(i, at->second);
        }
        if (!std::isfinite(s.coefficients[k])) return {};
    }
    if (d.coefficient == 0.0 || !std::isfinite(d.coefficient) || !std::isfinite(d.cost)) return {};
    if (im.kind(d.row) != RowAnalysis::Linear) {
        const std::vector<int>& nonlinear = im.parts(d.row).nonlinear_columns;
        if (std::binary_search(nonlinear.begin(), nonlinear.end(), f)) return {};
    }
    for (const auto& sc : s.semicontinuous)
        if (sc.column == f) d.keep = true;
    for (const auto& set : s.ordered_sets)
        if (std::find(set.columns.begin(), set.columns.end(), f) != set.columns.end()) d.keep = true;
    for (const auto& set : s.all_different)
        if (std::find(set.columns.begin(), set.columns.end(), f) != set.columns.end()) d.keep = true;
    d.lower = s.column_lower[f];
    d.upper = s.column_upper[f];
    d.free = !has_lower(d) && !has_upper(d);
    return d;
}

// Column j of the model in the copy, which leaves F out unless it keeps it.
int copy_column(const Definition& d, int j) { return !d.keep && j > d.column ? j - 1 : j; }

// A vector over the model's columns without F's entry (as it stands where
// the copy keeps F).
template <class T>
std::vector<T> without_column(std::vector<T> v, const Definition& d) {
    if (!d.keep && d.column < static_cast<int>(v.size())) v.erase(v.begin() + d.column);
    return v;
}

// The model's code with F written out in the objective as 0 - h(x)/a (h
// its row's code with F at 0, which the row's other terms hold exactly)
// and F left out, as the model written so: its row too (an extra row
// F = 0, or F fixed in no row, set the integer search on another path:
// 'Feasible' with a row broken where the model written out is proven),
// or, with d.bound_rows, in its place F's expression against its lower
// bound and last against its upper one (each where finite). With d.keep
// only the objective is written out.
NlpCode written_out_code(const ModelStore& s, const InstructionModel& im, const Definition& d) {
    NlpCode c;
    const int n = s.columns(), m = s.rows();
    const bool row_left_out = !d.keep && !d.bound_rows;
    c.constraints = (row_left_out ? m - 1 : m) + extra_rows(d);
    c.objectives = im.objectives;
    c.variables = d.keep ? n : n - 1;
    c.sense = im.senses.empty() ? 1 : im.senses[0];
    c.row_types = im.row_types;
    if (row_left_out) c.row_types.erase(c.row_types.begin() + d.row);
    c.variable_types = without_column(s.column_types, d);
    c.constants = im.constants;
    auto constant_of = [&c](double v) {
        c.constants.push_back(v);
        return static_cast<int>(c.constants.size()) - 1;
    };
    const int zero = constant_of(0.0), coefficient = constant_of(d.coefficient);
    // Copies a program's words; a push of F becomes `f_words` (none: kept).
    auto copy = [&](int start, int length, const std::vector<int>* f_words) {
        std::vector<int> out;
        for (int k = start; k < start + length; ++k) {
            const int word = im.code[k];
            if (word == KSOP_MARKER) {
                out.push_back(word);
                if (++k >= start + length) break;
                out.push_back(im.code[k]);
                if (im.code[k] == KSOP_MARK_OPEN)
                    for (int more = 0; more < 2 && k + 1 < start + length; ++more) out.push_back(im.code[++k]);
                continue;
            }
            if ((word == KSOP_PUSHVAR || word == KSOP_PUSHNUM) && k + 1 < start + length) {
                const int operand = im.code[++k];
                if (word == KSOP_PUSHVAR && operand == d.column && f_words != nullptr)
                    out.insert(out.end(), f_words->begin(), f_words->end());
                else
                    out.insert(out.end(), {word, word == KSOP_PUSHVAR ? copy_column(d, operand) : operand});
                continue;
            }
            out.push_back(word);
            // An operator with a count of arguments: the count is no opcode.
            if (word >= KSOP_FIRST && word <= KSOP_LAST &&
                SCALAR_OPCODE_INFO[word - KSOP_FIRST].operands == ScalarOperands::Count && k + 1 < start + length)
                out.push_back(im.code[++k]);
        }
        return out;
    };
    const std::vector<int> at_zero = {KSOP_PUSHNUM, zero};
    std::vector<int> value = {KSOP_PUSHNUM, zero};
    const std::vector<int> h = copy(im.row_starts[d.row], im.row_lengths[d.row], &at_zero);
    value.insert(value.end(), h.begin(), h.end());
    value.insert(value.end(), {KSOP_PUSHNUM, coefficient, KSOP_DIVIDE, KSOP_MINUS});
    auto place = [&c](const std::vector<int>& words) {
        const int first = static_cast<int>(c.code.size());
        c.code.insert(c.code.end(), words.begin(), words.end());
        return std::make_pair(first, static_cast<int>(words.size()));
    };
    for (int k = 0; k < im.objectives && k < static_cast<int>(im.objective_starts.size()); ++k) {
        const auto [first, length] = place(copy(im.objective_starts[k], im.objective_lengths[k], &value));
        c.objective_starts.push_back(first);
        c.objective_lengths.push_back(length);
    }
    c.lower = without_column(s.column_lower, d);
    c.upper = without_column(s.column_upper, d);
    // F's value against a bound, a row of the copy.
    auto bound_row = [&](bool lower) {
        std::vector<int> words = value;
        words.insert(words.end(), {KSOP_PUSHNUM, constant_of(lower ? d.lower : d.upper), KSOP_MINUS});
        return words;
    };
    auto add_row = [&](const std::vector<int>& words) {
        const auto [first, length] = place(words);
        c.row_starts.push_back(first);
        c.row_lengths.push_back(length);
    };
    for (int i = 0; i < m; ++i) {
        if (i != d.row) {
            add_row(copy(im.row_starts[i], im.row_lengths[i], &value));
        } else if (d.keep) {
            add_row(copy(im.row_starts[i], im.row_lengths[i], nullptr));
        } else if (d.bound_rows) {
            add_row(bound_row(has_lower(d)));
            c.row_types[i] = has_lower(d) ? 'G' : 'L';
        }
    }
    if (extra_rows(d) > 0) {
        add_row(bound_row(false));
        c.row_types.push_back('L');
    }
    const std::vector<double>& start = s.start_point.size() == static_cast<size_t>(n) ? s.start_point : im.initial_values;
    c.has_initial = start.size() == static_cast<size_t>(n);
    if (c.has_initial) c.initial = without_column(start, d);
    return c;
}

// The copy's answer in the model: F set from its row at each point (its
// row met exactly), the objective the model's own there; the row's dual
// (F's cost, less what F's bound costs, over a) and F's reduced cost (what
// its bound costs) from the copy's duals.
void answer_written_out(ModelStore& s, const ModelStore& r, const InstructionModel& im, const Definition& d,
                     const EvalContext& context) {
    const int n = s.columns(), m = s.rows();
    Solution sol = r.solution;
    const Solution& found = r.solution;
    const bool row_left_out = !d.keep && !d.bound_rows;
    // The row left out of the copy comes back in its place, and F's upper
    // bound's row past the model's goes (its dual what F's bound costs).
    double upper_cost = 0.0;
    auto with_row = [&](std::vector<double>& v, double value, double* last) {
        if (row_left_out && v.size() == static_cast<size_t>(m - 1)) v.insert(v.begin() + d.row, value);
        if (extra_rows(d) > 0 && v.size() == static_cast<size_t>(m + 1)) {
            if (last != nullptr) *last = v.back();
            v.pop_back();
        }
    };
    with_row(sol.activity, s.row_lower[d.row], nullptr);
    with_row(sol.mip_activity, s.row_lower[d.row], nullptr);
    with_row(sol.duals, 0.0, &upper_cost);
    // F's column too, set below.
    if (!d.keep)
        for (std::vector<double>* v : {&sol.primal, &sol.mip_primal, &sol.reduced_costs})
            if (v->size() == static_cast<size_t>(n - 1)) v->insert(v->begin() + d.column, 0.0);
    auto model_row = [&](int i) { return i >= m ? d.row : row_left_out && i >= d.row ? i + 1 : i; };
    // F from the model's own row where the load rewrote its kinks: the
    // rewritten terms' columns (a 0-1 form's within the integrality
    // tolerance times its big M) hold their values only to the search's
    // tolerance, and the answer is the model's own at its own columns.
    const Expression* own_row = &im.tape(d.row);
    double coefficient = d.coefficient;
    if (const InstructionModel* own = s.nonsmooth != nullptr ? s.nonsmooth->original.get() : nullptr;
        own != nullptr && d.row < own->constraints && d.column < own->variables &&
        own->kind(d.row) != RowAnalysis::Linear) {
        const auto& linear = own->parts(d.row).linear;
        if (const auto at = linear.find(d.column); at != linear.end() && at->second != 0.0) {
            own_row = &own->tape(d.row);
            coefficient = at->second;
        }
    }
    const Expression& row = *own_row;
    auto settle = [&](std::vector<double>& x, std::vector<double>& activity, double& objective) {
        if (x.size() != static_cast<size_t>(n)) return;
        // (a kept F is the search's own, whole where it must be)
        if (!d.keep) {
            x[d.column] = 0.0;
            double h = 0.0;
            if (row.evaluate(x.data(), h, &context) != KSERR_NONE || !std::isfinite(h)) return;
            x[d.column] = 0.0 - h / coefficient;
            if (activity.size() == static_cast<size_t>(m)) activity[d.row] = s.row_lower[d.row];
        }
        // F's other rows in the model's own terms (the copy's hold F's
        // value written out, with constants of their own).
        for (const auto& [i, a] : d.others) {
            double v = 0.0;
            if (activity.size() == static_cast<size_t>(m) && im.tape(i).evaluate(x.data(), v, &context) == KSERR_NONE)
                activity[i] = v - im.constant(i);
        }
        double f = 0.0;
        if (im.tape(-1).evaluate(x.data(), f, &context) == KSERR_NONE && std::isfinite(f)) objective = f;
    };
    settle(sol.primal, sol.activity, sol.lp_objective);
    settle(sol.mip_primal, sol.mip_activity, sol.mip_objective);
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(found.global_objective, found.mip_objective)) sol.global_objective = sol.mip_objective;
    else if (same(found.global_objective, found.lp_objective)) sol.global_objective = sol.lp_objective;
    // A bound the search closed on its objective stays closed on the model's.
    if (found.mip_bound == found.mip_objective) sol.mip_bound = sol.mip_objective;
    if (found.global_bound == found.global_objective) sol.global_bound = sol.global_objective;
    if (sol.duals.size() == static_cast<size_t>(m)) {
        // F's cost less what its other rows and its bound take of it, over
        // its coefficient (a kept F's row: the copy's own dual besides).
        double taken = 0.0;
        for (const auto& [i, a] : d.others) taken += sol.duals[i] * a;
        if (d.keep) {
            sol.duals[d.row] += (d.cost - taken) / d.coefficient;
        } else {
            const double bound_cost = d.bound_rows ? sol.duals[d.row] + upper_cost : 0.0;
            sol.duals[d.row] = (d.cost - bound_cost - taken) / d.coefficient;
            if (sol.reduced_costs.size() == static_cast<size_t>(n)) sol.reduced_costs[d.column] = bound_cost;
        }
    }
    sol.basis.clear();
    sol.has_ranges = false;
    sol.cost_decrease.clear(), sol.cost_increase.clear(), sol.rhs_decrease.clear(), sol.rhs_increase.clear();
    s.clear_solution();
    s.solution = std::move(sol);
    s.progress = r.progress;
    s.error_row = r.error_row >= 0 ? model_row(r.error_row) : r.error_row;
    s.large_number_row = r.large_number_row >= 0 ? model_row(r.large_number_row) : r.large_number_row;
    s.large_number_column = r.large_number_column >= d.column ? r.large_number_column + 1 : r.large_number_column;
}

// Solves the model written out (written_out_code) by `solve` and takes its
// answer into s; false where the copy does not load.
bool solve_written_out(Model& m, pKSmodel handle, ModelStore& s, const InstructionModel& im, const Definition& d,
                       int* status, int& rc, int (*solve)(Model&, pKSmodel, ModelStore&, int*)) {
    NlpCode c = written_out_code(s, im, d);
    ScratchModel scratch(m);
    Model& copy = scratch.model();
    const int loaded = load_code_as_given(scratch, c);
    // (the load keeps the code as given; the solve takes the model's own choice)
    copy.parameters = m.parameters;
    ModelStore& r = store_of(copy);
    if (loaded != KSERR_NONE || r.instructions == nullptr || r.columns() != c.variables || r.rows() != c.constraints)
        return false;
    // (F is in none of the conditions)
    r.semicontinuous = s.semicontinuous;
    for (auto& sc : r.semicontinuous) sc.column = copy_column(d, sc.column);
    r.ordered_sets = s.ordered_sets;
    for (auto& set : r.ordered_sets)
        for (int& j : set.columns) j = copy_column(d, j);
    r.all_different = s.all_different;
    for (auto& set : r.all_different)
        for (int& j : set.columns) j = copy_column(d, j);
    for (const auto& pattern : s.excluded_assignments) r.excluded_assignments.push_back(without_column(pattern, d));
    r.priorities = without_column(s.priorities, d);
    r.solve_deadline = s.solve_deadline;
    r.solve_iteration_limit = s.solve_iteration_limit;
    rc = solve(copy, scratch.handle(), r, status);
    answer_written_out(s, r, im, d, context_of(m, handle));
    return true;
}

// Whether the answer in s, solved without F's bound, stands for the model:
// not unbounded, F within its bounds at each point it gives.
bool within_bound(const ModelStore& s, const Definition& d, int status) {
    const Solution& sol = s.solution;
    for (int v : {status, sol.has_lp ? sol.lp_status : 0, sol.has_mip ? sol.mip_status : 0,
                  sol.has_global ? sol.global_status : 0})
        if (v == KS_STATUS_UNBOUNDED) return false;
    const double lower = s.column_lower[d.column], upper = s.column_upper[d.column];
    auto holds = [&](const std::vector<double>& x) {
        if (x.size() != static_cast<size_t>(s.columns())) return true;
        const double f = x[d.column];
        return (is_infinite(lower) || f >= lower) && (is_infinite(upper) || f <= upper);
    };
    return (!sol.has_lp || holds(sol.primal)) && (!sol.has_incumbent || holds(sol.mip_primal));
}

}  // namespace

bool solve_through_definition(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc,
                              int (*solve)(Model&, pKSmodel, ModelStore&, int*)) {
    if (s.instructions == nullptr) return false;
    const InstructionModel& im = s.instructions->with_tapes();
    Definition d = definition_to_write_out(s, im);
    if (d.column < 0) return false;
    // F's bounds are first left out (COST >= 0 by default seldom binds, and
    // as a row it makes a convex objective a row that is not): an answer
    // with F within them is the model's; else they are rows of the copy.
    int st = KS_STATUS_UNKNOWN;
    if (!solve_written_out(m, handle, s, im, d, &st, rc, solve)) return false;
    if (!d.keep && !d.free && !within_bound(s, d, st)) {
        d.bound_rows = true;
        if (!solve_written_out(m, handle, s, im, d, &st, rc, solve)) return false;
    }
    if (status != nullptr) *status = st;
    return true;
}

void settle_defined_objective(Model& m, pKSmodel handle, ModelStore& s) {
    if (s.instructions == nullptr || !s.solution.has_lp) return;
    const InstructionModel& im = s.instructions->with_tapes();
    const Definition d = definition_to_write_out(s, im);
    if (d.column < 0 || d.keep || !d.others.empty() || !d.free) return;
    Solution& sol = s.solution;
    const int n = s.columns(), m_rows = s.rows();
    if (sol.primal.size() != static_cast<size_t>(n) || sol.activity.size() != static_cast<size_t>(m_rows)) return;
    const EvalContext context = context_of(m, handle);
    std::vector<double> x = sol.primal;
    x[d.column] = 0.0;
    double h = 0.0, f = 0.0;
    if (im.tape(d.row).evaluate(x.data(), h, &context) != KSERR_NONE || !std::isfinite(h)) return;
    x[d.column] = 0.0 - h / d.coefficient;
    if (!std::isfinite(x[d.column]) || im.tape(-1).evaluate(x.data(), f, &context) != KSERR_NONE || !std::isfinite(f))
        return;
    sol.primal = std::move(x);
    sol.activity[d.row] = s.row_lower[d.row];
    sol.lp_objective = f;
    // (its row met, the breach is the other rows' and bounds')
    double worst = 0.0;
    for (int i = 0; i < m_rows; ++i) {
        if (!is_infinite(s.row_lower[i])) worst = std::max(worst, s.row_lower[i] - sol.activity[i]);
        if (!is_infinite(s.row_upper[i])) worst = std::max(worst, sol.activity[i] - s.row_upper[i]);
    }
    for (int j = 0; j < n; ++j) {
        if (!is_infinite(s.column_lower[j])) worst = std::max(worst, s.column_lower[j] - sol.primal[j]);
        if (!is_infinite(s.column_upper[j])) worst = std::max(worst, sol.primal[j] - s.column_upper[j]);
    }
    sol.lp_infeasibility = worst;
}

}  // namespace korva
