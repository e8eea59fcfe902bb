// Scalar instruction code: compiling a row's words into an expression tape,
// evaluating it, its reverse-mode gradient, and the split of a row into its
// constant, linear, quadratic and nonlinear parts.
#include "korva_instruction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "constant_fold.h"
#include "korva_threads.h"
#include "scalar_opcodes.h"

namespace korva {

// ---- Compiling ------------------------------------------------------------------------------

namespace {

// Whether an opcode is a function of its arguments alone with a value at
// every point (a term built of such cancels against itself everywhere).
// A power counts only to a whole exponent of 0 or more (see below).
bool defined_everywhere(int opcode) {
    switch (opcode) {
        case KSOP_PUSHNUM: case KSOP_PUSHVAR: case KSOP_PLUS: case KSOP_MINUS: case KSOP_MULTIPLY:
        case KSOP_POSATE: case KSOP_NEGATE: case KSOP_ABS: case KSOP_EXP: case KSOP_SIN: case KSOP_COS:
        case KSOP_ATAN: case KSOP_SQR: case KSOP_SINH: case KSOP_COSH: case KSOP_TANH: case KSOP_ASINH:
        case KSOP_SUM: case KSOP_MIN: case KSOP_MAX: case KSOP_PI: case KSOP_E:
            return true;
        default:
            return false;
    }
}

// A sum's terms that cancel exactly fold to 0: a term and the same term
// (node for node) with the other sign, each built of operations defined
// everywhere, are dropped from the tape. Over a wide box interval
// arithmetic cannot see e^Z - e^Z as 0 (its bounds are those of the two
// terms apart), and the global search split Z until its time limit; at a
// point the two terms of e^1E10 overflow where their difference is 0.
void fold_cancelling_terms(Expression& e) {
    const int n = static_cast<int>(e.nodes.size());
    // A polynomial's terms cancel in its analysis: only a tape with a
    // function beyond sums, products and powers of a column is looked at
    // (a dense quadratic objective of 720,000 products, its coefficients
    // sines of data, is not).
    std::vector<bool> constant(n, false);
    bool beyond = false;
    for (int i = 0; i < n; ++i) {
        const Expression::Node& node = e.nodes[i];
        const int op = node.opcode;
        bool all = op != KSOP_PUSHVAR;
        for (int k = 0; k < node.arg_count && all; ++k) all = constant[e.args[node.first_arg + k]];
        constant[i] = all;
        const bool polynomial = op == KSOP_PUSHNUM || op == KSOP_PUSHVAR || op == KSOP_PLUS || op == KSOP_MINUS ||
                                op == KSOP_MULTIPLY || op == KSOP_POSATE || op == KSOP_NEGATE || op == KSOP_SUM ||
                                op == KSOP_SQR || op == KSOP_POWER;
        beyond = beyond || (!all && !polynomial && defined_everywhere(op));
    }
    if (!beyond) return;
    // Each node's form: equal forms are the same term, node for node.
    std::vector<int> form(n), parent(n, -1);
    std::vector<bool> everywhere(n, false);
    std::map<std::vector<long long>, int> forms;
    for (int i = 0; i < n; ++i) {
        const Expression::Node& node = e.nodes[i];
        std::vector<long long> key = {node.opcode, node.column, node.arg_count};
        if (node.opcode == KSOP_PUSHNUM) {
            long long bits = 0;
            std::memcpy(&bits, &node.value, sizeof bits);
            key.push_back(bits);
        }
        bool defined = defined_everywhere(node.opcode);
        for (int k = 0; k < node.arg_count; ++k) {
            const int a = e.args[node.first_arg + k];
            key.push_back(form[a]);
            parent[a] = i;
            defined = defined && everywhere[a];
        }
        if (node.opcode == KSOP_POWER && node.arg_count == 2) {
            const Expression::Node& exponent = e.nodes[e.args[node.first_arg + 1]];
            defined = everywhere[e.args[node.first_arg]] && exponent.opcode == KSOP_PUSHNUM &&
                      exponent.value >= 0.0 && exponent.value <= 64.0 && exponent.value == std::floor(exponent.value);
        }
        everywhere[i] = defined;
        form[i] = forms.emplace(std::move(key), static_cast<int>(forms.size())).first->second;
    }
    auto additive = [&](int i) {
        const int op = e.nodes[i].opcode;
        return op == KSOP_PLUS || op == KSOP_MINUS || op == KSOP_NEGATE || op == KSOP_POSATE || op == KSOP_SUM;
    };
    bool folded = false;
    for (int root = 0; root < n; ++root) {
        if (!additive(root) || (parent[root] >= 0 && additive(parent[root]))) continue;
        // The sum's terms with their signs.
        std::vector<std::pair<int, int>> terms;  // node, sign
        std::vector<std::pair<int, int>> open = {{root, 1}};
        while (!open.empty()) {
            const auto [i, sign] = open.back();
            open.pop_back();
            const Expression::Node& node = e.nodes[i];
            if (!additive(i)) {
                terms.push_back({i, sign});
                continue;
            }
            for (int k = 0; k < node.arg_count; ++k) {
                const bool negated = node.opcode == KSOP_NEGATE || (node.opcode == KSOP_MINUS && k == 1);
                open.push_back({e.args[node.first_arg + k], negated ? -sign : sign});
            }
        }
        // Terms of one form with each sign, paired off.
        std::vector<bool> gone(terms.size(), false);
        std::unordered_map<int, std::vector<size_t>> open_of[2];  // form -> terms not yet paired, by sign
        for (size_t a = 0; a < terms.size(); ++a) {
            const int i = terms[a].first;
            if (!everywhere[i] || e.nodes[i].opcode == KSOP_PUSHNUM) continue;
            const int side = terms[a].second > 0 ? 0 : 1;
            auto other = open_of[1 - side].find(form[i]);
            if (other != open_of[1 - side].end() && !other->second.empty()) {
                gone[a] = gone[other->second.back()] = true;
                other->second.pop_back();
            } else {
                open_of[side][form[i]].push_back(a);
            }
        }
        for (size_t a = 0; a < terms.size(); ++a) {
            if (!gone[a]) continue;
            Expression::Node& node = e.nodes[terms[a].first];
            node = Expression::Node{};
            node.opcode = KSOP_PUSHNUM;
            folded = true;
        }
    }
    if (!folded) return;
    // The tape without the nodes no longer reached.
    std::vector<bool> reached(n, false);
    reached[n - 1] = true;
    for (int i = n - 1; i >= 0; --i)
        if (reached[i])
            for (int k = 0; k < e.nodes[i].arg_count; ++k) reached[e.args[e.nodes[i].first_arg + k]] = true;
    Expression kept;
    std::vector<int> index(n, -1);
    for (int i = 0; i < n; ++i) {
        if (!reached[i]) continue;
        Expression::Node node = e.nodes[i];
        const int first = static_cast<int>(kept.args.size());
        for (int k = 0; k < node.arg_count; ++k) kept.args.push_back(index[e.args[node.first_arg + k]]);
        node.first_arg = first;
        index[i] = static_cast<int>(kept.nodes.size());
        kept.nodes.push_back(node);
        if (node.opcode == KSOP_PUSHVAR) kept.columns.push_back(node.column);
    }
    std::sort(kept.columns.begin(), kept.columns.end());
    kept.columns.erase(std::unique(kept.columns.begin(), kept.columns.end()), kept.columns.end());
    e = std::move(kept);
}

}  // namespace

int compile_expression(const int* words, int count, const std::vector<double>& constants, int columns,
                       Expression& out) {
    out = Expression{};
    out.nodes.reserve(count);
    out.args.reserve(count);
    std::vector<int> stack;  // node indices
    std::vector<int> used;   // columns as met; sorted and made unique at the end
    for (int k = 0; k < count; ++k) {
        const int op = words[k];
        if (op == KSOP_MARKER) {
            if (++k >= count) return KSERR_INDEX_OUT_OF_RANGE;
            if (words[k] == KSOP_MARK_OPEN) k += 2;  // two more words follow code 0
            continue;
        }
        if (op < KSOP_FIRST || op > KSOP_LAST) return KSERR_INVALID_ARGUMENT;
        const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[op - KSOP_FIRST];
        Expression::Node node;
        node.opcode = op;
        if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
            if (++k >= count) return KSERR_INDEX_OUT_OF_RANGE;
            const int operand = words[k];
            if (op == KSOP_PUSHNUM) {
                if (operand < 0 || operand >= static_cast<int>(constants.size())) return KSERR_INDEX_OUT_OF_RANGE;
                node.value = constants[operand];
            } else {
                if (operand < 0 || operand >= columns) return KSERR_INDEX_OUT_OF_RANGE;
                node.column = operand;
                used.push_back(operand);
            }
        } else {
            if (!opcode_evaluable(op)) return KSERR_NOT_AVAILABLE;
            int n = info.arguments;
            if (info.operands == ScalarOperands::Count) {
                if (++k >= count) return KSERR_INDEX_OUT_OF_RANGE;
                n = words[k];
                if (n < 1) return KSERR_INVALID_ARGUMENT;
            }
            if (n > static_cast<int>(stack.size())) return KSERR_INDEX_OUT_OF_RANGE;
            node.first_arg = static_cast<int>(out.args.size());
            node.arg_count = n;
            out.args.insert(out.args.end(), stack.end() - n, stack.end());
            stack.resize(stack.size() - n);
        }
        stack.push_back(static_cast<int>(out.nodes.size()));
        out.nodes.push_back(node);
    }
    if (stack.size() != 1) return KSERR_INDEX_OUT_OF_RANGE;
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    out.columns = std::move(used);
    fold_cancelling_terms(out);
    out.nodes.shrink_to_fit();
    out.args.shrink_to_fit();
    return KSERR_NONE;
}

// ---- Evaluating and differentiating ---------------------------------------------------------

namespace {

// The forward sweep: node values, and (when partials is not null) each
// argument's partial derivative, stored beside the argument list.
int forward(const Expression& e, const double* x, std::vector<double>& values, std::vector<double>* partials,
            const EvalContext* context) {
    values.resize(e.nodes.size());
    if (partials != nullptr) partials->assign(e.args.size(), 0.0);
    double arguments[64];
    std::vector<double> many;
    for (size_t i = 0; i < e.nodes.size(); ++i) {
        const Expression::Node& node = e.nodes[i];
        if (node.opcode == KSOP_PUSHNUM) {
            values[i] = node.value;
            continue;
        }
        if (node.opcode == KSOP_PUSHVAR) {
            values[i] = x[node.column];
            continue;
        }
        double* a = arguments;
        if (node.arg_count > 64) {
            many.resize(node.arg_count);
            a = many.data();
        }
        for (int k = 0; k < node.arg_count; ++k) a[k] = values[e.args[node.first_arg + k]];
        double* d = partials != nullptr ? partials->data() + node.first_arg : nullptr;
        const int rc = apply_opcode(node.opcode, a, node.arg_count, values[i], d, context);
        if (rc != KSERR_NONE) return rc;
    }
    return KSERR_NONE;
}

}  // namespace

int Expression::evaluate(const double* x, double& value, const EvalContext* context) const {
    std::vector<double> values;
    const int rc = forward(*this, x, values, nullptr, context);
    if (rc != KSERR_NONE) return rc;
    value = values.empty() ? 0.0 : values.back();  // an empty expression is zero
    return KSERR_NONE;
}

int Expression::term_size(const double* x, double& size, const EvalContext* context) const {
    std::vector<double> values;
    const int rc = forward(*this, x, values, nullptr, context);
    if (rc != KSERR_NONE) return rc;
    std::vector<double> sizes(nodes.size(), 0.0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        const bool sums = node.opcode == KSOP_PLUS || node.opcode == KSOP_MINUS || node.opcode == KSOP_NEGATE ||
                          node.opcode == KSOP_SUM;
        // A sum times or over a number keeps its terms in that number's
        // units: 1E-6 * ( X - Y) cancels terms of 1E-6 times theirs.
        auto number = [&](int k) { return nodes[args[node.first_arg + k]].opcode == KSOP_PUSHNUM; };
        if ((node.opcode == KSOP_MULTIPLY || node.opcode == KSOP_DIVIDE) && node.arg_count == 2 &&
            number(0) != number(1) && (node.opcode == KSOP_MULTIPLY || number(1))) {
            const int a = args[node.first_arg], b = args[node.first_arg + 1];
            const double scaled = node.opcode == KSOP_DIVIDE ? sizes[a] / std::fabs(values[b])
                                  : number(0)                ? std::fabs(values[a]) * sizes[b]
                                                             : sizes[a] * std::fabs(values[b]);
            sizes[i] = std::isfinite(scaled) ? std::max(scaled, std::fabs(values[i])) : std::fabs(values[i]);
            continue;
        }
        if (!sums) {
            sizes[i] = std::fabs(values[i]);
            continue;
        }
        for (int k = 0; k < node.arg_count; ++k) sizes[i] += sizes[args[node.first_arg + k]];
    }
    size = sizes.empty() ? 0.0 : sizes.back();
    return KSERR_NONE;
}

int Expression::gradient(const double* x, double& value, std::vector<double>& gradient,
                         const EvalContext* context) const {
    std::vector<double> values, partials;
    const int rc = forward(*this, x, values, &partials, context);
    if (rc != KSERR_NONE) return rc;
    gradient.assign(columns.size(), 0.0);
    if (nodes.empty()) {  // an empty expression is zero everywhere
        value = 0.0;
        return KSERR_NONE;
    }
    value = values.back();
    // The reverse sweep: adjoints flow from each node to its arguments.
    std::vector<double> adjoint(nodes.size(), 0.0);
    adjoint.back() = 1.0;
    gradient.assign(columns.size(), 0.0);
    for (size_t i = nodes.size(); i-- > 0;) {
        const Node& node = nodes[i];
        if (adjoint[i] == 0.0) continue;
        if (node.opcode == KSOP_PUSHVAR) {
            const auto at = std::lower_bound(columns.begin(), columns.end(), node.column);
            gradient[at - columns.begin()] += adjoint[i];
            continue;
        }
        for (int k = 0; k < node.arg_count; ++k)
            adjoint[args[node.first_arg + k]] += adjoint[i] * partials[node.first_arg + k];
    }
    for (double g : gradient)
        if (!std::isfinite(g)) return KSERR_NUMERIC_ERROR;
    return KSERR_NONE;
}

int Expression::hessian(const double* x, const std::vector<int>& over, std::vector<double>& hessian,
                        const EvalContext* context) const {
    const size_t k = over.size(), n = nodes.size();
    hessian.assign(k * k, 0.0);
    if (k == 0 || n == 0) return KSERR_NONE;  // an empty expression is zero everywhere
    std::vector<double> values, partials;
    int rc = forward(*this, x, values, &partials, context);
    if (rc != KSERR_NONE) return rc;
    // First-order adjoints, and each operator's second partials at this point.
    std::vector<double> adjoint(n, 0.0);
    adjoint.back() = 1.0;
    std::vector<size_t> second_at(n, 0);
    std::vector<double> second;
    std::vector<double> arguments;
    for (size_t i = n; i-- > 0;) {
        const Node& node = nodes[i];
        if (node.opcode == KSOP_PUSHNUM || node.opcode == KSOP_PUSHVAR) continue;
        for (int a = 0; a < node.arg_count; ++a)
            adjoint[args[node.first_arg + a]] += adjoint[i] * partials[node.first_arg + a];
        second_at[i] = second.size();
        second.resize(second.size() + static_cast<size_t>(node.arg_count) * node.arg_count);
        arguments.resize(node.arg_count);
        for (int a = 0; a < node.arg_count; ++a) arguments[a] = values[args[node.first_arg + a]];
        if (node.arg_count > 0 &&
            (rc = apply_opcode_second(node.opcode, arguments.data(), node.arg_count, second.data() + second_at[i],
                                      context)) != KSERR_NONE)
            return rc;
    }
    std::vector<double> tangent(n), tangent_adjoint(n);
    for (size_t j = 0; j < k; ++j) {
        // Forward: the derivative of every node along column over[j].
        for (size_t i = 0; i < n; ++i) {
            const Node& node = nodes[i];
            if (node.opcode == KSOP_PUSHNUM) tangent[i] = 0.0;
            else if (node.opcode == KSOP_PUSHVAR) tangent[i] = node.column == over[j] ? 1.0 : 0.0;
            else {
                double t = 0.0;
                for (int a = 0; a < node.arg_count; ++a)
                    t += partials[node.first_arg + a] * tangent[args[node.first_arg + a]];
                tangent[i] = t;
            }
        }
        // Reverse: the derivative of every adjoint along the same column.
        std::fill(tangent_adjoint.begin(), tangent_adjoint.end(), 0.0);
        for (size_t i = n; i-- > 0;) {
            const Node& node = nodes[i];
            if (node.opcode == KSOP_PUSHVAR) {
                const auto at = std::lower_bound(over.begin(), over.end(), node.column);
                if (at != over.end() && *at == node.column) hessian[(at - over.begin()) * k + j] += tangent_adjoint[i];
                continue;
            }
            if (node.opcode == KSOP_PUSHNUM) continue;
            const int m = node.arg_count;
            const double* s = second.data() + second_at[i];
            for (int a = 0; a < m; ++a) {
                double curvature = 0.0;
                for (int b = 0; b < m; ++b) curvature += s[a * m + b] * tangent[args[node.first_arg + b]];
                tangent_adjoint[args[node.first_arg + a]] +=
                    tangent_adjoint[i] * partials[node.first_arg + a] + adjoint[i] * curvature;
            }
        }
    }
    for (double h : hessian)
        if (!std::isfinite(h)) return KSERR_NUMERIC_ERROR;
    return KSERR_NONE;
}

// ---- Splitting a row into its parts ------------------------------------------------------------

namespace {

constexpr int kNonlinear = 3;  // a degree above 2, or no polynomial at all

// A polynomial of degree 2 at most. The linear terms are kept as a list in
// the order they arise (a column may appear more than once); merged() adds
// them up per column, in that order, once the row is complete.
struct Poly {
    double constant = 0.0;
    std::vector<std::pair<int, double>> linear;
    std::map<std::pair<int, int>, double> quadratic;

    void scale(double f) {
        constant *= f;
        for (auto& t : linear) t.second *= f;
        for (auto& t : quadratic) t.second *= f;
    }
    void add(const Poly& other, double sign) {
        constant += sign * other.constant;
        for (const auto& [c, v] : other.linear) linear.emplace_back(c, sign * v);
        for (const auto& [c, v] : other.quadratic) quadratic[c] += sign * v;
    }
    bool is_constant() const { return linear.empty() && quadratic.empty(); }
    // The linear terms, one per column, ascending.
    std::vector<std::pair<int, double>> merged() const {
        std::vector<std::pair<int, double>> terms = linear;
        std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        size_t out = 0;
        for (size_t k = 0; k < terms.size();) {
            const int column = terms[k].first;
            double sum = 0.0;
            for (; k < terms.size() && terms[k].first == column; ++k) sum += terms[k].second;
            terms[out++] = {column, sum};
        }
        terms.resize(out);
        return terms;
    }
};

Poly multiply(const Poly& a, const Poly& b) {
    if (a.is_constant()) {
        Poly r = b;
        r.scale(a.constant);
        return r;
    }
    if (b.is_constant()) {
        Poly r = a;
        r.scale(b.constant);
        return r;
    }
    // Two affine forms (the degree pass allows nothing else here).
    Poly r;
    r.constant = a.constant * b.constant;
    const auto a_terms = a.merged(), b_terms = b.merged();
    for (const auto& [c, v] : a_terms) r.linear.emplace_back(c, v * b.constant);
    for (const auto& [c, v] : b_terms) r.linear.emplace_back(c, v * a.constant);
    for (const auto& [i, u] : a_terms)
        for (const auto& [j, v] : b_terms) r.quadratic[{std::min(i, j), std::max(i, j)}] += u * v;
    return r;
}

// Degree of every node (0, 1, 2 or kNonlinear) and the value of the constant ones.
struct Degrees {
    std::vector<int> degree;
    std::vector<double> value;
    std::vector<int> first;  // first node of each node's subtree
    bool undefined = false;  // see RowAnalysis::undefined
};

Degrees degrees_of(const Expression& e, const EvalContext* context) {
    Degrees r;
    const size_t n = e.nodes.size();
    r.degree.assign(n, kNonlinear);
    r.value.assign(n, 0.0);
    r.first.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Expression::Node& node = e.nodes[i];
        r.first[i] = static_cast<int>(i);
        if (node.opcode == KSOP_PUSHNUM) {
            r.degree[i] = 0;
            r.value[i] = node.value;
            continue;
        }
        if (node.opcode == KSOP_PUSHVAR) {
            r.degree[i] = 1;
            continue;
        }
        const int* a = e.args.data() + node.first_arg;
        bool all_constant = true;
        for (int k = 0; k < node.arg_count; ++k) {
            r.first[i] = std::min(r.first[i], r.first[a[k]]);
            all_constant = all_constant && r.degree[a[k]] == 0;
        }
        if (all_constant) {  // fold
            std::vector<double> values(node.arg_count);
            for (int k = 0; k < node.arg_count; ++k) values[k] = r.value[a[k]];
            double v = 0.0;
            const int rc = apply_opcode(node.opcode, values.data(), node.arg_count, v, nullptr, context);
            if (rc == KSERR_NONE) {
                r.degree[i] = 0;
                r.value[i] = v;
            }
            r.undefined = r.undefined || rc == KSERR_NUMERIC_ERROR;
            continue;
        }
        const int d0 = r.degree[a[0]], d1 = node.arg_count > 1 ? r.degree[a[1]] : 0;
        int d = kNonlinear;
        switch (node.opcode) {
            case KSOP_PLUS:
            case KSOP_MINUS: d = std::max(d0, d1); break;
            case KSOP_NEGATE: d = d0; break;
            case KSOP_MULTIPLY: d = d0 + d1 <= 2 ? d0 + d1 : kNonlinear; break;
            case KSOP_DIVIDE:
                if (d1 == 0 && r.value[a[1]] != 0.0) d = d0;
                r.undefined = r.undefined || (d1 == 0 && r.value[a[1]] == 0.0);
                break;
            case KSOP_SQR: d = d0 <= 1 ? 2 * d0 : kNonlinear; break;
            case KSOP_POWER:
                if (d1 == 0) {
                    const double p = r.value[a[1]];
                    if (p == 1.0) d = d0;
                    else if (p == 2.0 && d0 <= 1) d = 2 * d0;
                }
                break;
            default: break;
        }
        r.degree[i] = std::min(d, kNonlinear);
    }
    return r;
}

// The polynomial of the subtree ending at node `last` (its degree is 2 at most).
Poly poly_of(const Expression& e, const Degrees& deg, int last) {
    std::vector<Poly> stack;
    for (int i = deg.first[last]; i <= last; ++i) {
        const Expression::Node& node = e.nodes[i];
        const int n = node.opcode == KSOP_PUSHNUM || node.opcode == KSOP_PUSHVAR ? 0 : node.arg_count;
        Poly p;
        if (deg.degree[i] == 0) {
            p.constant = deg.value[i];
        } else if (node.opcode == KSOP_PUSHVAR) {
            p.linear.emplace_back(node.column, 1.0);
        } else {
            Poly* a = &stack[stack.size() - n];
            switch (node.opcode) {
                case KSOP_PLUS: p = std::move(a[0]); p.add(a[1], 1.0); break;
                case KSOP_MINUS: p = std::move(a[0]); p.add(a[1], -1.0); break;
                case KSOP_NEGATE: p = std::move(a[0]); p.scale(-1.0); break;
                case KSOP_MULTIPLY: p = multiply(a[0], a[1]); break;
                case KSOP_DIVIDE: p = std::move(a[0]); p.scale(1.0 / a[1].constant); break;
                case KSOP_SQR: p = multiply(a[0], a[0]); break;
                default:  // POWER with exponent 1 or 2
                    p = a[1].constant == 1.0 ? std::move(a[0]) : multiply(a[0], a[0]);
                    break;
            }
        }
        stack.resize(stack.size() - n);
        stack.push_back(std::move(p));
    }
    return std::move(stack.back());
}

}  // namespace

RowAnalysis analyse_expression(const Expression& e, const EvalContext* context) {
    RowAnalysis r;
    const Degrees deg = degrees_of(e, context);
    Poly sum;
    std::set<int> nonlinear;
    bool has_nonlinear_term = false;
    // Walk down through sums, negations and scalings by constants; each term
    // reached below them is polynomial (kept) or nonlinear (its columns noted).
    std::vector<std::pair<int, double>> pending = {{static_cast<int>(e.nodes.size()) - 1, 1.0}};
    while (!pending.empty()) {
        auto [i, s] = pending.back();
        pending.pop_back();
        const Expression::Node& node = e.nodes[i];
        const int* a = e.args.data() + node.first_arg;
        if (deg.degree[i] > 2) {
            switch (node.opcode) {
                case KSOP_PLUS: pending.push_back({a[0], s}); pending.push_back({a[1], s}); continue;
                case KSOP_MINUS: pending.push_back({a[0], s}); pending.push_back({a[1], -s}); continue;
                case KSOP_NEGATE: pending.push_back({a[0], -s}); continue;
                case KSOP_MULTIPLY:
                    if (deg.degree[a[0]] == 0) { pending.push_back({a[1], s * deg.value[a[0]]}); continue; }
                    if (deg.degree[a[1]] == 0) { pending.push_back({a[0], s * deg.value[a[1]]}); continue; }
                    break;
                case KSOP_DIVIDE:
                    if (deg.degree[a[1]] == 0 && deg.value[a[1]] != 0.0) {
                        pending.push_back({a[0], s / deg.value[a[1]]});
                        continue;
                    }
                    break;
                default: break;
            }
            has_nonlinear_term = true;
            for (int k = deg.first[i]; k <= i; ++k)
                if (e.nodes[k].opcode == KSOP_PUSHVAR) nonlinear.insert(e.nodes[k].column);
            continue;
        }
        Poly p = poly_of(e, deg, i);
        sum.add(p, s);
    }
    // Numbers held by the row as the engine holds them (see truncate_large).
    bool finite = std::isfinite(sum.constant);
    r.constant = truncate_large(sum.constant);
    for (const auto& [c, v] : sum.merged()) {
        finite = finite && std::isfinite(v);
        if (v != 0.0) r.linear.emplace_hint(r.linear.end(), c, truncate_large(v));
    }
    for (auto [c, v] : sum.quadratic) {
        finite = finite && std::isfinite(v);
        v = truncate_large(v);
        if (v == 0.0) continue;
        nonlinear.insert(c.first);
        nonlinear.insert(c.second);
        if (!has_nonlinear_term) r.quadratic[c] = v;
    }
    r.kind = has_nonlinear_term ? RowAnalysis::Nonlinear
             : r.quadratic.empty() ? RowAnalysis::Linear
                                   : RowAnalysis::Quadratic;
    r.nonlinear_columns.assign(nonlinear.begin(), nonlinear.end());
    r.undefined = deg.undefined || !finite;
    return r;
}

// ---- Linear rows straight from their words -------------------------------------------------

// True when a row read as linear folds the opcode over constant arguments.
static bool opcode_foldable(int opcode) {
    return opcode >= KSOP_FIRST && opcode <= KSOP_LAST && opcode != KSOP_USER && opcode_evaluable(opcode);
}

int fold_constants(int opcode, int count, const double* arguments, double& value) {
    if (count < 1 || count > 64 || arguments == nullptr) return KSERR_INVALID_ARGUMENT;
    if (!opcode_foldable(opcode)) return KSERR_NOT_AVAILABLE;
    double v = 0.0;
    const int rc = apply_opcode(opcode, arguments, count, v, nullptr, nullptr);
    if (rc == KSERR_NONE) value = v;
    return rc;
}

namespace {

// A row's constant this small beside its size is rounding: 16 units in the
// last place of the size.
constexpr double kRoundingOfSize = 0x1p-48;

// What reading a stretch of a linear row's words found.
enum class StretchVerdict { Linear, NotLinear, Undecided };

// One stretch of a row's words, read on its own. A stretch after the first
// starts on the value the words before it left on the stack (the carried
// entry), which only PLUS and MINUS may take, as their left operand: what
// they add to its constant is noted in `addends`, so that the constant is
// summed afterwards in the order one pass over the row sums it. An addition
// that leaves every sum as it is goes unnoted: x + -0 is x, and once +0 is
// added no later sum is -0, so every +0 after a stretch's first is x + 0 = x
// too (a linear objective's terms add 0 each: a noted 0 a term was half the
// long objective's fresh memory).
struct LinearStretch {
    std::vector<std::pair<int, double>> terms;
    std::vector<double> addends;       // a later stretch's additions to the carried constant
    std::vector<double> addend_sizes;  // and their sizes
    double value = 0.0;                // the constant part of the value left on the stack
    double size = 0.0;                 // its size (see read_stretch)
    bool affine = false;               // the value left on the stack is an affine form
    bool zero_added = false, zero_size_added = false;  // a +0 noted in addends, in addend_sizes

    static void note(std::vector<double>& sums, bool& zero_noted, double addend) {
        if (addend == 0.0) {
            if (std::signbit(addend) || zero_noted) return;
            zero_noted = true;
        }
        sums.push_back(addend);
    }
};

// Reads words[first..last) as read_linear_row reads a row. With `carried`
// the stack starts on the carried entry and must end on it alone;
// otherwise it must end on one entry. Undecided: the stretch uses the carried
// entry in another way, or ends on another stack (only the whole row tells).
StretchVerdict read_stretch(const int* words, int first, int last, const std::vector<double>& constants, int columns,
                            bool carried, LinearStretch& out) {
    // The same arithmetic as compile_expression, degrees_of and poly_of give a
    // row whose every node has degree 0 or 1: an entry is a constant (its
    // value) or an affine form (its constant and a run of terms in `terms`;
    // the runs of the entries on the stack lie in stack order, so joining
    // two entries joins their runs). The size of a constant is the value
    // its numbers give with every sum taken of their magnitudes: a sum that
    // cancels to below its rounding is no number of the model (1e14 times a
    // column fixed at -5e-12, plus 500, leaves 5.7e-14).
    struct Entry {
        bool affine;
        double value;  // the constant, or the affine form's constant part
        size_t first;  // the affine form's run: terms[first..]
        double size;   // the size of value
    };
    // The stack is written through its address; it grows (rarely) by
    // doubling, only where an entry is pushed.
    thread_local std::vector<Entry> storage(64);
    Entry* stack = storage.data();
    size_t depth = 0;
    auto push = [&](const Entry& e) __attribute__((always_inline)) {
        if (depth == storage.size()) {
            storage.resize(2 * storage.size());
            stack = storage.data();
        }
        stack[depth++] = e;
    };
    std::vector<std::pair<int, double>>& terms = out.terms;
    terms.clear();
    out.addends.clear();
    out.addend_sizes.clear();
    out.zero_added = out.zero_size_added = false;
    if (carried) push({true, 0.0, 0, 0.0});
    auto scale = [&](Entry& e, double f, double size) {
        e.value *= f;
        e.size *= size;
        for (size_t k = e.first; k < terms.size(); ++k) terms[k].second *= f;
    };
    double arguments[64];
    for (int k = first; k < last; ++k) {
        const int op = words[k];
        if (op == KSOP_MARKER) {
            if (++k >= last) return StretchVerdict::NotLinear;
            if (words[k] == KSOP_MARK_OPEN) k += 2;
            continue;
        }
        if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
            if (++k >= last) return StretchVerdict::NotLinear;
            const int operand = words[k];
            if (op == KSOP_PUSHNUM) {
                if (operand < 0 || operand >= static_cast<int>(constants.size())) return StretchVerdict::NotLinear;
                push({false, constants[operand], terms.size(), std::fabs(constants[operand])});
            } else {
                if (operand < 0 || operand >= columns) return StretchVerdict::NotLinear;
                push({true, 0.0, terms.size(), 0.0});
                terms.emplace_back(operand, 1.0);
            }
            continue;
        }
        if (!opcode_foldable(op)) return StretchVerdict::NotLinear;
        const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[op - KSOP_FIRST];
        int n = info.arguments;
        if (info.operands == ScalarOperands::Count) {
            if (++k >= last) return StretchVerdict::NotLinear;
            n = words[k];
        } else if (info.operands != ScalarOperands::None) {
            return StretchVerdict::NotLinear;
        }
        if (n < 1 || n > 64 || static_cast<size_t>(n) > depth) return StretchVerdict::NotLinear;
        Entry* a = &stack[depth - n];
        if (carried && depth == static_cast<size_t>(n)) {
            // The carried entry is an affine form: PLUS and MINUS keep it
            // one, their right operand's constant noted, its terms signed.
            if ((op != KSOP_PLUS && op != KSOP_MINUS) || n != 2) return StretchVerdict::Undecided;
            const double sign = op == KSOP_PLUS ? 1.0 : -1.0;
            LinearStretch::note(out.addends, out.zero_added, sign * a[1].value);
            LinearStretch::note(out.addend_sizes, out.zero_size_added, a[1].size);
            if (a[1].affine)
                for (size_t q = a[1].first; q < terms.size(); ++q) terms[q].second *= sign;
            depth = 1;
            continue;
        }
        bool all_constant = true;
        for (int q = 0; q < n; ++q) all_constant = all_constant && !a[q].affine;
        if (all_constant) {  // folded, as degrees_of folds it
            for (int q = 0; q < n; ++q) arguments[q] = a[q].value;
            double v = 0.0;
            if (fold_constants(op, n, arguments, v) != KSERR_NONE) return StretchVerdict::NotLinear;
            double size = std::fabs(v);
            if ((op == KSOP_PLUS || op == KSOP_MINUS) && n == 2) size = a[0].size + a[1].size;
            else if (op == KSOP_MULTIPLY && n == 2) size = a[0].size * a[1].size;
            else if (op == KSOP_DIVIDE && n == 2 && a[1].value != 0.0) size = a[0].size / std::fabs(a[1].value);
            else if (op == KSOP_NEGATE) size = a[0].size;
            depth -= n;
            push({false, v, terms.size(), std::isfinite(size) ? std::max(size, std::fabs(v)) : std::fabs(v)});
            continue;
        }
        Entry r = a[0];
        switch (op) {
            case KSOP_PLUS:
            case KSOP_MINUS: {
                const double sign = op == KSOP_PLUS ? 1.0 : -1.0;
                r.affine = true;
                r.value = a[0].value + sign * a[1].value;
                r.size = a[0].size + a[1].size;
                r.first = a[0].affine ? a[0].first : a[1].first;
                if (a[1].affine)
                    for (size_t q = a[1].first; q < terms.size(); ++q) terms[q].second *= sign;
                break;
            }
            case KSOP_NEGATE: scale(r, -1.0, 1.0); break;
            case KSOP_MULTIPLY:
                if (!a[0].affine) {
                    r = a[1];
                    scale(r, a[0].value, a[0].size);
                } else if (!a[1].affine) {
                    scale(r, a[1].value, a[1].size);
                } else {
                    return StretchVerdict::NotLinear;  // quadratic
                }
                break;
            case KSOP_DIVIDE:
                if (a[1].affine || a[1].value == 0.0) return StretchVerdict::NotLinear;
                scale(r, 1.0 / a[1].value, 1.0 / std::fabs(a[1].value));
                break;
            case KSOP_POWER:
                if (a[1].affine || a[1].value != 1.0) return StretchVerdict::NotLinear;
                break;
            default: return StretchVerdict::NotLinear;  // nonlinear
        }
        depth -= n;
        push(r);
    }
    if (depth != 1) return carried ? StretchVerdict::Undecided : StretchVerdict::NotLinear;
    out.value = stack[0].value;
    out.size = stack[0].size;
    out.affine = stack[0].affine;
    return StretchVerdict::Linear;
}

// The row's constant and its terms, one per column, from the value its words
// leave and its size: false when a number is not finite. A constant within
// the rounding of its size is 0 (a row whose columns the engine fixed, left
// 0 >= 5.7e-14, is met).
bool finish_linear_row(double value, double size, std::vector<std::pair<int, double>>& terms, double& constant) {
    constant = 0.0 + 1.0 * value;  // as the split adds the row to its empty sum
    if (!std::isfinite(constant)) return false;  // undefined: the split says so
    if (std::fabs(constant) <= kRoundingOfSize * size) constant = 0.0;
    constant = truncate_large(constant);
    // One coefficient per column, the terms of a column added in the order they arose.
    const auto by_column = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(terms.begin(), terms.end(), by_column)) std::stable_sort(terms.begin(), terms.end(), by_column);
    size_t out = 0;
    for (size_t q = 0; q < terms.size();) {
        const int column = terms[q].first;
        double sum = 0.0;
        for (; q < terms.size() && terms[q].first == column; ++q) sum += terms[q].second;
        if (!std::isfinite(sum)) return false;
        if (sum != 0.0) terms[out++] = {column, truncate_large(sum)};
    }
    terms.resize(out);
    return true;
}

// Where a row's words may be cut into `parts` stretches: instruction starts
// after which one entry is on the stack, near equal shares of the words.
// Fewer cuts where the words give none (a malformed row is read whole).
std::vector<int> stretch_cuts(const int* words, int count, int parts) {
    std::vector<int> cuts{0};
    long long depth = 0;
    for (int k = 0; k < count && static_cast<int>(cuts.size()) < parts;) {
        if (depth == 1 && k >= static_cast<long long>(count) * static_cast<int>(cuts.size()) / parts)
            cuts.push_back(k);
        const int op = words[k];
        if (op == KSOP_MARKER) {
            k += k + 1 < count && words[k + 1] == KSOP_MARK_OPEN ? 4 : 2;
            continue;
        }
        if (op == KSOP_PUSHNUM || op == KSOP_PUSHVAR) {
            ++depth;
            k += 2;
            continue;
        }
        if (op < KSOP_FIRST || op > KSOP_LAST) break;
        const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[op - KSOP_FIRST];
        int n = info.arguments;
        if (info.operands == ScalarOperands::Count) {
            if (k + 1 >= count) break;
            n = words[k + 1];
            k += 2;
        } else if (info.operands == ScalarOperands::None) {
            k += 1;
        } else {
            break;
        }
        if (n < 1 || n > depth) break;
        depth += 1 - n;
    }
    cuts.push_back(count);
    return cuts;
}

}  // namespace

bool read_linear_row(const int* words, int count, const std::vector<double>& constants, int columns,
                     std::vector<std::pair<int, double>>& terms, double& constant) {
    thread_local LinearStretch whole;
    whole.terms.swap(terms);
    const bool linear = read_stretch(words, 0, count, constants, columns, false, whole) == StretchVerdict::Linear;
    whole.terms.swap(terms);
    return linear && finish_linear_row(whole.value, whole.size, terms, constant);
}

bool read_long_linear_row(const int* words, int count, const std::vector<double>& constants, int columns,
                          int threads, std::vector<std::pair<int, double>>& terms, double& constant,
                          int stretch_words) {
    const int parts = std::clamp(count / std::max(stretch_words, 1), 1, std::max(threads, 1));
    const std::vector<int> cuts = parts > 1 ? stretch_cuts(words, count, parts) : std::vector<int>{};
    const int stretches = static_cast<int>(cuts.size()) - 1;
    if (stretches < 2) return read_linear_row(words, count, constants, columns, terms, constant);
    std::vector<LinearStretch> read(stretches);
    std::vector<StretchVerdict> verdict(stretches, StretchVerdict::Linear);
    // A linear row has at most one term per two words. The storage is taken
    // here, on the calling thread: a host's heap may give it in huge pages
    // (praxo's does), where a new thread's large blocks are fresh mappings
    // of small pages, each a page fault at its first write.
    for (int t = 0; t < stretches; ++t) read[t].terms.reserve(static_cast<size_t>(cuts[t + 1] - cuts[t]) / 2 + 1);
    run_on_threads(stretches, [&](int t) {
        verdict[t] = read_stretch(words, cuts[t], cuts[t + 1], constants, columns, t > 0, read[t]);
    });
    // The first stretch must leave an affine form, which a pass over the
    // whole row then carries through the PLUS and MINUS of the others.
    bool undecided = verdict[0] == StretchVerdict::Linear && !read[0].affine;
    for (StretchVerdict v : verdict) undecided = undecided || v == StretchVerdict::Undecided;
    if (undecided) return read_linear_row(words, count, constants, columns, terms, constant);
    for (StretchVerdict v : verdict)
        if (v != StretchVerdict::Linear) return false;
    double value = read[0].value, size = read[0].size;
    size_t total = 0;
    for (const LinearStretch& r : read) {
        for (double addend : r.addends) value = value + addend;
        for (double addend : r.addend_sizes) size += addend;
        total += r.terms.size();
    }
    terms.clear();
    terms.reserve(total);
    for (const LinearStretch& r : read) terms.insert(terms.end(), r.terms.begin(), r.terms.end());
    return finish_linear_row(value, size, terms, constant);
}

// ---- The model ------------------------------------------------------------------------------------

void InstructionModel::reserve_rows(int count) {
    kinds_.reserve(count);
    constants_.reserve(count);
    slots_.reserve(count);
}

void InstructionModel::defer_row(int row, double constant) {
    if (row < 0) {
        objective_kind_ = RowAnalysis::Linear;
        objective_constant_ = constant;
        objective_deferred_ = true;
        return;
    }
    kinds_.push_back(RowAnalysis::Linear);
    constants_.push_back(constant);
    slots_.push_back(-1 - deferred_++);
}

void InstructionModel::keep_row(int row, CompiledRow compiled) {
    const RowAnalysis::Kind kind = compiled.parts.kind;
    const double constant = compiled.parts.constant;
    if (row < 0) {
        objective_kind_ = kind;
        objective_constant_ = constant;
        objective_ = std::move(compiled);
        return;
    }
    kinds_.push_back(kind);
    constants_.push_back(constant);
    slots_.push_back(static_cast<int>(records_.size()));
    records_.push_back(std::move(compiled));
    nonlinear_rows_ += kind == RowAnalysis::Nonlinear;
    quadratic_rows_ += kind == RowAnalysis::Quadratic;
}

const InstructionModel& InstructionModel::with_tapes() const {
    std::lock_guard<std::mutex> lock(tapes_mutex_);
    if (complete_) return *this;
    // Each deferred row compiles and splits on its own: the threads share
    // nothing but the code, and every row lands in its own place.
    auto build = [this](int start, int length, CompiledRow& out) {
        compile_expression(code.data() + start, length, constants, variables, out.tape);
        out.parts = analyse_expression(out.tape, nullptr);
    };
    if (objective_deferred_) build(objective_starts[0], objective_lengths[0], objective_);
    std::vector<int> todo(deferred_);
    for (int i = 0; i < constraints; ++i)
        if (slots_[i] < 0) todo[-1 - slots_[i]] = i;
    built_.resize(todo.size());
    auto build_row = [&](size_t k) { build(row_starts[todo[k]], row_lengths[todo[k]], built_[k]); };
    const int runs = std::max(1, std::min<int>(this->threads, static_cast<int>(todo.size() / 256)));
    run_on_threads(runs, [&](int t) {
        for (size_t k = t; k < todo.size(); k += runs) build_row(k);
    });
    complete_ = true;
    return *this;
}

bool InstructionModel::has_nonlinear() const {
    return objective_kind_ == RowAnalysis::Nonlinear || nonlinear_rows_ > 0;
}

bool InstructionModel::has_quadratic() const {
    return !has_nonlinear() && (objective_kind_ == RowAnalysis::Quadratic || quadratic_rows_ > 0);
}

bool InstructionModel::has_cone() const {
    return std::find(cone_row.begin(), cone_row.end(), true) != cone_row.end();
}

bool InstructionModel::quadratic_constraints() const { return nonlinear_rows_ + quadratic_rows_ > 0; }

}  // namespace korva

