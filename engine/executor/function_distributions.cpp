// The 72 distribution functions @PBETAPDF .. @PSMSTCDF: density, inverse and
// cumulative function of 24 distributions, evaluated by a sampler of the
// solver library. The executor first tests the parameters that are plain
// values against each distribution's domain; the evaluator tests nothing and
// leaves the refusal to the library.
#include <algorithm>
#include <cmath>

#include "engine/compiler/ilist.h"
#include "engine/executor/function_args.h"
#include "engine/executor/numeric_functions.h"

using namespace function_args;

namespace {

// Invalid distribution parameter (message 293): the run ends.
constexpr int32_t RUN_INVALID_DISTRIBUTION_PARAMETER = 86;

enum class Dist : int32_t {
    Beta, Cauchy, ChiSquare, Exponential, F, Gamma, Gumbel, Laplace, Logistic, Lognormal, Normal,
    Pareto, StudentT, Triangular, Uniform, Weibull, Binomial, Geometric, Hypergeometric, Logarithmic,
    NegativeBinomial, Poisson, BetaBinomial, SymmetricStable,
};

struct DistributionDef {
    Dist dist;
    int32_t type;         // the solver library's distribution code
    int32_t parameters;   // 1 .. 3; x follows them
};

// In the order of the opcodes 171 .. 192 (densities), 193 .. 214 (inverses),
// 215 .. 236 (cumulative functions); then 237 .. 242.
constexpr DistributionDef DISTRIBUTIONS[] = {
    {Dist::Beta, 801, 2},          {Dist::Cauchy, 802, 2},         {Dist::ChiSquare, 803, 1},
    {Dist::Exponential, 804, 1},   {Dist::F, 805, 2},              {Dist::Gamma, 806, 2},
    {Dist::Gumbel, 807, 2},        {Dist::Laplace, 808, 2},        {Dist::Logistic, 810, 2},
    {Dist::Lognormal, 809, 2},     {Dist::Normal, 811, 2},         {Dist::Pareto, 812, 2},
    {Dist::StudentT, 814, 1},      {Dist::Triangular, 815, 3},     {Dist::Uniform, 816, 2},
    {Dist::Weibull, 817, 2},       {Dist::Binomial, 701, 2},       {Dist::Geometric, 705, 1},
    {Dist::Hypergeometric, 708, 3}, {Dist::Logarithmic, 707, 1},   {Dist::NegativeBinomial, 704, 2},
    {Dist::Poisson, 706, 1},       {Dist::BetaBinomial, 819, 3},   {Dist::SymmetricStable, 820, 1},
};
constexpr int32_t CLASSIC_COUNT = 22;   // the distributions of opcodes 171 .. 236

// Distribution and function kind of an opcode; false when it is none of them.
bool decode(int32_t opcode, DistributionDef& def, int32_t& kind) {
    constexpr int32_t kinds[3] = {DIST_KIND_DENSITY, DIST_KIND_INVERSE, DIST_KIND_CUMULATIVE};
    if (opcode >= OP_PBETAPDF && opcode < OP_PBETAPDF + 3 * CLASSIC_COUNT) {
        const int32_t i = opcode - OP_PBETAPDF;
        def = DISTRIBUTIONS[i % CLASSIC_COUNT];
        kind = kinds[i / CLASSIC_COUNT];
        return true;
    }
    if (opcode >= OP_PBETAPDF + 3 * CLASSIC_COUNT && opcode <= OP_PSMSTCDF) {
        const int32_t i = opcode - (OP_PBETAPDF + 3 * CLASSIC_COUNT);
        def = DISTRIBUTIONS[CLASSIC_COUNT + i / 3];
        kind = kinds[i % 3];
        return true;
    }
    return false;
}

// The executor's parameter rules over plain values, in argument order.
// a(i) is argument i (0 = the first), x the point.
struct RuleCheck {
    const ExecFrame& f;
    int32_t pos;
    int32_t npar;
    int32_t status = 0;       // 0, 86, or 5 (uniform x below low)
    double offending = 0.0;

    double a(int32_t i) const { return f.value[pos + i]; }
    bool plain_arg(int32_t i) const { return plain(f, pos + i); }
    double x() const { return a(npar); }
    // A broken rule over plain arguments i (and j) reports value v.
    bool rule(bool broken, int32_t i, double v, int32_t j = -1) {
        if (status != 0 || !broken || !plain_arg(i) || (j >= 0 && !plain_arg(j))) return false;
        status = RUN_INVALID_DISTRIBUTION_PARAMETER;
        offending = v;
        return true;
    }
    void positive(int32_t i) { rule(!(a(i) > 0.0), i, a(i)); }
    void non_negative(int32_t i) { rule(!(a(i) >= 0.0), i, a(i)); }
};

void check_rules(RuleCheck& r, Dist d, int32_t kind) {
    const int32_t X = r.npar;   // the point's argument number
    const bool on_x = kind != DIST_KIND_INVERSE;
    switch (d) {
        case Dist::Beta: case Dist::F: case Dist::Gamma: case Dist::Pareto: case Dist::Weibull:
            r.positive(0);
            r.positive(1);
            break;
        case Dist::Cauchy: case Dist::Gumbel: case Dist::Laplace: case Dist::Logistic:
        case Dist::Lognormal: case Dist::Normal:
            r.positive(1);
            break;
        case Dist::ChiSquare: case Dist::Exponential: case Dist::StudentT: case Dist::Poisson:
        case Dist::SymmetricStable:
            r.positive(0);
            break;
        case Dist::Triangular: {   // low, high, mode
            const double low = r.a(0), high = r.a(1), mode = r.a(2), x = r.x();
            if (on_x) r.rule(x < low, X, x, 0);
            r.rule(low > mode, 2, mode, 0);
            r.rule(mode > high, 1, high, 2);
            if (on_x) r.rule(x > high, X, x, 1);
            break;
        }
        case Dist::Uniform: {   // low, high
            const double low = r.a(0), high = r.a(1), x = r.x();
            r.rule(low > high, 1, high, 0);
            if (on_x) {
                r.rule(x > high, X, x, 1);
                if (r.status == 0 && x < low && r.plain_arg(X) && r.plain_arg(0)) r.status = RUN_UNDEFINED_ARITHMETIC;
            }
            break;
        }
        case Dist::Binomial: {   // n, p
            r.non_negative(0);
            const double p = r.a(1);
            r.rule(p < 0.0 || p > 1.0, 1, p);
            break;
        }
        case Dist::Geometric: {
            const double p = r.a(0);
            r.rule(!(p > 0.0 && p <= 1.0), 0, p);
            break;
        }
        case Dist::Hypergeometric:   // n, ndef, k
            r.rule(!(r.a(0) >= 1.0), 0, r.a(0));
            r.non_negative(1);
            r.rule(!(r.a(2) >= 1.0), 2, r.a(2));
            break;
        case Dist::Logarithmic: {
            const double p = r.a(0);
            r.rule(!(p > 0.0 && p < 1.0), 0, p);
            break;
        }
        case Dist::NegativeBinomial: {   // r, p
            r.positive(0);
            const double p = r.a(1);
            r.rule(!(p > 0.0 && p < 1.0), 1, p);
            break;
        }
        case Dist::BetaBinomial: {   // n, alpha, beta; x within 0 .. n for every kind
            r.non_negative(0);
            r.non_negative(1);
            r.non_negative(2);
            const double x = r.x();
            r.rule(x < 0.0, X, x);
            r.rule(x > r.a(0), X, x, 0);
            break;
        }
    }
}

}  // namespace

bool dispatch_distribution_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode,
                                     int32_t& status) {
    DistributionDef def{};
    int32_t kind = 0;
    if (!decode(opcode, def, kind)) return false;
    const int32_t at = f.IP;
    const int32_t n = def.parameters + 1;
    if (!has_operands(f, n, status)) return true;
    const int32_t pos = f.top - n + 1;
    const double x = f.value[f.top];
    bool domain_x_below_low = false;

    if (!f.evaluator) {
        RuleCheck rules{f, pos, def.parameters};
        const bool unit_point = kind == DIST_KIND_INVERSE && def.dist != Dist::BetaBinomial &&
                                def.dist != Dist::SymmetricStable;
        rules.rule(unit_point && (x < 0.0 || x > 1.0), def.parameters, x);
        check_rules(rules, def.dist, kind);
        if (rules.status == RUN_INVALID_DISTRIBUTION_PARAMETER) {
            set_message_real(st, f, 1, rules.offending);
            status = rules.status;
            return true;
        }
        domain_x_below_low = rules.status == RUN_UNDEFINED_ARITHMETIC;
    }

    f.top = pos;
    if (f.evaluator) {
        // With two operands the frame test comes first and the tag is kept.
        if (n == 2 && merge_flags(f, pos, n)) return true;
        if (any_text(f, pos, n)) {
            status = EVAL_TEXT_IN_ARITHMETIC;
            return true;
        }
        if (merge_flags(f, pos, n)) {
            mark_undefined(f, pos);
            return true;
        }
    } else {
        if (domain_x_below_low) {
            status = domain_error_no_measure(work, st, f, at, pos, true);
            return true;
        }
        if (merge_flags(f, pos, n)) return true;
        if (any_text(f, pos, n)) {
            status = RUN_TEXT_IN_ARITHMETIC;
            return true;
        }
        fold_tags(work, st, f, pos, n);
    }

    // Exactly three parameter slots; the unused ones are 0 (executor) or 0.5
    // (evaluator, so that they add nothing to its violation measure).
    double slots[3];
    for (int32_t i = 0; i < 3; ++i) slots[i] = i < def.parameters ? f.value[pos + i] : (f.evaluator ? 0.5 : 0.0);
    int32_t result_status = 0;
    const double v = EVAL_DISTRIBUTION(st, def.type, slots, kind, x, result_status);
    if (result_status == EVAL_DIST_NO_SAMPLER) {
        status = f.evaluator ? EVAL_PROBABILITY_MEMORY : RUN_ROW_MEMORY;
        return true;
    }
    if (result_status == EVAL_DIST_REFUSED) {
        if (f.evaluator) {
            double measure = 0.0;
            for (double s : slots) measure += std::fabs(s - 0.5);
            status = domain_error(work, st, f, at, pos, true, -measure);
        } else if (f.numeric) {
            status = domain_error_no_measure(work, st, f, at, pos, true);
        }
        // A symbolic run ignores the refusal: the entry keeps the first argument's value.
        return true;
    }
    f.value[pos] = v;
    if (f.evaluator) fold_tags(work, st, f, pos, n);
    return true;
}
