// Linearization of the rows of an instruction-code model (korva_linearize.h).
//
// Every node of a row's tape becomes an affine form over the model's columns
// and the new ones. A form known to take only the values 0 and 1 (a 0-1
// column, a comparison, a logical operator) is marked logical: only such a
// form may switch another quantity on and off. Each operator that is not
// affine gets the standard exact formulation with binaries, whose big-M
// constants are the operand's own bounds where they are finite (worked out
// from the column bounds) and the big M given otherwise:
//   |e|            e = p - n, p <= U z, n <= -L (1 - z), value p + n
//   max(e1..ek)    t >= e_i, t <= e_i + (U - L_i)(1 - z_i), sum z_i = 1
//   [d >= 0]       d >= L (1 - b), d <= -delta + (U + delta) b
//   b * e          w <= U b, w >= L b, w <= e - L (1 - b), w >= e - U (1 - b)
//   (c + sum v_k b_k) * e   c e + sum v_k (b_k * e), for 0-1 columns b_k (2 * A * Y)
//   a AND c        r <= a, r <= c, r >= a + c - 1 (r continuous: it is 0-1 at every solution)
//   a OR c         r >= a, r >= c, r <= a + c
// Comparisons are written with [d >= 0]: a > b is NOT [b - a >= 0], a = b is
// [a - b >= 0] + [b - a >= 0] - 1, so a strict comparison and an equation
// hold with the gap delta, as the model's own numbers allow.
#include "korva_linearize.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "korva_instruction.h"
#include "korva_model_store.h"
#include "scalar_opcodes.h"

namespace korva {

int Linearization::integers() const {
    return static_cast<int>(std::count(column_types.begin(), column_types.end(), 'B'));
}

namespace {

struct Form {
    double constant = 0.0;
    std::map<int, double> terms;  // column -> coefficient, no zeros
    bool logical = false;         // takes only the values 0 and 1
    bool is_constant() const { return terms.empty(); }
};

Form constant_form(double value) {
    Form f;
    f.constant = value;
    f.logical = value == 0.0 || value == 1.0;
    return f;
}

// a + scale * b
Form combine(Form a, const Form& b, double scale) {
    a.constant += scale * b.constant;
    for (const auto& [c, v] : b.terms) {
        const double sum = (a.terms[c] += scale * v);
        if (sum == 0.0) a.terms.erase(c);
    }
    a.logical = false;
    return a;
}

Form scaled(Form a, double scale) {
    if (scale == 0.0) return constant_form(0.0);
    a.constant *= scale;
    for (auto& term : a.terms) term.second *= scale;
    a.logical = false;
    return a;
}

Form column_form(int column, double coefficient = 1.0) {
    Form f;
    f.terms[column] = coefficient;
    return f;
}

class Linearizer {
public:
    Linearizer(const std::vector<double>& lower, const std::vector<double>& upper, const std::vector<char>& types,
               const LinearizeOptions& options, const EvalContext& context, Linearization& out)
        : lower_(lower), upper_(upper), types_(types), options_(options), context_(context), out_(out),
          model_columns_(static_cast<int>(lower.size())) {}

    // The row's value as a form; false when it holds a term the degree does
    // not take. `side` is which way the row wants its value: +1 small (a
    // minimized objective, the left side of f <= 0), -1 large, 0 both.
    bool rewrite(const Expression& e, int side, Form& value) {
        if (e.nodes.empty()) return false;
        find_sides(e, side);
        std::vector<Form> forms(e.nodes.size());
        for (size_t k = 0; k < e.nodes.size(); ++k) {
            const Expression::Node& node = e.nodes[k];
            std::vector<Form> args;
            args.reserve(node.arg_count);
            for (int a = 0; a < node.arg_count; ++a) args.push_back(std::move(forms[e.args[node.first_arg + a]]));
            side_ = sides_[k];
            if (!apply(node, args, forms[k])) return false;
        }
        value = std::move(forms.back());
        return true;
    }

private:
    // The side of each node, from the root down (the code is a tree, its
    // root the last node): sums keep it, a difference turns it for its right
    // part, a constant factor or divisor by its sign; an epigraph's
    // arguments keep the term's (both signs of an absolute value: 0); any
    // other operator leaves its arguments on both sides.
    void find_sides(const Expression& e, int side) {
        const size_t count = e.nodes.size();
        std::vector<bool> known(count, false);
        std::vector<double> value(count, 0.0);
        for (size_t k = 0; k < count; ++k) {
            const Expression::Node& node = e.nodes[k];
            if (node.opcode == KSOP_PUSHNUM) {
                known[k] = true, value[k] = node.value;
                continue;
            }
            if (node.opcode == KSOP_PUSHVAR || node.arg_count == 0) continue;
            std::vector<double> args;
            bool all = true;
            for (int a = 0; a < node.arg_count && all; ++a) {
                const int kid = e.args[node.first_arg + a];
                all = known[kid];
                args.push_back(value[kid]);
            }
            double v = 0.0;
            if (all && apply_opcode(node.opcode, args.data(), node.arg_count, v, nullptr, &context_) == 0 &&
                std::isfinite(v))
                known[k] = true, value[k] = v;
        }
        auto sign = [](double c) { return c > 0.0 ? 1 : c < 0.0 ? -1 : 0; };
        sides_.assign(count, 0);
        sides_[count - 1] = side;
        for (size_t k = count; k-- > 0;) {
            const Expression::Node& node = e.nodes[k];
            const int s = sides_[k];
            auto kid = [&](int a) { return e.args[node.first_arg + a]; };
            for (int a = 0; a < node.arg_count; ++a) sides_[kid(a)] = 0;
            if (s == 0) continue;
            switch (node.opcode) {
                case KSOP_PLUS: case KSOP_POSATE: case KSOP_MAX: case KSOP_MIN:
                    for (int a = 0; a < node.arg_count; ++a) sides_[kid(a)] = s;
                    break;
                case KSOP_MINUS: sides_[kid(0)] = s, sides_[kid(1)] = -s; break;
                case KSOP_NEGATE: sides_[kid(0)] = -s; break;
                case KSOP_MULTIPLY:
                    if (known[kid(0)]) sides_[kid(1)] = s * sign(value[kid(0)]);
                    else if (known[kid(1)]) sides_[kid(0)] = s * sign(value[kid(1)]);
                    break;
                case KSOP_DIVIDE:
                    if (known[kid(1)]) sides_[kid(0)] = s * sign(value[kid(1)]);
                    break;
                default: break;
            }
            // A maximum the row does not want small (a minimum it does not
            // want large) gets the 0-1 form: its arguments stand on both sides.
            if ((node.opcode == KSOP_MAX && s != 1) || (node.opcode == KSOP_MIN && s != -1))
                for (int a = 0; a < node.arg_count; ++a) sides_[kid(a)] = 0;
        }
    }

    // A term on its convex side (an absolute value or maximum the row wants
    // small, a minimum it wants large) is its epigraph: a column t with
    // t >= each argument (t <= each for a minimum). Exact, with no integer:
    // the row can only gain by taking t down (up) to the term's value.
    Form epigraph(const std::vector<Form>& arguments, bool largest) {
        double lo = largest ? -kInfinity : kInfinity, hi = lo;
        for (const Form& a : arguments) {
            const double l = low_or_none(a), h = high_or_none(a);
            if (largest) lo = std::max(lo, l), hi = std::max(hi, h);
            else lo = std::min(lo, l), hi = std::min(hi, h);
        }
        const int t = new_column(lo, hi, 'C');
        LinearEpigraph e{t, largest, {}};
        for (const Form& a : arguments) {
            const Form gap = combine(column_form(t), a, -1.0);  // t - a
            if (largest) at_least(gap, 0.0);
            else at_most(gap, 0.0);
            LinearForm term;
            term.terms.assign(a.terms.begin(), a.terms.end());
            term.constant = a.constant;
            e.arguments.push_back(std::move(term));
        }
        out_.epigraphs.push_back(std::move(e));
        return column_form(t);
    }

    // A term's arguments have finite bounds from the columns and the rows
    // (its 0-1 form needs them): a big M in their place could cut the
    // optimum off, so such a term is left to the nonlinear solvers.
    bool bounded(const Form& f) const { return !is_infinite(low_or_none(f)) && !is_infinite(high_or_none(f)); }

    bool logic_allowed() const { return options_.degree == 0 || options_.degree == kLinearizeLogic; }

    double column_lower(int c) const { return c < model_columns_ ? lower_[c] : out_.column_lower[c - model_columns_]; }
    double column_upper(int c) const { return c < model_columns_ ? upper_[c] : out_.column_upper[c - model_columns_]; }

    // The form's bounds over the column bounds; the big M where a side is
    // unbounded (big_m, when given, tells which it is).
    double low(const Form& f, bool* big_m = nullptr) const { return -high(scaled(f, -1.0), big_m); }
    double high(const Form& f, bool* big_m = nullptr) const {
        if (big_m != nullptr) *big_m = false;
        double sum = f.constant;
        for (const auto& [c, v] : f.terms) {
            const double b = v > 0 ? column_upper(c) : column_lower(c);
            if (is_infinite(b)) {
                if (big_m != nullptr) *big_m = true;
                return options_.big_m;
            }
            sum += v * b;
        }
        return sum;
    }
    // The same without the big M: infinite where a side is unbounded.
    double low_or_none(const Form& f) const {
        bool open = false;
        const double v = low(f, &open);
        return open ? -kInfinity : v;
    }
    double high_or_none(const Form& f) const {
        bool open = false;
        const double v = high(f, &open);
        return open ? kInfinity : v;
    }
    // Notes that a formulation holds f within the big M on one side.
    void limit(const Form& f, double value, bool upper) {
        BigMLimit l;
        l.terms.assign(f.terms.begin(), f.terms.end());
        l.constant = f.constant;
        l.limit = value;
        l.upper = upper;
        out_.limits.limits.push_back(std::move(l));
    }
    // The form's bounds, each noted as a limit when it is the big M.
    std::pair<double, double> held_bounds(const Form& f) {
        bool low_m = false, high_m = false;
        const double L = low(f, &low_m), U = high(f, &high_m);
        if (low_m) limit(f, L, false);
        if (high_m) limit(f, U, true);
        return {L, U};
    }

    int new_column(double lower, double upper, char type) {
        out_.column_lower.push_back(lower);
        out_.column_upper.push_back(upper);
        out_.column_types.push_back(type);
        zero_one_.push_back(false);
        return model_columns_ + static_cast<int>(out_.column_types.size()) - 1;
    }
    Form new_binary() {
        Form f = column_form(new_column(0.0, 1.0, 'B'));
        f.logical = true;
        return f;
    }
    // A new continuous column that takes only the values 0 and 1 at every solution.
    Form zero_one(Form f) {
        zero_one_[f.terms.begin()->first - model_columns_] = true;
        f.logical = true;
        return f;
    }

    // lower <= f <= upper
    void add_row(const Form& f, double lower, double upper) {
        LinearRow row;
        row.terms.assign(f.terms.begin(), f.terms.end());
        row.lower = is_infinite(lower) ? lower : lower - f.constant;
        row.upper = is_infinite(upper) ? upper : upper - f.constant;
        out_.added_rows.push_back(std::move(row));
    }
    void at_most(const Form& f, double bound) { add_row(f, -kInfinity, bound); }
    void at_least(const Form& f, double bound) { add_row(f, bound, kInfinity); }
    void equal(const Form& f, double value) { add_row(f, value, value); }

    bool is_logical_column(int c) const {
        if (c >= model_columns_) return out_.column_types[c - model_columns_] == 'B' || zero_one_[c - model_columns_];
        return types_[c] == 'B' || (types_[c] == 'I' && lower_[c] >= 0.0 && upper_[c] <= 1.0);
    }
    // A sum of 0-1 columns with any coefficients and constant (2 * A, 3 - A):
    // a product with it is a sum of switched products.
    bool switches(const Form& f) const {
        const auto on_zero_one = [this](const auto& term) { return is_logical_column(term.first); };
        return !f.is_constant() && std::all_of(f.terms.begin(), f.terms.end(), on_zero_one);
    }
    // f * e for a form f that switches: constant * e plus one switched
    // product for each of f's 0-1 columns.
    Form distributed(const Form& f, const Form& e) {
        Form sum = scaled(e, f.constant);
        for (const auto& [c, v] : f.terms) {
            Form b = column_form(c);
            b.logical = true;
            sum = combine(sum, switched(b, e), v);
        }
        return sum;
    }

    Form absolute(const Form& e) {
        if (low(e) >= 0.0) return e;
        if (high(e) <= 0.0) return scaled(e, -1.0);
        const auto [L, U] = held_bounds(e);
        const Form p = column_form(new_column(0.0, U, 'C'));
        const Form n = column_form(new_column(0.0, -L, 'C'));
        const Form z = new_binary();
        equal(combine(combine(p, n, -1.0), e, -1.0), 0.0);  // p - n - e = 0
        at_most(combine(p, z, -U), 0.0);                     // p <= U z
        at_most(combine(n, z, -L), -L);                      // n <= -L (1 - z)
        return combine(p, n, 1.0);
    }

    Form maximum(std::vector<Form> e) {
        std::vector<double> L(e.size()), U(e.size());
        for (size_t i = 0; i < e.size(); ++i) L[i] = low(e[i]), U[i] = high(e[i]);
        // A term that never exceeds the highest lower bound of the terms
        // never decides the maximum: that term's own is kept.
        const size_t top = std::max_element(L.begin(), L.end()) - L.begin();
        std::vector<size_t> live;
        for (size_t i = 0; i < e.size(); ++i)
            if (i == top || U[i] > L[top]) live.push_back(i);
        if (live.size() == 1) return e[live[0]];
        double top_low = -kInfinity, top_high = -kInfinity;
        bool top_by_m = false;
        for (size_t i : live) {
            bool low_m = false, high_m = false;
            low(e[i], &low_m), high(e[i], &high_m);
            if (low_m) limit(e[i], L[i], false);
            top_by_m = top_by_m || high_m;
            top_low = std::max(top_low, L[i]), top_high = std::max(top_high, U[i]);
        }
        const Form t = column_form(new_column(top_low, top_high, 'C'));
        if (top_by_m) limit(t, top_high, true);
        Form choices;
        for (size_t i : live) {
            const Form z = new_binary();
            const Form gap = combine(t, e[i], -1.0);  // t - e_i
            at_least(gap, 0.0);
            at_most(combine(gap, z, top_high - L[i]), top_high - L[i]);
            choices = combine(choices, z, 1.0);
        }
        equal(choices, 1.0);
        return t;
    }

    // 1 when d >= 0, 0 when d <= -delta.
    Form nonnegative(const Form& d) {
        if (low(d) >= 0.0) return constant_form(1.0);
        if (high(d) < 0.0) return constant_form(0.0);
        const auto [L, U] = held_bounds(d);
        const Form b = new_binary();
        at_least(combine(d, b, L), L);                                       // d >= L (1 - b)
        at_most(combine(d, b, -(U + options_.delta)), -options_.delta);      // d <= -delta + (U + delta) b
        return b;
    }

    Form negation(const Form& a) {
        Form r = combine(constant_form(1.0), a, -1.0);
        r.logical = true;
        return r;
    }

    Form comparison(int opcode, const Form& a, const Form& b) {
        const Form d = combine(a, b, -1.0);  // a - b
        const Form minus_d = scaled(d, -1.0);
        switch (opcode) {
            case KSOP_GTOREQ: return nonnegative(d);
            case KSOP_LTOREQ: return nonnegative(minus_d);
            case KSOP_GTHAN: return negation(nonnegative(minus_d));
            case KSOP_LTHAN: return negation(nonnegative(d));
            default: break;
        }
        Form same = combine(combine(nonnegative(d), nonnegative(minus_d), 1.0), constant_form(1.0), -1.0);
        same.logical = true;
        return opcode == KSOP_EQUAL ? same : negation(same);
    }

    // The form as a truth value: itself when it is 0-1 already, else [f != 0].
    Form truth(const Form& f) {
        if (f.logical) return f;
        if (f.is_constant()) return constant_form(f.constant != 0.0 ? 1.0 : 0.0);
        return comparison(KSOP_NOTEQUAL, f, constant_form(0.0));
    }

    Form conjunction(bool both, const Form& a, const Form& c) {
        if (a.is_constant() || c.is_constant()) {
            const Form& fixed = a.is_constant() ? a : c;
            const Form& other = a.is_constant() ? c : a;
            return (fixed.constant != 0.0) == both ? other : constant_form(both ? 0.0 : 1.0);
        }
        Form r = column_form(new_column(0.0, 1.0, 'C'));
        if (both) {
            at_most(combine(r, a, -1.0), 0.0);
            at_most(combine(r, c, -1.0), 0.0);
            at_least(combine(combine(r, a, -1.0), c, -1.0), -1.0);
        } else {
            at_least(combine(r, a, -1.0), 0.0);
            at_least(combine(r, c, -1.0), 0.0);
            at_most(combine(combine(r, a, -1.0), c, -1.0), 0.0);
        }
        return zero_one(r);
    }

    // b * e for a 0-1 form b.
    Form switched(const Form& b, const Form& e) {
        if (b.is_constant()) return scaled(e, b.constant);
        if (e.is_constant()) return scaled(b, e.constant);
        // Over 0-1 columns scaled (b * 2 A): products of 0-1 quantities, each one itself.
        if (!e.logical && switches(e)) return distributed(e, b);
        const auto [L, U] = held_bounds(e);
        const Form w = column_form(new_column(std::min(0.0, L), std::max(0.0, U), 'C'));
        at_most(combine(w, b, -U), 0.0);
        at_least(combine(w, b, -L), 0.0);
        at_most(combine(combine(w, e, -1.0), b, -L), -L);
        at_least(combine(combine(w, e, -1.0), b, -U), -U);
        // The product of two 0-1 quantities is one itself.
        return e.logical ? zero_one(w) : w;
    }

    bool apply(const Expression::Node& node, std::vector<Form>& a, Form& result) {
        const int op = node.opcode;
        if (op == KSOP_PUSHNUM) return result = constant_form(node.value), true;
        if (op == KSOP_PUSHVAR) {
            result = column_form(node.column);
            result.logical = is_logical_column(node.column);
            return true;
        }
        // Operators on numbers alone are worked out here.
        const bool numbers = std::all_of(a.begin(), a.end(), [](const Form& f) { return f.is_constant(); });
        if (numbers) {
            std::vector<double> values;
            for (const Form& f : a) values.push_back(f.constant);
            double v = 0.0;
            if (apply_opcode(op, values.data(), static_cast<int>(values.size()), v, nullptr, &context_) != 0 ||
                !std::isfinite(v))
                return false;
            return result = constant_form(v), true;
        }
        switch (op) {
            case KSOP_PLUS: result = combine(std::move(a[0]), a[1], 1.0); return true;
            case KSOP_MINUS: result = combine(std::move(a[0]), a[1], -1.0); return true;
            case KSOP_NEGATE: result = scaled(std::move(a[0]), -1.0); return true;
            case KSOP_MULTIPLY:
                if (a[0].is_constant()) return result = scaled(std::move(a[1]), a[0].constant), true;
                if (a[1].is_constant()) return result = scaled(std::move(a[0]), a[1].constant), true;
                if (a[0].logical) return result = switched(a[0], a[1]), true;
                if (a[1].logical) return result = switched(a[1], a[0]), true;
                // A 0-1 column scaled or shifted first (2 * A * Y, C * A * Y).
                if (switches(a[0])) return result = distributed(a[0], a[1]), true;
                if (switches(a[1])) return result = distributed(a[1], a[0]), true;
                return false;
            case KSOP_DIVIDE:
                if (!a[1].is_constant() || a[1].constant == 0.0) return false;
                result = scaled(std::move(a[0]), 1.0 / a[1].constant);
                return true;
            case KSOP_ABS:
                if (side_ == 1 && low(a[0]) < 0.0 && high(a[0]) > 0.0)
                    return result = epigraph({a[0], scaled(a[0], -1.0)}, true), true;
                if (!bounded(a[0]) && low(a[0]) < 0.0 && high(a[0]) > 0.0) return false;
                result = absolute(a[0]);
                return true;
            case KSOP_MAX:
            case KSOP_MIN: {
                const bool largest = op == KSOP_MAX;
                if (side_ == (largest ? 1 : -1)) return result = epigraph(a, largest), true;
                if (!std::all_of(a.begin(), a.end(), [this](const Form& f) { return bounded(f); })) return false;
                if (largest) return result = maximum(std::move(a)), true;
                for (Form& f : a) f = scaled(std::move(f), -1.0);
                result = scaled(maximum(std::move(a)), -1.0);
                return true;
            }
            default: break;
        }
        if (!logic_allowed()) return false;
        switch (op) {
            case KSOP_EQUAL: case KSOP_NOTEQUAL: case KSOP_LTOREQ: case KSOP_GTOREQ: case KSOP_LTHAN:
            case KSOP_GTHAN:
                result = comparison(op, a[0], a[1]);
                return true;
            case KSOP_AND: case KSOP_OR:
                result = conjunction(op == KSOP_AND, truth(a[0]), truth(a[1]));
                return true;
            case KSOP_NOT: result = negation(truth(a[0])); return true;
            case KSOP_IF: {
                const Form condition = truth(a[0]);
                result = combine(a[2], switched(condition, combine(a[1], a[2], -1.0)), 1.0);
                return true;
            }
            default: return false;
        }
    }

    const std::vector<double>& lower_;
    const std::vector<double>& upper_;
    const std::vector<char>& types_;
    const LinearizeOptions& options_;
    const EvalContext& context_;
    Linearization& out_;
    const int model_columns_;
    std::vector<bool> zero_one_;  // per new column: 0-1 at every solution (set by zero_one)
    std::vector<int> sides_;      // of the nodes of the row being rewritten (find_sides)
    int side_ = 0;                // of the node being rewritten
};

// The quadratic part (times sense) is positive semidefinite: its Cholesky
// factor exists once the diagonal is raised by a margin for rounding (the
// convexity test proper, by eigenvalues, lives with the solvers).
bool convex_quadratic(const RowAnalysis& parts, int sense) {
    std::map<int, int> at;
    for (const auto& [pair, c] : parts.quadratic) at[pair.first], at[pair.second];
    const int k = static_cast<int>(at.size());
    if (k == 0 || k > 3000) return false;
    int next = 0;
    for (auto& [column, index] : at) index = next++;
    std::vector<double> q(static_cast<size_t>(k) * k, 0.0);
    double largest = 0.0;
    for (const auto& [pair, c] : parts.quadratic) {
        const int a = at[pair.first], b = at[pair.second];
        const double v = sense * c;
        if (a == b) q[a * k + a] += 2 * v;
        else q[a * k + b] += v, q[b * k + a] += v;
        largest = std::max(largest, std::fabs(v));
    }
    const double margin = 1e-9 * k * largest;  // in the matrix's own units
    for (int j = 0; j < k; ++j) {
        double d = q[j * k + j] + margin;
        for (int p = 0; p < j; ++p) d -= q[j * k + p] * q[j * k + p];
        if (!(d > 0.0)) return false;
        d = std::sqrt(d);
        q[j * k + j] = d;
        for (int i = j + 1; i < k; ++i) {
            double v = q[i * k + j];
            for (int p = 0; p < j; ++p) v -= q[i * k + p] * q[j * k + p];
            q[i * k + j] = v / d;
        }
    }
    return true;
}

}  // namespace

void check_big_m_limits(ModelStore& s, int* status) {
    Solution& sol = s.solution;
    if (s.big_m_limits == nullptr) return;
    auto give = [&](int verdict) {
        sol.mip_status = verdict;
        if (status != nullptr) *status = verdict;
    };
    // The limits cut the model down: no point within them proves nothing of
    // the model itself.
    if (sol.mip_status == KS_STATUS_INFEASIBLE) return give(KS_STATUS_LOCAL_INFEASIBLE);
    if (!sol.has_incumbent || sol.mip_status != KS_STATUS_OPTIMAL) return;
    const std::vector<double>& x = sol.mip_primal;
    for (const BigMLimit& l : s.big_m_limits->limits) {
        double value = l.constant;
        for (const auto& [c, v] : l.terms) value += v * (c < static_cast<int>(x.size()) ? x[c] : 0.0);
        const double tolerance = 1e-6 * std::max(1.0, std::fabs(l.limit));
        if (l.upper ? value >= l.limit - tolerance : value <= l.limit + tolerance) {
            sol.mip_bound = s.sense * -kInfinity;
            return give(KS_STATUS_FEASIBLE);
        }
    }
}

bool linearize_model(const InstructionModel& im, const std::vector<double>& lower, const std::vector<double>& upper,
                     const LinearizeOptions& options, const EvalContext& context, Linearization& out) {
    if (options.degree == kLinearizeNone || !(options.big_m > 0.0) || !(options.delta >= 0.0)) return false;
    if (im.random_parameters > 0 || im.has_cone() || !(im.has_nonlinear() || im.has_quadratic())) return false;
    // A convex quadratic objective over linear rows is left to the integer
    // QP search, whose relaxation keeps the objective's curvature: the
    // products of its 0-1 columns written as linear rows relax to a program
    // whose bound is far below it (a dense 40-column one took minutes).
    if (im.objectives > 0 && im.kind(-1) == RowAnalysis::Quadratic && !im.senses.empty()) {
        bool rows_linear = true;
        for (int row = 0; row < im.constraints && rows_linear; ++row) rows_linear = im.kind(row) == RowAnalysis::Linear;
        if (rows_linear && convex_quadratic(im.parts(-1), im.senses[0])) return false;
    }
    out = Linearization{};
    Linearizer linearizer(lower, upper, im.variable_types, options, context, out);
    for (int row = -1; row < im.constraints; ++row) {
        if (row >= 0 && im.kind(row) == RowAnalysis::Linear) continue;
        if (row < 0 && (im.objectives == 0 || im.kind(row) == RowAnalysis::Linear)) continue;
        Form value;
        const int side = row < 0 ? im.senses[0] : im.row_types[row] == 'L' ? 1 : im.row_types[row] == 'G' ? -1 : 0;
        if (!linearizer.rewrite(im.tape(row), side, value)) return false;
        if (row < 0) {
            out.objective_rewritten = true;
            out.objective_terms.assign(value.terms.begin(), value.terms.end());
            out.objective_constant = value.constant;
            continue;
        }
        LinearRow linear;
        linear.terms.assign(value.terms.begin(), value.terms.end());
        const char type = im.row_types[row];
        linear.lower = type == 'L' ? -kInfinity : -value.constant;
        linear.upper = type == 'G' ? kInfinity : -value.constant;
        out.rewritten.push_back(row);
        out.rewritten_rows.push_back(std::move(linear));
    }
    return true;
}

}  // namespace korva
