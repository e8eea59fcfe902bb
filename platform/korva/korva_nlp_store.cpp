// Models loaded as instruction code (KSloadNLPCode) and their read-back:
// the nonlinear structure, the quadratic terms, the instruction code itself,
// the model type, and the start points, priorities, semicontinuous columns
// and ordered sets that go with a model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "korva_instruction.h"
#include "korva_linearize.h"
#include "korva_model_store.h"
#include "korva_nlp_support.h"
#include "korva_nlp_reform.h"
#include "korva_nonsmooth.h"
#include "korva_stochastic.h"
#include "korva_threads.h"
#include "scalar_opcodes.h"
#include "platform/stagetimes/stage_times.h"

namespace korva {

bool is_nonlinear_model(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    return im != nullptr && (im->has_nonlinear() || im->has_quadratic() || im->has_cone());
}

int model_type(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    const bool integers = s.integer_columns() > 0 || !s.semicontinuous.empty() || !s.ordered_sets.empty() ||
                          !s.all_different.empty();
    const bool cone = (im != nullptr && im->has_cone()) || !s.cones.empty();
    if (im != nullptr && im->has_nonlinear())
        return cone ? kModelTypeMINLPCone - (integers ? 0 : 2) : integers ? kModelTypeMINLP : kModelTypeNLP;
    if (im != nullptr && im->has_quadratic() && !cone && is_cone_model(s))
        return integers ? kModelTypeMICone : kModelTypeCone;
    if (im != nullptr && im->has_quadratic())
        return cone ? (integers ? kModelTypeMIQPCone : kModelTypeQPCone) : integers ? kModelTypeMIQP : kModelTypeQP;
    if (cone) return integers ? kModelTypeMIQPCone : kModelTypeQPCone;
    if (!s.quadratic_terms.empty()) return integers ? kModelTypeMIQP : kModelTypeQP;
    return integers ? kModelTypeMILP : kModelTypeLP;
}

// A quadratic row of a model without general nonlinear rows is given as
// quadratic terms (KSgetQCData), not as nonlinear structure (KSgetNLPData).
bool nonlinear_structure(const InstructionModel& im, int row) {
    const RowAnalysis::Kind kind = im.kind(row);
    return kind == RowAnalysis::Nonlinear || (kind == RowAnalysis::Quadratic && !im.has_quadratic());
}

NonlinearCounts nonlinear_counts(const ModelStore& s) {
    NonlinearCounts c;
    c.quadratic_terms = static_cast<int>(s.quadratic_terms.size());  // read from a file
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr) return c;
    std::set<int> columns;
    const bool quadratic = im->has_quadratic();
    if (quadratic) c.quadratic_terms = 0;
    for (int i = -1; i < im->constraints; ++i) {
        if (im->kind(i) == RowAnalysis::Linear) continue;  // no nonlinear structure, no quadratic terms
        const RowAnalysis& r = im->parts(i);
        if (quadratic) c.quadratic_terms += static_cast<int>(r.quadratic.size());
        if (!nonlinear_structure(*im, i)) continue;
        (i < 0 ? c.objective_nonzeros : c.constraint_nonzeros) += static_cast<int>(r.nonlinear_columns.size());
        if (i >= 0) ++c.constraints;
        columns.insert(r.nonlinear_columns.begin(), r.nonlinear_columns.end());
    }
    c.variables = static_cast<int>(columns.size());
    return c;
}

EvalContext context_of(Model& m, pKSmodel handle) {
    EvalContext c;
    c.handle = handle;
    std::lock_guard<std::mutex> lock(m.mutex);
    c.usercalc = m.usercalc;
    return c;
}

double start_value(const ModelStore& s, int j) {
    double v = j < static_cast<int>(s.start_point.size()) ? s.start_point[j] : 0.0;
    if (!is_infinite(s.column_lower[j])) v = std::max(v, s.column_lower[j]);
    if (!is_infinite(s.column_upper[j])) v = std::min(v, s.column_upper[j]);
    return v;
}

void settle_unused_columns(ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    // The columns of a semidefinite matrix stand in no row's terms.
    if (im == nullptr || im->has_cone()) return;
    const int n = s.columns();
    std::vector<bool> used(n, false);
    for (int j = 0; j < n; ++j)
        used[j] = s.column_types[j] != 'C' || s.objective[j] != 0.0 || s.column_starts[j + 1] > s.column_starts[j];
    for (int i = -1; i < im->constraints; ++i)
        if (im->kind(i) != RowAnalysis::Linear)
            for (int c : im->parts(i).nonlinear_columns) used[c] = true;
    const std::vector<bool> conditioned = columns_in_conditions(s);
    for (int j = 0; j < n; ++j) used[j] = used[j] || conditioned[j];
    Solution& sol = s.solution;
    for (int j = 0; j < n; ++j) {
        if (used[j]) continue;
        if (sol.has_lp && j < static_cast<int>(sol.primal.size())) sol.primal[j] = start_value(s, j);
        if (sol.has_incumbent && j < static_cast<int>(sol.mip_primal.size())) sol.mip_primal[j] = start_value(s, j);
    }
}

}  // namespace korva

using namespace korva;

namespace {


Model* model_of(pKSmodel handle, int& rc) {
    Model* m = find_model(handle);
    rc = m == nullptr ? KSERR_INVALID_HANDLE : KSERR_NONE;
    return m;
}

bool slice_ok(int start, int length, int code_length) {
    return start >= 0 && length >= 0 && static_cast<long long>(start) + length <= code_length;
}

// The first word of a row that is not part of a marker pair.
int first_opcode(const int* words, int length) {
    for (int k = 0; k < length; ++k) {
        if (words[k] != KSOP_MARKER) return words[k];
        if (++k < length && words[k] == KSOP_MARK_OPEN) k += 2;
    }
    return 0;
}

// The linear parts of the constraints, row by row: rows[i] points into the
// storage of the run of rows that read row i (or of the compiled rows).
struct LinearParts {
    std::vector<std::vector<int>> columns;
    std::vector<std::vector<double>> values;
    std::vector<RowEntries> rows;
};

// Words from which a row is read in stretches on the library's threads.
constexpr int kLongRowWords = 1 << 17;

// The code's words are handled in shares of at least a million words, one
// share a thread: work(t, first, last) for share t.
int code_shares(int length, int threads) { return std::clamp(length / (1 << 20), 1, threads); }

template <class Work>
void over_code_shares(int length, int threads, Work&& work) {
    const int shares = code_shares(length, threads);
    run_on_threads(shares, [&](int t) {
        work(t, static_cast<int>(static_cast<long long>(length) * t / shares),
             static_cast<int>(static_cast<long long>(length) * (t + 1) / shares));
    });
}

// True when some word of the code equals the random-parameter opcode (far
// more often an operand than the opcode itself).
bool holds_random_opcode(const int* code, int length, int threads) {
    std::vector<char> found(code_shares(length, threads), 0);
    over_code_shares(length, threads, [&](int t, int first, int last) {
        found[t] = std::find(code + first, code + last, KSOP_PUSHRNDV) != code + last;
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

// The library's copy of the code, made in shares on the given threads.
void copy_code(const int* code, int length, int threads, UnwrittenVector<int>& copy) {
    copy.resize(length);
    over_code_shares(length, threads,
                     [&](int, int first, int last) { std::copy(code + first, code + last, copy.data() + first); });
}

// Checks and copies the arguments of KSloadNLPCode, then reads every row: the
// objective's linear terms into objective_terms, the linear parts of the
// constraints into parts.
int build_instruction_model(InstructionModel& im, int constraints, int objectives, int variables, int constants,
                            const int* senses, const char* row_types, const char* variable_types, const int* code,
                            int code_length, const double* constant_values, const double* initial_values,
                            const int* objective_starts, const int* objective_lengths, const int* row_starts,
                            const int* row_lengths, const EvalContext& context, int& failed_row,
                            std::vector<std::pair<int, double>>& objective_terms, LinearParts& parts) {
    if (constraints < 0 || variables < 0 || constants < 0 || code_length < 0 || objectives < 0 || objectives > 1)
        return KSERR_INVALID_ARGUMENT;
    if ((code_length > 0 && code == nullptr) || (constants > 0 && constant_values == nullptr) ||
        (constraints > 0 && (row_types == nullptr || row_starts == nullptr || row_lengths == nullptr)) ||
        (objectives > 0 && (objective_starts == nullptr || objective_lengths == nullptr)))
        return KSERR_INVALID_ARGUMENT;
    im.constraints = constraints;
    im.objectives = objectives;
    im.variables = variables;
    im.senses.assign(1, 1);
    if (objectives > 0 && senses != nullptr) {
        if (senses[0] != 1 && senses[0] != -1 && senses[0] != 0) return KSERR_INVALID_ARGUMENT;
        im.senses[0] = senses[0] == -1 ? -1 : 1;
    }
    im.row_types.assign(row_types, row_types + constraints);
    for (char t : im.row_types)
        if (t != 'L' && t != 'G' && t != 'E') return KSERR_INVALID_ARGUMENT;
    im.variable_types.assign(variables, 'C');
    if (variable_types != nullptr) im.variable_types.assign(variable_types, variable_types + variables);
    for (char t : im.variable_types)
        if (t != 'C' && t != 'I' && t != 'B') return KSERR_INVALID_ARGUMENT;
    // The library's copy of the code is made once the matrix is built and
    // the rows' linear parts are freed (see KSloadNLPCode): the load's peak.
    stagetimes::Stage reading_all("  library: reading");
    const bool random = holds_random_opcode(code, code_length, im.threads);
    im.constants.assign(constant_values, constant_values + constants);
    // A stochastic model's random parameters compile as constants of their own.
    std::vector<double> compile_constants;
    {
        std::vector<int> starts, lengths;
        if (objectives > 0) starts.push_back(objective_starts[0]), lengths.push_back(objective_lengths[0]);
        for (int i = 0; i < constraints; ++i) starts.push_back(row_starts[i]), lengths.push_back(row_lengths[i]);
        for (size_t i = 0; i < starts.size(); ++i)
            if (!slice_ok(starts[i], lengths[i], code_length)) return KSERR_INDEX_OUT_OF_RANGE;
        // Only code whose rows hold the random-parameter opcode needs the
        // substituted copy (the word is found far more often as an operand).
        const std::vector<int> words = random ? random_parameter_words(code, starts, lengths) : std::vector<int>{};
        if (!words.empty()) {
            im.random_code.assign(code, code + code_length);
            im.random_parameters = substitute_random_parameters(im.random_code, constants, words);
        }
        if (im.random_parameters > 0) {
            code = im.random_code.data();
            compile_constants = im.constants;
            compile_constants.resize(constants + im.random_parameters, 1.0);
        } else {
            std::vector<int>().swap(im.random_code);
        }
    }
    const std::vector<double>& known = im.random_parameters > 0 ? compile_constants : im.constants;
    if (initial_values != nullptr) im.initial_values.assign(initial_values, initial_values + variables);
    int rc;
    // A linear row (the objective too) goes straight into the matrix: its
    // coefficients are read from its words in one pass, its tape waits for a
    // solver that evaluates rows. Other rows are compiled and split now.
    const bool deferrable = im.random_parameters == 0;
    // A row that has no value anywhere is refused with its index, not
    // loaded as if its undefined part were 0. Random parameters compile as
    // stand-in values, which may divide by zero where no outcome does.
    auto undefined_everywhere = [&im](const RowAnalysis& parts) {
        return parts.undefined && im.random_parameters == 0;
    };
    if (objectives > 0) {
        im.objective_starts.assign(objective_starts, objective_starts + 1);
        im.objective_lengths.assign(objective_lengths, objective_lengths + 1);
        if (!slice_ok(im.objective_starts[0], im.objective_lengths[0], code_length)) return KSERR_INDEX_OUT_OF_RANGE;
    }
    im.row_starts.assign(row_starts, row_starts + constraints);
    im.row_lengths.assign(row_lengths, row_lengths + constraints);
    im.reserve_rows(constraints);
    im.cone_row.assign(constraints, false);

    // The objective and the rows are read on the library's threads, each
    // thread a run of them about equal in words, into storage of its own.
    // Every row is read alone, so nothing read depends on the number of runs.
    // Item 0 is the objective, item i + 1 row i.
    enum : char { kCompile, kLinear, kCone };
    std::vector<char> how(constraints + 1, kCompile);
    std::vector<double> constant(constraints + 1, 0.0);
    std::vector<std::pair<int, double>> objective_read;
    // A long objective (every term of a model's sum in one row) is read on
    // all the threads first, in stretches; the runs of rows follow.
    const bool objective_apart = objectives > 0 && deferrable && objective_lengths[0] >= kLongRowWords;
    if (objective_apart) {
        stagetimes::Stage objective_stage("  library: objective");
        if (read_long_linear_row(code + objective_starts[0], objective_lengths[0], known, variables, im.threads,
                                 objective_read, constant[0]))
            how[0] = kLinear;
    }
    std::vector<long long> prefix(constraints + 2, 0);
    prefix[1] = objectives > 0 && !objective_apart ? objective_lengths[0] : 0;
    for (int i = 0; i < constraints; ++i) prefix[i + 2] = prefix[i + 1] + row_lengths[i];
    const int runs = static_cast<int>(std::clamp<long long>(prefix.back() / 65536, 1, im.threads));
    const std::vector<int> bounds = split_by_weight(prefix, runs);
    stagetimes::Stage reading("  library: runs of rows");
    parts.columns.resize(runs + 1);
    parts.values.resize(runs + 1);
    parts.rows.assign(constraints, {});
    // A linear row has at most one coefficient per two words: reserved once,
    // the storage never moves, so a row's place is kept as it is read (pages
    // never written are never taken). Taken on this thread, as
    // read_long_linear_row's (a new thread's large blocks are fresh mappings
    // of small pages).
    for (int t = 0; t < runs; ++t) {
        const long long words = prefix[bounds[t + 1]] - prefix[bounds[t]];
        parts.columns[t].reserve(static_cast<size_t>(words / 2 + 1));
        parts.values[t].reserve(static_cast<size_t>(words / 2 + 1));
    }
    run_on_threads(runs, [&](int t) {
        std::vector<int>& columns = parts.columns[t];
        std::vector<double>& values = parts.values[t];
        std::vector<std::pair<int, double>> terms;
        for (int k = bounds[t]; k < bounds[t + 1]; ++k) {
            if (k == 0) {
                if (objectives > 0 && deferrable && !objective_apart &&
                    read_linear_row(code + objective_starts[0], objective_lengths[0], known, variables,
                                    objective_read, constant[0]))
                    how[0] = kLinear;
                continue;
            }
            const int i = k - 1;
            const int* words_of_row = code + row_starts[i];
            if (first_opcode(words_of_row, row_lengths[i]) == KSOP_EP_POSD) {
                how[k] = kCone;
            } else if (deferrable &&
                       read_linear_row(words_of_row, row_lengths[i], known, variables, terms, constant[k])) {
                how[k] = kLinear;
                parts.rows[i] = {columns.data() + columns.size(), values.data() + values.size(),
                                 static_cast<int>(terms.size())};
                for (const auto& [c, v] : terms) columns.push_back(c), values.push_back(v);
            }
        }
    });

    // In order on this thread: the rows that are not linear are compiled and
    // split (the split may call the caller's function).
    if (how[0] == kLinear) {
        im.defer_row(-1, constant[0]);
        objective_terms = std::move(objective_read);
    } else if (objectives > 0) {
        CompiledRow objective;
        if ((rc = compile_expression(code + im.objective_starts[0], im.objective_lengths[0], known, variables,
                                     objective.tape)) != KSERR_NONE) {
            failed_row = ModelStore::kObjectiveRow;
            return rc;
        }
        objective.parts = analyse_expression(objective.tape, &context);
        if (undefined_everywhere(objective.parts)) {
            failed_row = ModelStore::kObjectiveRow;
            return KSERR_NUMERIC_ERROR;
        }
        objective_terms.assign(objective.parts.linear.begin(), objective.parts.linear.end());
        im.keep_row(-1, std::move(objective));
    } else {
        const int zero[] = {KSOP_PUSHNUM, 0};
        CompiledRow objective;
        compile_expression(zero, 2, {0.0}, variables, objective.tape);
        objective.parts = analyse_expression(objective.tape, &context);
        im.keep_row(-1, std::move(objective));
    }
    std::vector<int>& compiled_columns = parts.columns[runs];
    std::vector<double>& compiled_values = parts.values[runs];
    std::vector<size_t> compiled_first;
    for (int i = 0; i < constraints; ++i) {
        if (how[i + 1] == kCone) {
            im.cone_row[i] = true;  // kept for the read-back; no solver here takes it
            im.keep_row(i, {});
            continue;
        }
        if (how[i + 1] == kLinear) {
            im.defer_row(i, constant[i + 1]);
            continue;
        }
        CompiledRow row;
        if ((rc = compile_expression(code + row_starts[i], row_lengths[i], known, variables, row.tape)) != KSERR_NONE) {
            failed_row = i;
            return rc;
        }
        row.parts = analyse_expression(row.tape, &context);
        if (undefined_everywhere(row.parts)) {
            failed_row = i;
            return KSERR_NUMERIC_ERROR;
        }
        compiled_first.push_back(compiled_columns.size());
        parts.rows[i].count = static_cast<int>(row.parts.linear.size());
        for (const auto& [c, v] : row.parts.linear) compiled_columns.push_back(c), compiled_values.push_back(v);
        im.keep_row(i, std::move(row));
    }
    for (int i = 0, q = 0; i < constraints; ++i)
        if (how[i + 1] == kCompile) {
            parts.rows[i].columns = compiled_columns.data() + compiled_first[q];
            parts.rows[i].values = compiled_values.data() + compiled_first[q++];
        }
    return KSERR_NONE;
}

// The linearization the caller asked for on the model (or its environment);
// false when it asked for none or never set the degree.
bool linearization_options(const Model& m, LinearizeOptions& options) {
    auto given = [&m](int id, double& value) {
        return m.parameters.get_double(id, value) || m.environment->parameters.get_double(id, value);
    };
    double degree = kLinearizeNone, big_m = 0.0, delta = -1.0;
    if (!given(kParamLinearization, degree)) return false;
    if (degree != 0 && degree != kLinearizeMath && degree != kLinearizeLogic) return false;
    options.degree = static_cast<int>(degree);
    // An unusable big M or delta leaves the library's own.
    if (given(kParamLinearizationBigM, big_m) && big_m > 0.0 && std::isfinite(big_m)) options.big_m = big_m;
    if (given(kParamLinearizationDelta, delta) && delta >= 0.0 && std::isfinite(delta)) options.delta = delta;
    return true;
}


// The arrays of a load, copied for the rewrite of nonsmooth terms.
NlpCode nlp_code_of(int constraints, int objectives, int variables, int constants, const int* objective_senses,
                    const char* constraint_types, const char* variable_types, const int* code, int code_length,
                    const double* constants_values, const double* initial_values, const int* objective_starts,
                    const int* objective_lengths, const int* row_starts, const int* row_lengths,
                    const double* lower_bounds, const double* upper_bounds) {
    NlpCode c;
    c.constraints = constraints, c.objectives = objectives, c.variables = variables;
    c.sense = objectives > 0 && objective_senses != nullptr && objective_senses[0] == -1 ? -1 : 1;
    c.row_types.assign(constraint_types, constraint_types + constraints);
    if (variable_types != nullptr) c.variable_types.assign(variable_types, variable_types + variables);
    else c.variable_types.assign(variables, 'C');
    c.code.assign(code, code + code_length);
    if (constants > 0) c.constants.assign(constants_values, constants_values + constants);
    if (objectives > 0) c.objective_starts = {objective_starts[0]}, c.objective_lengths = {objective_lengths[0]};
    c.row_starts.assign(row_starts, row_starts + constraints);
    c.row_lengths.assign(row_lengths, row_lengths + constraints);
    c.lower.assign(variables, 0.0), c.upper.assign(variables, kInfinity);
    if (lower_bounds != nullptr) c.lower.assign(lower_bounds, lower_bounds + variables);
    if (upper_bounds != nullptr) c.upper.assign(upper_bounds, upper_bounds + variables);
    c.has_initial = initial_values != nullptr;
    if (c.has_initial) c.initial.assign(initial_values, initial_values + variables);
    return c;
}

int load_nlp_code(pKSmodel model, int constraints, int objectives, int variables, int constants,
                  int* objective_senses, char* constraint_types, char* variable_types, int* code, int code_length,
                  double* constants_values, double* initial_values, int* objective_starts, int* objective_lengths,
                  int* row_starts, int* row_lengths, double* lower_bounds, double* upper_bounds, bool rewrite_terms);

}  // namespace

extern "C" int KSloadNLPCode(pKSmodel model, int constraints, int objectives, int variables, int constants,
                             int* objective_senses, char* constraint_types, char* variable_types, int* code,
                             int code_length, int* variable_index, double* constants_values, double* initial_values,
                             int* objective_starts, int* objective_lengths, int* row_starts, int* row_lengths,
                             double* lower_bounds, double* upper_bounds) {
    if (variable_index != nullptr) {
        int rc;
        if (model_of(model, rc) == nullptr) return rc;
        return KSERR_NOT_AVAILABLE;  // a column list is not taken
    }
    return load_nlp_code(model, constraints, objectives, variables, constants, objective_senses, constraint_types,
                         variable_types, code, code_length, constants_values, initial_values, objective_starts,
                         objective_lengths, row_starts, row_lengths, lower_bounds, upper_bounds, true);
}

namespace {

// With `rewrite_terms`, a model that does not become linear has its
// nonsmooth terms rewritten (korva_nonsmooth.h) where the caller allows
// linearization, and is loaded in that form.
int load_nlp_code(pKSmodel model, int constraints, int objectives, int variables, int constants,
                  int* objective_senses, char* constraint_types, char* variable_types, int* code, int code_length,
                  double* constants_values, double* initial_values, int* objective_starts, int* objective_lengths,
                  int* row_starts, int* row_lengths, double* lower_bounds, double* upper_bounds, bool rewrite_terms) {
    int rc;
    Model* m = model_of(model, rc);
    if (m == nullptr) return rc;
    EvalContext context;
    context.handle = model;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        context.usercalc = m->usercalc;
    }
    auto im = std::make_shared<InstructionModel>();
    // The threads the caller allows the library (its thread parameter): the
    // rows are read and the deferred tapes built with as many.
    im->threads = std::clamp(m->int_parameter(kParamThreads), 1, 32);
    int failed_row = ModelStore::kNoErrorRow;
    std::vector<std::pair<int, double>> objective_terms;
    LinearParts parts;
    rc = guarded([&] {
        return build_instruction_model(*im, constraints, objectives, variables, constants, objective_senses,
                                       constraint_types, variable_types, code, code_length, constants_values,
                                       initial_values, objective_starts, objective_lengths, row_starts, row_lengths,
                                       context, failed_row, objective_terms, parts);
    });
    ModelStore& s = store_of(*m);
    s.error_row = rc == KSERR_NUMERIC_ERROR ? failed_row : ModelStore::kNoErrorRow;
    if (rc != KSERR_NONE) return rc;

    // The linear part of every row goes into the store's matrix: a row
    // f(x) = c + a'x + rest(x) compared with 0 becomes a'x + rest(x) against -c.
    std::vector<double> objective(variables, 0.0);
    for (const auto& [c, v] : objective_terms) objective[c] = v;
    double objective_constant = im->constant(-1);
    std::vector<double> row_lower(constraints), row_upper(constraints);
    for (int i = 0; i < constraints; ++i) {
        const double constant = im->constant(i);
        const char t = im->row_types[i];
        row_lower[i] = t == 'L' ? -kInfinity : -constant;
        row_upper[i] = t == 'G' ? kInfinity : -constant;
    }
    std::vector<double> lower(variables, 0.0), upper(variables, kInfinity);
    if (lower_bounds != nullptr) lower.assign(lower_bounds, lower_bounds + variables);
    if (upper_bounds != nullptr) upper.assign(upper_bounds, upper_bounds + variables);
    std::vector<char> types = im->variable_types;
    // A model whose every row is linear once its nonsmooth and logical
    // operators are rewritten is loaded as that mixed-integer linear program.
    Linearization linearized;
    LinearizeOptions options;
    const bool may_linearize = linearization_options(*m, options);
    // The rewritten terms' big Ms come from the bounds the linear rows imply
    // as well as the columns' own.
    std::vector<double> implied_lower, implied_upper;
    if (may_linearize && (im->has_nonlinear() || im->has_quadratic())) {
        implied_lower = lower, implied_upper = upper;
        std::vector<std::vector<std::pair<int, double>>> rows(constraints);
        for (int i = 0; i < constraints; ++i)
            if (im->kind(i) == RowAnalysis::Linear)
                for (int k = 0; k < parts.rows[i].count; ++k)
                    rows[i].push_back({parts.rows[i].columns[k], parts.rows[i].values[k]});
        tighten_by_rows(rows, row_lower, row_upper, implied_lower, implied_upper);
    }
    const bool linear = may_linearize && guarded([&] {
                            return linearize_model(*im, implied_lower, implied_upper, options, context, linearized)
                                       ? KSERR_NONE
                                       : KSERR_NOT_AVAILABLE;
                        }) == KSERR_NONE;
    // Only a row that is not linear can hold a nonsmooth term; a linear
    // model is not copied for the look.
    if (!linear && may_linearize && rewrite_terms && im->random_parameters == 0 && im->has_nonlinear()) {
        NlpCode rewritten;
        auto rewrite = std::make_shared<NonsmoothRewrite>();
        rewrite->original = im;
        const bool done = guarded([&] {
                              const NlpCode given = nlp_code_of(
                                  constraints, objectives, variables, constants, objective_senses, constraint_types,
                                  variable_types, code, code_length, constants_values, initial_values, objective_starts,
                                  objective_lengths, row_starts, row_lengths, lower_bounds, upper_bounds);
                              return rewrite_nonsmooth(given, true, implied_lower, implied_upper, rewritten,
                                                       *rewrite, m->for_global_search)
                                         ? KSERR_NONE
                                         : KSERR_NOT_AVAILABLE;
                          }) == KSERR_NONE;
        // A rewritten model that cannot be loaded is loaded as given, so that
        // an error names the model's own row.
        if (done) {
            NlpCode& r = rewritten;
            rc = load_nlp_code(model, r.constraints, r.objectives, r.variables, static_cast<int>(r.constants.size()),
                               &r.sense, r.row_types.data(), r.variable_types.data(), r.code.data(),
                               static_cast<int>(r.code.size()), r.constants.data(),
                               r.has_initial ? r.initial.data() : nullptr, r.objective_starts.data(),
                               r.objective_lengths.data(), r.row_starts.data(), r.row_lengths.data(), r.lower.data(),
                               r.upper.data(), false);
            if (rc == KSERR_NONE) {
                store_of(*m).nonsmooth = std::move(rewrite);
                return rc;
            }
        }
    }
    if (linear) {
        objective.resize(variables + linearized.column_types.size(), 0.0);
        if (linearized.objective_rewritten) {
            std::fill(objective.begin(), objective.end(), 0.0);
            for (const auto& [c, v] : linearized.objective_terms) objective[c] = v;
            objective_constant = linearized.objective_constant;
        }
        lower.insert(lower.end(), linearized.column_lower.begin(), linearized.column_lower.end());
        upper.insert(upper.end(), linearized.column_upper.begin(), linearized.column_upper.end());
        types.insert(types.end(), linearized.column_types.begin(), linearized.column_types.end());
        auto entries = [](std::vector<int>& columns, std::vector<double>& values, const LinearRow& row) {
            for (const auto& [c, v] : row.terms) columns.push_back(c), values.push_back(v);
        };
        // Each rewritten or added row's entries get storage of their own in parts.
        for (size_t k = 0; k < linearized.rewritten.size(); ++k) {
            const int i = linearized.rewritten[k];
            const LinearRow& row = linearized.rewritten_rows[k];
            parts.columns.emplace_back(), parts.values.emplace_back();
            entries(parts.columns.back(), parts.values.back(), row);
            parts.rows[i] = {parts.columns.back().data(), parts.values.back().data(),
                             static_cast<int>(row.terms.size())};
            row_lower[i] = row.lower;
            row_upper[i] = row.upper;
        }
        for (const LinearRow& row : linearized.added_rows) {
            parts.columns.emplace_back(), parts.values.emplace_back();
            entries(parts.columns.back(), parts.values.back(), row);
            parts.rows.push_back({parts.columns.back().data(), parts.values.back().data(),
                                  static_cast<int>(row.terms.size())});
            row_lower.push_back(row.lower);
            row_upper.push_back(row.upper);
        }
    }
    s = ModelStore{};
    stagetimes::Stage matrix("  library: matrix, code");
    rc = guarded([&] {
        set_linear_program(s, im->senses[0], objective_constant, std::move(objective), std::move(row_lower),
                           std::move(row_upper), parts.rows, im->threads, std::move(lower), std::move(upper),
                           std::move(types));
        return KSERR_NONE;
    });
    if (rc != KSERR_NONE) return rc;
    parts = LinearParts{};
    if (linear) {
        // The store is the linear program alone: the code is not kept.
        if (!linearized.limits.limits.empty())
            s.big_m_limits = std::make_shared<const BigMLimits>(std::move(linearized.limits));
        if (!linearized.epigraphs.empty()) {
            auto rewrite = std::make_shared<NonsmoothRewrite>();
            rewrite->linear_epigraphs = std::move(linearized.epigraphs);
            s.nonsmooth = std::move(rewrite);
        }
        s.start_point = im->initial_values;
        if (!s.start_point.empty()) s.start_point.resize(s.columns(), 0.0);
        s.linearized_from = std::move(im);
        return KSERR_NONE;
    }
    rc = guarded([&] {
        copy_code(code, code_length, im->threads, im->code);
        return KSERR_NONE;
    });
    if (rc != KSERR_NONE) return rc;
    s.start_point = im->initial_values;
    s.instructions = std::move(im);
    return KSERR_NONE;
}
}  // namespace

// ---- Read-back of the nonlinear structure ------------------------------------------------------

// Per column, the constraint rows in which it has quadratic or nonlinear
// terms; per constraint a flag byte; the columns of the nonlinear objective.
extern "C" int KSgetNLPData(pKSmodel model, int* column_starts, int* column_nonlinear_counts, int* row_indices,
                            int* objective_nonzeros, int* objective_count, int* objective_columns,
                            double* objective_values, char* nonlinear_rows) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const int n = s->columns(), m = s->rows();
    const InstructionModel* im = s->instructions.get();
    // The column-wise lists only when asked for: the objective's alone are
    // asked for at every load.
    if (column_starts != nullptr || column_nonlinear_counts != nullptr || row_indices != nullptr) {
        std::vector<std::vector<int>> rows_of(n);
        for (int i = 0; im != nullptr && i < m; ++i)
            if (nonlinear_structure(*im, i))
                for (int c : im->parts(i).nonlinear_columns) rows_of[c].push_back(i);
        int offset = 0;
        for (int j = 0; j < n; ++j) {
            if (column_starts != nullptr) column_starts[j] = offset;
            if (column_nonlinear_counts != nullptr) column_nonlinear_counts[j] = static_cast<int>(rows_of[j].size());
            if (row_indices != nullptr) std::copy(rows_of[j].begin(), rows_of[j].end(), row_indices + offset);
            offset += static_cast<int>(rows_of[j].size());
        }
        if (column_starts != nullptr) column_starts[n] = offset;
    }
    const std::vector<int> none;
    const auto& objective =
        im != nullptr && nonlinear_structure(*im, -1) ? im->parts(-1).nonlinear_columns : none;
    const int count = static_cast<int>(objective.size());
    if (objective_nonzeros != nullptr) *objective_nonzeros = count;
    if (objective_count != nullptr) *objective_count = count;
    if (objective_columns != nullptr) std::copy(objective.begin(), objective.end(), objective_columns);
    for (int k = 0; objective_values != nullptr && k < count; ++k) objective_values[k] = 1.0;  // placeholders
    for (int i = 0; nonlinear_rows != nullptr && i < m; ++i)
        nonlinear_rows[i] = im != nullptr && nonlinear_structure(*im, i) ? 1 : 0;
    return KSERR_NONE;
}

// The objective's nonlinear columns with their placeholder values.
extern "C" int KSgetNLPObjectiveData(pKSmodel model, int* count, int* columns, double* values) {
    return KSgetNLPData(model, nullptr, nullptr, nullptr, nullptr, count, columns, values, nullptr);
}

namespace {

using QuadraticTerm = ModelStore::QuadraticTerm;

// The quadratic terms of row (-1 the objective) in the library's form:
// entries of the symmetric matrix Q of 1/2 x'Qx, each pair once (i <= j), a
// term c*x_i^2 as Q_ii = 2c, a term c*x_i*x_j as Q_ij = c.
void append_terms(const InstructionModel& im, int row, std::vector<QuadraticTerm>& out) {
    if (im.kind(row) == RowAnalysis::Linear) return;
    for (const auto& [pair, c] : im.parts(row).quadratic)
        out.push_back({row, pair.first, pair.second, pair.first == pair.second ? 2.0 * c : c});
}

// Writes the terms into the caller's arrays (each may be null).
void put_terms(const std::vector<QuadraticTerm>& terms, int* rows, int* first, int* second, double* values) {
    for (size_t k = 0; k < terms.size(); ++k) {
        if (rows != nullptr) rows[k] = terms[k].row;
        if (first != nullptr) first[k] = terms[k].first;
        if (second != nullptr) second[k] = terms[k].second;
        if (values != nullptr) values[k] = terms[k].value;
    }
}

}  // namespace

namespace korva {

std::vector<ModelStore::QuadraticTerm> quadratic_terms_of(const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr || !im->has_quadratic()) return s.quadratic_terms;
    std::vector<QuadraticTerm> terms;
    for (int i = -1; i < im->constraints; ++i) append_terms(*im, i, terms);
    return terms;
}

}  // namespace korva

// Every quadratic term: its row (-1 the objective), its two columns and its value.
extern "C" int KSgetQCData(pKSmodel model, int* rows, int* first, int* second, double* values) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    put_terms(quadratic_terms_of(*s), rows, first, second, values);
    return KSERR_NONE;
}

// The terms of one row (-1 the objective).
extern "C" int KSgetQCDatai(pKSmodel model, int row, int* count, int* first, int* second, double* values) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (row < -1 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    const InstructionModel* im = s->instructions.get();
    std::vector<QuadraticTerm> terms;
    if (im != nullptr && im->has_quadratic()) {
        append_terms(*im, row, terms);
    } else {
        for (const auto& t : s->quadratic_terms)
            if (t.row == row) terms.push_back(t);
    }
    put_terms(terms, nullptr, first, second, values);
    if (count != nullptr) *count = static_cast<int>(terms.size());
    return KSERR_NONE;
}

// Cone k of a model read from a file: its type ('Q' or 'R'), its parameter
// (always 0 here), its member count and its 0-based member columns in order.
extern "C" int KSgetConeDatai(pKSmodel model, int cone, char* cone_type, double* parameter, int* count, int* columns) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (cone < 0 || cone >= static_cast<int>(s->cones.size())) return KSERR_INDEX_OUT_OF_RANGE;
    const ModelStore::Cone& c = s->cones[cone];
    if (cone_type != nullptr) *cone_type = c.type;
    if (parameter != nullptr) *parameter = 0.0;
    if (count != nullptr) *count = static_cast<int>(c.columns.size());
    if (columns != nullptr) std::copy(c.columns.begin(), c.columns.end(), columns);
    return KSERR_NONE;
}

// The cone's name as read (empty when the file gave none), at most
// KS_MAX_TITLE_LENGTH - 1 characters, ended by a NUL.
extern "C" int KSgetConeNamei(pKSmodel model, int cone, char* name) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (name == nullptr) return KSERR_INVALID_ARGUMENT;
    if (cone < 0 || cone >= static_cast<int>(s->cones.size())) return KSERR_INDEX_OUT_OF_RANGE;
    const std::string& text = s->cones[cone].name;
    const size_t n = std::min(text.size(), static_cast<size_t>(KS_MAX_TITLE_LENGTH - 1));
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
    return KSERR_NONE;
}

// The instruction code as it was loaded; the bounds as they are now.
extern "C" int KSgetInstruct(pKSmodel model, int* objective_senses, char* constraint_types, char* variable_types,
                             int* code, double* constants, double* initial_values, int* objective_starts,
                             int* objective_lengths, int* row_starts, int* row_lengths, double* lower_bounds,
                             double* upper_bounds) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const InstructionModel* im = s->instructions.get();
    if (im == nullptr) return KSERR_NOT_AVAILABLE;  // loaded from a file or row by row: no code kept
    auto copy = [](const auto& from, auto* to) {
        if (to != nullptr) std::copy(from.begin(), from.end(), to);
    };
    if (objective_senses != nullptr && im->objectives > 0) objective_senses[0] = im->senses[0];
    copy(im->row_types, constraint_types);
    copy(s->column_types, variable_types);
    copy(im->code, code);
    copy(im->constants, constants);
    copy(im->initial_values, initial_values);
    copy(im->objective_starts, objective_starts);
    copy(im->objective_lengths, objective_lengths);
    copy(im->row_starts, row_starts);
    copy(im->row_lengths, row_lengths);
    copy(s->column_lower, lower_bounds);
    copy(s->column_upper, upper_bounds);
    return KSERR_NONE;
}

// ---- Start points, priorities, semicontinuous columns, ordered sets ------------------------------

namespace {

int set_start(pKSmodel model, int count, const int* columns, const double* values, const int* int_values) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const int n = s->columns();
    if (columns == nullptr) count = n;
    if (count < 0 || (values == nullptr && int_values == nullptr)) return KSERR_INVALID_ARGUMENT;
    for (int k = 0; columns != nullptr && k < count; ++k)
        if (columns[k] < 0 || columns[k] >= n) return KSERR_INDEX_OUT_OF_RANGE;
    if (s->start_point.size() != static_cast<size_t>(n)) s->start_point.assign(n, 0.0);
    for (int k = 0; k < count; ++k) {
        const int j = columns != nullptr ? columns[k] : k;
        s->start_point[j] = values != nullptr ? values[k] : int_values[k];
    }
    return KSERR_NONE;
}

}  // namespace

extern "C" int KSloadVarStartPoint(pKSmodel model, double* values) {
    return set_start(model, 0, nullptr, values, nullptr);
}

extern "C" int KSloadVarStartPointPartial(pKSmodel model, int count, int* columns, double* values) {
    if (columns == nullptr) return KSERR_INVALID_ARGUMENT;
    return set_start(model, count, columns, values, nullptr);
}

extern "C" int KSloadMIPVarStartPoint(pKSmodel model, double* values) {
    return set_start(model, 0, nullptr, values, nullptr);
}

extern "C" int KSloadMIPVarStartPointPartial(pKSmodel model, int count, int* columns, int* values) {
    if (columns == nullptr) return KSERR_INVALID_ARGUMENT;
    return set_start(model, count, columns, nullptr, values);
}

extern "C" int KSloadPrimalStartPoint(pKSmodel model, int count, int* columns, double* values) {
    return KSloadVarStartPointPartial(model, count, columns, values);
}

extern "C" int KSloadVarPriorities(pKSmodel model, int* priorities) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (priorities == nullptr) return KSERR_INVALID_ARGUMENT;
    s->priorities.assign(priorities, priorities + s->columns());
    return KSERR_NONE;
}

extern "C" int KSloadSemiContData(pKSmodel model, int count, int* columns, double* lower, double* upper) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (count < 0 || (count > 0 && (columns == nullptr || lower == nullptr || upper == nullptr)))
        return KSERR_INVALID_ARGUMENT;
    std::vector<ModelStore::SemiContinuous> list;
    for (int k = 0; k < count; ++k) {
        if (columns[k] < 0 || columns[k] >= s->columns()) return KSERR_INDEX_OUT_OF_RANGE;
        if (!(lower[k] >= 0 && upper[k] >= lower[k])) return KSERR_SEMICONTINUOUS_BOUNDS;
        for (const auto& earlier : list)
            if (earlier.column == columns[k]) return KSERR_LISTED_TWICE;
        list.push_back({columns[k], lower[k], upper[k]});
    }
    s->semicontinuous = std::move(list);
    s->clear_solution();
    return KSERR_NONE;
}

extern "C" int KSgetSemiContData(pKSmodel model, int* count, int* columns, double* lower, double* upper) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (count != nullptr) *count = static_cast<int>(s->semicontinuous.size());
    for (size_t k = 0; k < s->semicontinuous.size(); ++k) {
        const auto& sc = s->semicontinuous[k];
        if (columns != nullptr) columns[k] = sc.column;
        if (lower != nullptr) lower[k] = sc.lower;
        if (upper != nullptr) upper[k] = sc.upper;
    }
    return KSERR_NONE;
}

// Sets of type '1' (at most one member nonzero) or '2' (at most two adjacent
// members nonzero); set k has members columns[starts[k] .. starts[k+1]-1].
extern "C" int KSloadSETSData(pKSmodel model, int count, char* types, int* cardinalities, int* starts, int* columns) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (count < 0 || (count > 0 && (types == nullptr || starts == nullptr || columns == nullptr)))
        return KSERR_INVALID_ARGUMENT;
    std::vector<ModelStore::OrderedSet> sets;
    for (int k = 0; k < count; ++k) {
        // Types '1' and '2' are solved; '3' (SOS3) and '4' (cardinality) are kept as loaded and
        // read back, but an integer solve refuses them.
        if (types[k] < '1' || types[k] > '4') return KSERR_INVALID_ARGUMENT;
        if (starts[k] < 0 || starts[k + 1] < starts[k]) return KSERR_INVALID_ARGUMENT;
        ModelStore::OrderedSet set{types[k], cardinalities != nullptr ? cardinalities[k] : 0, {}};
        for (int p = starts[k]; p < starts[k + 1]; ++p) {
            if (columns[p] < 0 || columns[p] >= s->columns()) return KSERR_INDEX_OUT_OF_RANGE;
            set.columns.push_back(columns[p]);
        }
        sets.push_back(std::move(set));
    }
    s->ordered_sets = std::move(sets);
    s->clear_solution();
    return KSERR_NONE;
}

extern "C" int KSgetSETSData(pKSmodel model, int* count, int* nonzeros, char* types, int* cardinalities, int* starts,
                             int* columns, double* weights) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    int at = 0;
    for (size_t k = 0; k < s->ordered_sets.size(); ++k) {
        const auto& set = s->ordered_sets[k];
        if (types != nullptr) types[k] = set.type;
        if (cardinalities != nullptr) cardinalities[k] = set.cardinality;
        if (starts != nullptr) starts[k] = at;
        for (size_t p = 0; p < set.columns.size(); ++p, ++at) {
            if (columns != nullptr) columns[at] = set.columns[p];
            if (weights != nullptr) weights[at] = static_cast<double>(p + 1);
        }
    }
    if (starts != nullptr) starts[s->ordered_sets.size()] = at;
    if (count != nullptr) *count = static_cast<int>(s->ordered_sets.size());
    if (nonzeros != nullptr) *nonzeros = at;
    return KSERR_NONE;
}

// ---- Summary of the last solve -------------------------------------------------------------------

// How the last solve went: the method (kSolvedBy*), whole seconds, iteration
// counts, the status of the primal and of the dual solution, 1 when a simplex
// basis stands behind it, the objective, the largest violation, and the
// relative gap to the bound (0 for a continuous model).
extern "C" int KSgetSolutionInfo(pKSmodel model, int* method, int* elapsed, int* simplex_iterations,
                                 int* barrier_iterations, int* nlp_iterations, int* primal_status, int* dual_status,
                                 int* basis_status, double* objective, double* primal_infeasibility,
                                 double* dual_infeasibility, double* gap) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const Solution& sol = s->solution;
    if (!sol.has_lp && !sol.has_mip) return KSERR_NO_DATA;
    auto put = [](auto* target, auto value) {
        if (target != nullptr) *target = value;
    };
    const bool continuous = sol.has_lp && !sol.has_mip;
    put(method, sol.method);
    put(elapsed, static_cast<int>(sol.elapsed));
    put(simplex_iterations, sol.simplex_iterations);
    put(barrier_iterations, sol.barrier_iterations);
    put(nlp_iterations, sol.nlp_iterations);
    put(primal_status, continuous ? sol.lp_status : sol.mip_status);
    put(dual_status, continuous ? sol.lp_status : KS_STATUS_UNKNOWN);
    put(basis_status, sol.method == kSolvedByPrimal || sol.method == kSolvedByDual || sol.method == kSolvedByBarrier
                          ? 1 : 0);
    put(objective, continuous ? sol.lp_objective : sol.mip_objective);
    put(primal_infeasibility, continuous ? sol.lp_infeasibility : sol.mip_infeasibility);
    put(dual_infeasibility, 0.0);
    double g = 0.0;
    if (!continuous)
        g = sol.has_incumbent ? std::fabs(sol.mip_objective - sol.mip_bound) / std::max(1e-10, std::fabs(sol.mip_objective))
                              : kInfinity;
    put(gap, g);
    return KSERR_NONE;
}

// ---- One constraint read back -------------------------------------------------------------------

namespace {

bool row_is_nonlinear(const ModelStore& s, int row) {
    const InstructionModel* im = s.instructions.get();
    return im != nullptr && (im->cone_row[row] || nonlinear_structure(*im, row));
}

}  // namespace

// The linear part of one constraint: its type, whether it has quadratic or
// nonlinear terms besides, and its coefficients by column.
extern "C" int KSgetLPConstraintDatai(pKSmodel model, int row, char* constraint_type, int* is_nonlinear,
                                      int* nonzeros, int* columns, double* coefficients) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (row < 0 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    if (constraint_type != nullptr) *constraint_type = s->row_types[row];
    if (is_nonlinear != nullptr) *is_nonlinear = row_is_nonlinear(*s, row) ? 1 : 0;
    int count = 0;
    for (int j = 0; j < s->columns(); ++j)
        for (int k = s->column_starts[j]; k < s->column_starts[j + 1]; ++k)
            if (s->row_indices[k] == row) {
                if (columns != nullptr) columns[count] = j;
                if (coefficients != nullptr) coefficients[count] = s->coefficients[k];
                ++count;
            }
    if (nonzeros != nullptr) *nonzeros = count;
    return KSERR_NONE;
}

extern "C" int KSgetConstraintRange(pKSmodel model, int row, double* lower, double* upper) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (row < 0 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    if (lower != nullptr) *lower = s->row_lower[row];
    if (upper != nullptr) *upper = s->row_upper[row];
    return KSERR_NONE;
}

extern "C" int KSgetConstraintDatai(pKSmodel model, int row, char* constraint_type, char* is_nonlinear, double* rhs) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (row < 0 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    if (constraint_type != nullptr) *constraint_type = s->row_types[row];
    if (is_nonlinear != nullptr) *is_nonlinear = row_is_nonlinear(*s, row) ? 1 : 0;
    if (rhs != nullptr) *rhs = s->rhs(row);
    return KSERR_NONE;
}

// ---- Constraint properties -----------------------------------------------------------------------

// Marks a row: 3 convex, 4 concave (the model's own declaration, which the
// convexity check trusts for a row it cannot analyse); other values are kept.
extern "C" int KSsetConstraintProperty(pKSmodel model, int row, int property) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (row < 0 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    s->constraint_properties[row] = property;
    return KSERR_NONE;
}

extern "C" int KSgetConstraintProperty(pKSmodel model, int row, int* property) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (property == nullptr) return KSERR_INVALID_ARGUMENT;
    if (row < 0 || row >= s->rows()) return KSERR_INDEX_OUT_OF_RANGE;
    const auto at = s->constraint_properties.find(row);
    if (at == s->constraint_properties.end()) return KSERR_NO_PROPERTY;
    *property = at->second;
    return KSERR_NONE;
}

// ---- All-different sets --------------------------------------------------------------------------

// Set k: sizes[k] members columns[starts[k] ..], taking pairwise different
// whole values within lower[k] .. upper[k] (at most 10000 values).
extern "C" int KSloadALLDIFFData(pKSmodel model, int count, int* sizes, int* lower, int* upper, int* starts,
                                 int* columns) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    if (count < 0 || (count > 0 && (sizes == nullptr || lower == nullptr || upper == nullptr || starts == nullptr ||
                                    columns == nullptr)))
        return KSERR_INVALID_ARGUMENT;
    std::vector<ModelStore::AllDifferent> sets;
    for (int k = 0; k < count; ++k) {
        if (sizes[k] < 0 || starts[k] < 0 || upper[k] < lower[k] ||
            static_cast<long long>(upper[k]) - lower[k] >= 10000)
            return KSERR_INVALID_ARGUMENT;
        ModelStore::AllDifferent set{lower[k], upper[k], {}};
        for (int p = starts[k]; p < starts[k] + sizes[k]; ++p) {
            if (columns[p] < 0 || columns[p] >= s->columns()) return KSERR_INDEX_OUT_OF_RANGE;
            set.columns.push_back(columns[p]);
        }
        sets.push_back(std::move(set));
    }
    s->all_different = std::move(sets);
    s->clear_solution();
    return KSERR_NONE;
}

extern "C" int KSgetALLDIFFData(pKSmodel model, int* count, int* sizes, int* lower, int* upper, int* starts,
                                int* columns) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    int at = 0;
    for (size_t k = 0; k < s->all_different.size(); ++k) {
        const auto& set = s->all_different[k];
        if (sizes != nullptr) sizes[k] = static_cast<int>(set.columns.size());
        if (lower != nullptr) lower[k] = set.lower;
        if (upper != nullptr) upper[k] = set.upper;
        if (starts != nullptr) starts[k] = at;
        for (int c : set.columns) {
            if (columns != nullptr) columns[at] = c;
            ++at;
        }
    }
    if (count != nullptr) *count = static_cast<int>(s->all_different.size());
    return KSERR_NONE;
}

namespace korva {

int load_code_as_given(ScratchModel& scratch, NlpCode& c) {
    scratch.model().parameters.set_int(kParamLinearization, kLinearizeNone);
    return KSloadNLPCode(scratch.handle(), c.constraints, c.objectives, c.variables,
                         static_cast<int>(c.constants.size()), &c.sense, c.row_types.data(), c.variable_types.data(),
                         c.code.data(), static_cast<int>(c.code.size()), nullptr, c.constants.data(),
                         c.has_initial ? c.initial.data() : nullptr, c.objective_starts.data(),
                         c.objective_lengths.data(), c.row_starts.data(), c.row_lengths.data(), c.lower.data(),
                         c.upper.data());
}

}  // namespace korva

