// The distributions behind the sampler. Boost.Math supplies the distributions
// it has (single headers only: the whole distributions header costs seconds of
// compile time); the logarithmic, beta-binomial, Wilcoxon signed-rank and
// symmetric stable distributions are computed here.
//
// Parameters, in the order the sampler's slots 0, 1, 2 hold them:
//   801 beta (a, b)              802 Cauchy (location, scale)
//   803 chi-square (df)          804 exponential (rate lambda)
//   805 F (df1, df2)             806 gamma (scale, shape)
//   807 Gumbel, largest extreme value (location, scale)
//   808 Laplace (location, scale)   809 lognormal (mu, sigma of the log)
//   810 logistic (location, scale)  811 normal (mu, sigma)
//   812 Pareto (scale = lower end of the support, shape)
//   814 Student t (df)           815 triangular (low, high, mode)
//   816 uniform (low, high)      817 Weibull (scale, shape)
//   701 binomial (trials n, p)   704 negative binomial (successes r, p):
//                                    failures before the r-th success
//   705 geometric (p): failures before the first success
//   706 Poisson (mean lambda)    707 logarithmic (p), support 1, 2, ...
//   708 hypergeometric (population N, defectives D, sample size K):
//                                    defectives in the sample
//   818 Wilcoxon signed-rank statistic (sample size n)
//   819 beta-binomial (n, alpha, beta)
//   820 symmetric alpha-stable (alpha), characteristic function exp(-|t|^alpha)
//
// Discrete distributions: the probability of a point that is not an integer
// (within 1e-9 relative) is 0, the cumulative value at x is that at floor(x),
// and the inverse of p is the smallest integer k of the support with
// CDF(k) >= p. Continuous distributions have density 0 and cumulative 0 or 1
// outside their support.
#include "korva_distributions.h"

// The quadrature asserts that no abscissa rounds onto an end of its interval;
// the stable integrands below are finite at both ends, so such a point is
// harmless and the assertion is switched off for this file.
#define BOOST_DISABLE_ASSERTS

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/cauchy.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/extreme_value.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/geometric.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/laplace.hpp>
#include <boost/math/distributions/logistic.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/pareto.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <boost/math/quadrature/tanh_sinh.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "korva.h"

namespace korva {
namespace {

namespace bm = boost::math;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// Thrown inside the evaluation to leave it with an error code.
struct Refusal {
    int code;
};

// What one parameter slot accepts on its own.
enum class Rule {
    Unused,          // the distribution does not read the slot
    Any,             // any finite real
    Positive,        // > 0
    NonNegative,     // >= 0
    Probability,     // 0 <= p <= 1
    OpenProbability, // 0 < p < 1
    UpperProbability,// 0 < p <= 1
    Count,           // an integer >= 0
    PositiveCount,   // an integer >= 1
    StableAlpha,     // 0 < alpha <= 2
    WilcoxonSize,    // an integer 1 .. kMaxWilcoxonSize
};

constexpr double kMaxCount = 1e9;         // largest integer parameter (trials, population)
constexpr int kMaxWilcoxonSize = 300;     // its distribution is tabulated exactly
constexpr int kMaxBetaBinomialTrials = 100000;

struct DistributionInfo {
    int type;
    int count;
    Rule rules[DIST_PARAMETER_COUNT];
};

constexpr DistributionInfo kDistributions[] = {
    {DIST_BINOMIAL, 2, {Rule::Count, Rule::Probability, Rule::Unused}},
    {DIST_NEGBINOMIAL, 2, {Rule::Positive, Rule::OpenProbability, Rule::Unused}},
    {DIST_GEOMETRIC, 1, {Rule::UpperProbability, Rule::Unused, Rule::Unused}},
    {DIST_POISSON, 1, {Rule::Positive, Rule::Unused, Rule::Unused}},
    {DIST_LOGARITHMIC, 1, {Rule::OpenProbability, Rule::Unused, Rule::Unused}},
    {DIST_HYPERGEOMETRIC, 3, {Rule::PositiveCount, Rule::Count, Rule::PositiveCount}},
    {DIST_BETA, 2, {Rule::Positive, Rule::Positive, Rule::Unused}},
    {DIST_CAUCHY, 2, {Rule::Any, Rule::Positive, Rule::Unused}},
    {DIST_CHI_SQUARE, 1, {Rule::Positive, Rule::Unused, Rule::Unused}},
    {DIST_EXPONENTIAL, 1, {Rule::Positive, Rule::Unused, Rule::Unused}},
    {DIST_F, 2, {Rule::Positive, Rule::Positive, Rule::Unused}},
    {DIST_GAMMA, 2, {Rule::Positive, Rule::Positive, Rule::Unused}},
    {DIST_GUMBEL, 2, {Rule::Any, Rule::Positive, Rule::Unused}},
    {DIST_LAPLACE, 2, {Rule::Any, Rule::Positive, Rule::Unused}},
    {DIST_LOGNORMAL, 2, {Rule::Any, Rule::Positive, Rule::Unused}},
    {DIST_LOGISTIC, 2, {Rule::Any, Rule::Positive, Rule::Unused}},
    {DIST_NORMAL, 2, {Rule::Any, Rule::Positive, Rule::Unused}},
    {DIST_PARETO, 2, {Rule::Positive, Rule::Positive, Rule::Unused}},
    {DIST_STUDENT_T, 1, {Rule::Positive, Rule::Unused, Rule::Unused}},
    {DIST_TRIANGULAR, 3, {Rule::Any, Rule::Any, Rule::Any}},
    {DIST_UNIFORM, 2, {Rule::Any, Rule::Any, Rule::Unused}},
    {DIST_WEIBULL, 2, {Rule::Positive, Rule::Positive, Rule::Unused}},
    {DIST_WILCOXON, 1, {Rule::WilcoxonSize, Rule::Unused, Rule::Unused}},
    {DIST_BETA_BINOMIAL, 3, {Rule::Count, Rule::NonNegative, Rule::NonNegative}},
    {DIST_SYMMETRIC_STABLE, 1, {Rule::StableAlpha, Rule::Unused, Rule::Unused}},
};

const DistributionInfo* find_distribution(int type) {
    for (const DistributionInfo& info : kDistributions) {
        if (info.type == type) return &info;
    }
    return nullptr;
}

bool is_integer(double v) { return std::floor(v) == v; }

bool rule_holds(Rule rule, double v) {
    if (rule == Rule::Unused) return true;
    if (!std::isfinite(v)) return false;
    switch (rule) {
        case Rule::Unused:
        case Rule::Any: return true;
        case Rule::Positive: return v > 0;
        case Rule::NonNegative: return v >= 0;
        case Rule::Probability: return v >= 0 && v <= 1;
        case Rule::OpenProbability: return v > 0 && v < 1;
        case Rule::UpperProbability: return v > 0 && v <= 1;
        case Rule::Count: return is_integer(v) && v >= 0 && v <= kMaxCount;
        case Rule::PositiveCount: return is_integer(v) && v >= 1 && v <= kMaxCount;
        case Rule::StableAlpha: return v > 0 && v <= 2;
        case Rule::WilcoxonSize: return is_integer(v) && v >= 1 && v <= kMaxWilcoxonSize;
    }
    return false;
}

// The parameters taken together.
bool parameters_agree(int type, const double* p) {
    switch (type) {
        case DIST_HYPERGEOMETRIC: return p[1] <= p[0] && p[2] <= p[0];
        case DIST_TRIANGULAR: return p[0] < p[1] && p[0] <= p[2] && p[2] <= p[1];
        case DIST_UNIFORM: return p[0] < p[1];
        case DIST_BETA_BINOMIAL:
            return (p[1] > 0 || p[2] > 0) && p[0] <= kMaxBetaBinomialTrials;
        default: return true;
    }
}

// ---- Helpers for discrete distributions -------------------------------------

// The integer that x stands for: true when x is one (within 1e-9 relative),
// with k that integer; false with k = floor(x) otherwise.
bool as_integer(double x, double& k) {
    double r = std::nearbyint(x);
    if (std::fabs(x - r) <= 1e-9 * std::max(1.0, std::fabs(x))) {
        k = r;
        return true;
    }
    k = std::floor(x);
    return false;
}

// Smallest integer k in [lo, hi] with cdf(k) >= p, searched from a guess.
template <class Cdf>
double discrete_inverse(const Cdf& cdf, double p, double lo, double hi, double guess) {
    if (p <= 0) return lo;
    if (p >= 1) {
        if (std::isfinite(hi)) return hi;
        throw Refusal{KSERR_INVALID_ARGUMENT};  // the quantile is infinite
    }
    double k = std::isfinite(guess) ? std::nearbyint(guess) : lo;
    k = std::clamp(k, lo, std::isfinite(hi) ? hi : std::max(lo, k));
    for (int step = 0; step < 100000000; ++step) {
        if (k > lo && cdf(k - 1) >= p) {
            k -= 1;
        } else if (k < hi && cdf(k) < p) {
            k += 1;
        } else {
            return k;
        }
    }
    throw Refusal{KSERR_NUMERIC_ERROR};
}

// A Boost discrete distribution with support [lo, hi].
template <class Dist>
double boost_discrete(const Dist& d, int kind, double x, double lo, double hi) {
    double k;
    switch (kind) {
        case KS_PDF:
            if (!as_integer(x, k) || k < lo || k > hi) return 0.0;
            return bm::pdf(d, k);
        case KS_CDF:
            as_integer(x, k);
            if (k < lo) return 0.0;
            if (k >= hi) return 1.0;
            return bm::cdf(d, k);
        default: {
            double guess = lo;
            if (x > 0 && x < 1) {
                try {
                    guess = bm::quantile(d, x);
                } catch (const std::exception&) {
                    guess = lo;
                }
            }
            return discrete_inverse([&](double j) { return bm::cdf(d, j); }, x, lo, hi, guess);
        }
    }
}

// A Boost continuous distribution with support [lo, hi].
template <class Dist>
double boost_continuous(const Dist& d, int kind, double x, double lo, double hi) {
    switch (kind) {
        case KS_PDF:
            if (x < lo || x > hi) return 0.0;
            return bm::pdf(d, x);
        case KS_CDF:
            if (x <= lo) return 0.0;
            if (x >= hi) return 1.0;
            return bm::cdf(d, x);
        default:
            return bm::quantile(d, x);
    }
}

// A number as mantissa and binary exponent, so that long products neither
// overflow nor underflow.
struct ScaledNumber {
    double mantissa = 1.0;
    long exponent = 0;
    void multiply(double f) {
        int e = 0;
        mantissa = std::frexp(mantissa * f, &e);
        exponent += e;
    }
    double value() const {
        if (mantissa == 0.0) return 0.0;
        if (exponent < -2000) return 0.0;
        if (exponent > 2000) return kInf;
        return std::ldexp(mantissa, static_cast<int>(exponent));
    }
};

// ---- Logarithmic distribution: P(k) = -p^k / (k ln(1 - p)), k >= 1 -----------

double logarithmic(double p, int kind, double x) {
    const double norm = -std::log1p(-p);
    double k;
    switch (kind) {
        case KS_PDF:
            if (!as_integer(x, k) || k < 1) return 0.0;
            return std::exp(k * std::log(p) - std::log(k)) / norm;
        case KS_CDF: {
            as_integer(x, k);
            if (k < 1) return 0.0;
            // Sum the terms p^j / j; once they no longer count the rest is negligible.
            double power = 1.0, head = 0.0, compensation = 0.0;
            const double limit = std::min(k, 1e8);
            for (double j = 1; j <= limit; j += 1) {
                power *= p;
                double term = power / j;
                if (term < 1e-18 * head) break;
                double y = term - compensation;
                double t = head + y;
                compensation = (t - head) - y;
                head = t;
            }
            return std::min(1.0, head / norm);
        }
        default: {
            if (x <= 0) return 1.0;
            if (x >= 1) throw Refusal{KSERR_INVALID_ARGUMENT};
            double power = 1.0, head = 0.0, compensation = 0.0;
            for (double j = 1; j <= 1e8; j += 1) {
                power *= p;
                double y = power / j - compensation;
                double t = head + y;
                compensation = (t - head) - y;
                head = t;
                if (head / norm >= x) return j;
            }
            throw Refusal{KSERR_NUMERIC_ERROR};
        }
    }
}

// ---- Beta-binomial distribution ----------------------------------------------

// P(0) = prod_{l<n} (b + l) / (a + b + l); P(j+1) / P(j) = (n - j)(j + a) / ((j + 1)(n - j - 1 + b)).
struct BetaBinomial {
    int n;
    double a, b;

    // Probabilities of 0 .. last.
    std::vector<double> head(int last) const {
        std::vector<double> out;
        if (a == 0 || n == 0) {  // all mass at 0
            out.assign(last + 1, 0.0);
            out[0] = 1.0;
            return out;
        }
        if (b == 0) {  // all mass at n
            out.assign(last + 1, 0.0);
            if (last >= n) out[n] = 1.0;
            return out;
        }
        ScaledNumber term;
        for (int l = 0; l < n; ++l) term.multiply((b + l) / (a + b + l));
        out.reserve(last + 1);
        for (int j = 0; j <= last; ++j) {
            out.push_back(term.value());
            if (j < n) term.multiply((n - j) * (j + a) / ((j + 1.0) * (n - j - 1 + b)));
        }
        return out;
    }
};

double beta_binomial(const double* prm, int kind, double x) {
    BetaBinomial d{static_cast<int>(prm[0]), prm[1], prm[2]};
    double k;
    switch (kind) {
        case KS_PDF:
            if (!as_integer(x, k) || k < 0 || k > d.n) return 0.0;
            return d.head(static_cast<int>(k)).back();
        case KS_CDF: {
            as_integer(x, k);
            if (k < 0) return 0.0;
            if (k >= d.n) return 1.0;
            double sum = 0.0;
            for (double v : d.head(static_cast<int>(k))) sum += v;
            return std::min(sum, 1.0);
        }
        default: {
            if (x <= 0) return 0.0;
            if (x >= 1) return d.n;
            double sum = 0.0;
            std::vector<double> all = d.head(d.n);
            for (int j = 0; j < d.n; ++j) {
                sum += all[j];
                if (sum >= x) return j;
            }
            return d.n;
        }
    }
}

// ---- Wilcoxon signed-rank statistic: sum of the ranks 1..n of the positive
// signs, each sign positive with probability 1/2 ------------------------------

double wilcoxon(int n, int kind, double x) {
    const int top = n * (n + 1) / 2;
    // Numbers of sign patterns with each rank sum, built rank by rank.
    std::vector<double> ways(top + 1, 0.0);
    ways[0] = 1.0;
    for (int r = 1; r <= n; ++r) {
        for (int w = r * (r + 1) / 2; w >= r; --w) ways[w] += ways[w - r];
    }
    for (double& w : ways) w = std::ldexp(w, -n);
    double k;
    switch (kind) {
        case KS_PDF:
            if (!as_integer(x, k) || k < 0 || k > top) return 0.0;
            return ways[static_cast<int>(k)];
        case KS_CDF: {
            as_integer(x, k);
            if (k < 0) return 0.0;
            if (k >= top) return 1.0;
            double sum = 0.0;
            for (int j = 0; j <= static_cast<int>(k); ++j) sum += ways[j];
            return std::min(sum, 1.0);
        }
        default: {
            if (x <= 0) return 0.0;
            double sum = 0.0;
            for (int j = 0; j < top; ++j) {
                sum += ways[j];
                if (sum >= x) return j;
            }
            return top;
        }
    }
}

// ---- Symmetric alpha-stable distribution --------------------------------------
//
// For alpha other than 1 and 2 the density and the distribution function come
// from the integral representation over theta in (0, pi/2), for x > 0:
//   g(theta) = x^(alpha/(alpha-1)) V(theta),
//   V(theta) = (cos theta / sin(alpha theta))^(alpha/(alpha-1)) cos((alpha-1) theta) / cos theta,
//   f(x) = alpha / (pi |alpha-1| x) * int g e^-g,
//   1 - F(x) = (1/pi) int e^-g          (alpha > 1),
//   F(x) - 1/2 = (1/pi) int e^-g        (alpha < 1),
// and by symmetry for x < 0. g is monotone in theta; the integrals are split
// where g = 1, at the peak of g e^-g. alpha = 1 is the Cauchy distribution and
// alpha = 2 the normal distribution with variance 2.

class SymmetricStable {
public:
    explicit SymmetricStable(double alpha) : alpha_(alpha), power_(alpha / (alpha - 1.0)) {}

    double pdf(double x) const {
        x = std::fabs(x);
        if (alpha_ == 2.0) return std::exp(-x * x / 4.0) / (2.0 * std::sqrt(kPi));
        if (alpha_ == 1.0) return 1.0 / (kPi * (1.0 + x * x));
        if (x == 0.0) return bm::tgamma(1.0 + 1.0 / alpha_) / kPi;
        const double logx = std::log(x);
        auto f = [](double lg) { return lg > 700 ? 0.0 : std::exp(lg - std::exp(lg)); };
        double integral = split_integral(logx, f);
        return alpha_ / (kPi * std::fabs(alpha_ - 1.0) * x) * integral;
    }

    // P(X > y) for y >= 0.
    double upper_tail(double y) const {
        if (y == 0.0) return 0.5;
        if (alpha_ == 2.0) return 0.5 * bm::erfc(y / 2.0);
        if (alpha_ == 1.0) return std::atan2(1.0, y) / kPi;
        const double logy = std::log(y);
        if (alpha_ > 1.0) {
            auto f = [](double lg) { return lg > 700 ? 0.0 : std::exp(-std::exp(lg)); };
            return split_integral(logy, f) / kPi;
        }
        // alpha < 1: 1 - F(y) = 1/2 - (1/pi) int e^-g = (1/pi) int (1 - e^-g).
        auto f = [](double lg) { return lg > 700 ? 1.0 : -std::expm1(-std::exp(lg)); };
        return split_integral(logy, f) / kPi;
    }

    double cdf(double x) const {
        if (x >= 0) {
            double tail = upper_tail(x);
            return 1.0 - tail;
        }
        return upper_tail(-x);
    }

    double quantile(double p) const {
        if (p == 0.5) return 0.0;
        if (p <= 0.0 || p >= 1.0) throw Refusal{KSERR_INVALID_ARGUMENT};
        const double q = std::min(p, 1.0 - p);
        double y;
        if (alpha_ == 2.0) {
            y = 2.0 * bm::erfc_inv(2.0 * q);
        } else if (alpha_ == 1.0) {
            y = std::tan(kPi * (0.5 - q));
        } else {
            const double log_q = std::log(q);
            auto f = [&](double v) { return v == 0.0 ? std::log(0.5) - log_q : std::log(upper_tail(v)) - log_q; };
            double lo = 0.0, hi = 1.0;
            while (f(hi) > 0) {
                lo = hi;
                hi *= 4.0;
                if (hi > 1e300) throw Refusal{KSERR_NUMERIC_ERROR};
            }
            std::uintmax_t iterations = 200;
            auto bracket = bm::tools::toms748_solve(f, lo, hi, bm::tools::eps_tolerance<double>(52), iterations);
            y = 0.5 * (bracket.first + bracket.second);
        }
        return p < 0.5 ? -y : y;
    }

private:
    // log g(theta) for the point exp(logx); u = pi/2 - theta is passed as well
    // so that cos(theta) keeps its precision next to pi/2.
    double log_g(double logx, double t, double u) const {
        const double c = u < t ? std::sin(u) : std::cos(t);
        if (c <= 0.0) return alpha_ > 1.0 ? -kInf : kInf;
        const double s = std::sin(alpha_ * t);
        if (s <= 0.0) return alpha_ > 1.0 ? kInf : -kInf;
        return power_ * (logx - std::log(s)) + (power_ - 1.0) * std::log(c) + std::log(std::cos((alpha_ - 1.0) * t));
    }

    // Integral over theta in (0, pi/2) of f(log g). The range is covered in
    // theta up to pi/4 and in u = pi/2 - theta beyond, and split once more
    // where g = 1 (found by bisection on the logarithm of theta or u, so that
    // a peak next to either end is located to full precision).
    template <class F>
    double split_integral(double logx, const F& f) const {
        const double quarter = kPi / 4.0;
        auto in_t = [&](double t) { return f(log_g(logx, t, kPi / 2.0 - t)); };
        auto in_u = [&](double u) { return f(log_g(logx, kPi / 2.0 - u, u)); };
        // g increases with theta when alpha < 1 and decreases when alpha > 1,
        // so log g < 0 on the side of theta = 0 exactly when alpha < 1.
        const bool low_side_below = alpha_ < 1.0;
        const double at_quarter = log_g(logx, quarter, quarter);
        const bool peak_in_t = (at_quarter >= 0) == low_side_below;
        auto locate = [&](auto&& log_g_at) {
            // The crossing of log g through 0 for a coordinate in (0, pi/4].
            double lo = std::log(1e-300), hi = std::log(quarter);
            for (int i = 0; i < 80; ++i) {
                double mid = 0.5 * (lo + hi);
                (log_g_at(std::exp(mid)) < 0) ? lo = mid : hi = mid;
            }
            return std::exp(0.5 * (lo + hi));
        };
        double total = 0.0;
        if (peak_in_t) {
            const double split = locate([&](double t) {
                double lg = log_g(logx, t, kPi / 2.0 - t);
                return low_side_below ? lg : -lg;
            });
            total += piece(in_t, 0.0, split) + piece(in_t, split, quarter) + piece(in_u, 0.0, quarter);
        } else {
            const double split = locate([&](double u) {
                double lg = log_g(logx, kPi / 2.0 - u, u);
                return low_side_below ? -lg : lg;
            });
            total += piece(in_t, 0.0, quarter) + piece(in_u, split, quarter) + piece(in_u, 0.0, split);
        }
        return total;
    }

    template <class F>
    static double piece(const F& f, double a, double b) {
        if (!(b > a)) return 0.0;
        // A sliver too thin for the quadrature's abscissas: the midpoint rule.
        if (b - a <= 1e-12 * b) return (b - a) * f(0.5 * (a + b));
        thread_local bm::quadrature::tanh_sinh<double> integrator;
        return integrator.integrate(f, a, b, 1e-15);
    }

    double alpha_;
    double power_;
};

double symmetric_stable(double alpha, int kind, double x) {
    SymmetricStable d(alpha);
    switch (kind) {
        case KS_PDF: return d.pdf(x);
        case KS_CDF: return d.cdf(x);
        default: return d.quantile(x);
    }
}

// ---- Dispatch -------------------------------------------------------------------

double evaluate(int type, const double* p, int kind, double x) {
    switch (type) {
        case DIST_BETA: return boost_continuous(bm::beta_distribution<double>(p[0], p[1]), kind, x, 0.0, 1.0);
        case DIST_CAUCHY: return boost_continuous(bm::cauchy_distribution<double>(p[0], p[1]), kind, x, -kInf, kInf);
        case DIST_CHI_SQUARE: return boost_continuous(bm::chi_squared_distribution<double>(p[0]), kind, x, 0.0, kInf);
        case DIST_EXPONENTIAL: return boost_continuous(bm::exponential_distribution<double>(p[0]), kind, x, 0.0, kInf);
        case DIST_F: return boost_continuous(bm::fisher_f_distribution<double>(p[0], p[1]), kind, x, 0.0, kInf);
        case DIST_GAMMA: return boost_continuous(bm::gamma_distribution<double>(p[1], p[0]), kind, x, 0.0, kInf);
        case DIST_GUMBEL: return boost_continuous(bm::extreme_value_distribution<double>(p[0], p[1]), kind, x, -kInf, kInf);
        case DIST_LAPLACE: return boost_continuous(bm::laplace_distribution<double>(p[0], p[1]), kind, x, -kInf, kInf);
        case DIST_LOGNORMAL: return boost_continuous(bm::lognormal_distribution<double>(p[0], p[1]), kind, x, 0.0, kInf);
        case DIST_LOGISTIC: return boost_continuous(bm::logistic_distribution<double>(p[0], p[1]), kind, x, -kInf, kInf);
        case DIST_NORMAL: return boost_continuous(bm::normal_distribution<double>(p[0], p[1]), kind, x, -kInf, kInf);
        case DIST_PARETO: return boost_continuous(bm::pareto_distribution<double>(p[0], p[1]), kind, x, p[0], kInf);
        case DIST_STUDENT_T: return boost_continuous(bm::students_t_distribution<double>(p[0]), kind, x, -kInf, kInf);
        case DIST_TRIANGULAR:
            return boost_continuous(bm::triangular_distribution<double>(p[0], p[2], p[1]), kind, x, p[0], p[1]);
        case DIST_UNIFORM: return boost_continuous(bm::uniform_distribution<double>(p[0], p[1]), kind, x, p[0], p[1]);
        case DIST_WEIBULL: return boost_continuous(bm::weibull_distribution<double>(p[1], p[0]), kind, x, 0.0, kInf);
        case DIST_BINOMIAL: return boost_discrete(bm::binomial_distribution<double>(p[0], p[1]), kind, x, 0.0, p[0]);
        case DIST_NEGBINOMIAL:
            return boost_discrete(bm::negative_binomial_distribution<double>(p[0], p[1]), kind, x, 0.0, kInf);
        case DIST_GEOMETRIC:
            if (p[0] == 1.0) {  // success at once: all mass at 0
                double k;
                if (kind == KS_PDF) return as_integer(x, k) && k == 0 ? 1.0 : 0.0;
                if (kind == KS_CDF) return x >= 0 ? 1.0 : 0.0;
                return 0.0;
            }
            return boost_discrete(bm::geometric_distribution<double>(p[0]), kind, x, 0.0, kInf);
        case DIST_POISSON: return boost_discrete(bm::poisson_distribution<double>(p[0]), kind, x, 0.0, kInf);
        case DIST_HYPERGEOMETRIC: {
            const auto population = static_cast<unsigned>(p[0]);
            const auto defectives = static_cast<unsigned>(p[1]);
            const auto sample = static_cast<unsigned>(p[2]);
            bm::hypergeometric_distribution<double> d(defectives, sample, population);
            const double lo = std::max(0.0, p[2] + p[1] - p[0]);
            const double hi = std::min(p[1], p[2]);
            double k;
            switch (kind) {
                case KS_PDF:
                    if (!as_integer(x, k) || k < lo || k > hi) return 0.0;
                    return bm::pdf(d, static_cast<unsigned>(k));
                case KS_CDF:
                    as_integer(x, k);
                    if (k < lo) return 0.0;
                    if (k >= hi) return 1.0;
                    return bm::cdf(d, static_cast<unsigned>(k));
                default:
                    return discrete_inverse([&](double j) { return bm::cdf(d, static_cast<unsigned>(j)); }, x,
                                            lo, hi, lo);
            }
        }
        case DIST_LOGARITHMIC: return logarithmic(p[0], kind, x);
        case DIST_WILCOXON: return wilcoxon(static_cast<int>(p[0]), kind, x);
        case DIST_BETA_BINOMIAL: return beta_binomial(p, kind, x);
        case DIST_SYMMETRIC_STABLE: return symmetric_stable(p[0], kind, x);
        default: throw Refusal{KSERR_NOT_AVAILABLE};
    }
}

}  // namespace

int distribution_type_status(int type) {
    if (find_distribution(type) != nullptr) return KSERR_NONE;
    if (type == DIST_STABLE_PARETIAN) return KSERR_NOT_AVAILABLE;
    return KSERR_INVALID_ARGUMENT;
}

int distribution_parameter_count(int type) {
    const DistributionInfo* info = find_distribution(type);
    return info == nullptr ? 0 : info->count;
}

int distribution_check_parameter(int type, int index, double value) {
    const DistributionInfo* info = find_distribution(type);
    if (info == nullptr || index < 0 || index >= DIST_PARAMETER_COUNT) return KSERR_INVALID_ARGUMENT;
    return rule_holds(info->rules[index], value) ? KSERR_NONE : KSERR_INVALID_PARAMETER;
}

double distribution_settled_parameter(int type, int index, double value) {
    const DistributionInfo* info = find_distribution(type);
    if (info == nullptr || index < 0 || index >= DIST_PARAMETER_COUNT) return value;
    const Rule rule = info->rules[index];
    if (rule != Rule::Count && rule != Rule::PositiveCount && rule != Rule::WilcoxonSize) return value;
    const double whole = std::nearbyint(value);
    return std::fabs(value - whole) <= 1e-6 ? whole : value;
}

int distribution_evaluate(int type, const double* parameters, int kind, double x, double& result) {
    const DistributionInfo* info = find_distribution(type);
    if (info == nullptr || parameters == nullptr) return KSERR_INVALID_ARGUMENT;
    if (kind != KS_PDF && kind != KS_CDF && kind != KS_CDFINV) return KSERR_INVALID_ARGUMENT;
    if (!std::isfinite(x) || (kind == KS_CDFINV && (x < 0.0 || x > 1.0))) return KSERR_INVALID_ARGUMENT;
    for (int i = 0; i < DIST_PARAMETER_COUNT; ++i) {
        if (!rule_holds(info->rules[i], parameters[i])) return KSERR_INVALID_PARAMETER;
    }
    if (!parameters_agree(type, parameters)) return KSERR_INVALID_PARAMETER;
    try {
        double value = evaluate(type, parameters, kind, x);
        if (!std::isfinite(value)) return KSERR_INVALID_ARGUMENT;
        result = value;
        return KSERR_NONE;
    } catch (const Refusal& refusal) {
        return refusal.code;
    } catch (const std::domain_error&) {
        return KSERR_INVALID_ARGUMENT;
    } catch (const std::overflow_error&) {
        return KSERR_INVALID_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    } catch (...) {
        return KSERR_NUMERIC_ERROR;
    }
}

}  // namespace korva
