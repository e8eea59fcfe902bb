// The sampler (KSsamp*) over the 24 distributions of the distribution
// @functions, and KScomputeFunction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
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

#include "platform/korva/korva.h"

namespace {

namespace bm = boost::math;
using Params = std::array<double, 3>;

// A relative tolerance: expect_close divides the difference by the size of the expected value, so
// tiny tail probabilities are held to as many digits as large ones.
constexpr double kTolerance = 1e-12;

// Evaluates as the executor does: create, set slots 0, 1, 2 (stopping at the
// first refusal), evaluate, delete.
int evaluate(int type, const Params& p, int kind, double x, double& value) {
    // Starting from -1 makes a create call that never writes its error code show up as a failure.
    int error = -1;
    pKSsamp sampler = KSsampCreate(nullptr, type, &error);
    if (sampler == nullptr || error != KSERR_NONE) return error;
    int code = KSERR_NONE;
    // A refused slot ends the loop and skips the evaluation, so the caller gets the code of the
    // first step that failed, and value keeps what it held.
    for (int i = 0; i < 3 && code == KSERR_NONE; ++i) code = KSsampSetDistrParam(sampler, i, p[i]);
    if (code == KSERR_NONE) code = KSsampEvalDistr(sampler, kind, x, &value);
    // Reached after a refusal as well, so the sampler is released on both paths. Delete must also
    // null the caller's handle. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(KSsampDelete(&sampler), KSERR_NONE);
    EXPECT_EQ(sampler, nullptr);
    return code;
}

// For parameters that must be accepted. If evaluate fails, the result stays NaN, and a later
// comparison with it fails too, since NaN compares false with everything.
double value_of(int type, const Params& p, int kind, double x) {
    double value = std::nan("");
    int code = evaluate(type, p, kind, x, value);
    EXPECT_EQ(code, KSERR_NONE) << "type " << type << " kind " << kind << " x " << x;
    return value;
}

// The floor of 1e-300 avoids dividing by zero when the expected value is 0; the result may then
// differ from 0 by no more than about 1e-312. The type and x serve only the message.
void expect_close(double got, double want, const char* what, int type, double x) {
    const double scale = std::max(std::fabs(want), 1e-300);
    EXPECT_LE(std::fabs(got - want) / scale, kTolerance)
        << what << " of type " << type << " at " << x << ": got " << got << " want " << want;
}

// Checks density and cumulative value at each point and the inverse at each probability. The
// caller must see to it that p, in the sampler's slot order, and d, in Boost's constructor order,
// describe the same distribution.
template <class Dist>
void check_continuous(int type, const Params& p, const Dist& d, std::vector<double> points,
                      std::vector<double> probabilities) {
    for (double x : points) {
        expect_close(value_of(type, p, KS_PDF, x), bm::pdf(d, x), "pdf", type, x);
        expect_close(value_of(type, p, KS_CDF, x), bm::cdf(d, x), "cdf", type, x);
    }
    for (double q : probabilities) {
        expect_close(value_of(type, p, KS_CDFINV, q), bm::quantile(d, q), "inverse", type, q);
    }
}

// The inverse of a discrete distribution: the smallest k with CDF(k) >= q.
template <class Dist>
void check_discrete(int type, const Params& p, const Dist& d, std::vector<double> points,
                    std::vector<double> probabilities, double first = 0.0) {
    // The points are whole numbers, so both sides evaluate on the support itself; values between
    // integers have a test of their own below.
    for (double k : points) {
        expect_close(value_of(type, p, KS_PDF, k), bm::pdf(d, k), "pdf", type, k);
        expect_close(value_of(type, p, KS_CDF, k), bm::cdf(d, k), "cdf", type, k);
    }
    for (double q : probabilities) {
        // Steps up from the lowest value of the support instead of calling Boost's quantile, whose
        // default policy rounds discrete results outwards. For the geometric with p = 0.25 and q =
        // 0.5 the cumulative values are 0.25, 0.4375 and 0.578, so k is 2. The search ends only
        // for probabilities that the cumulative function reaches, so q must stay below 1.
        double k = first;
        while (bm::cdf(d, k) < q) k += 1;
        // The inverse has to be the whole number itself, hence exact equality and not a tolerance.
        EXPECT_EQ(value_of(type, p, KS_CDFINV, q), k) << "inverse of type " << type << " at " << q;
    }
}

TEST(MathDistributions, ContinuousAgreeWithBoost) {
    // The same probabilities serve each distribution; the two outermost, 1e-6 and 0.999999, reach
    // far into the tails, where an inverse loses accuracy most easily. They stay clear of 0 and 1,
    // where a quantile may be infinite.
    const std::vector<double> q = {1e-6, 0.025, 0.3, 0.5, 0.8, 0.975, 0.999999};
    check_continuous(801, {2.5, 4.0, 0}, bm::beta_distribution<double>(2.5, 4.0), {0.01, 0.2, 0.5, 0.93}, q);
    check_continuous(802, {1.5, 0.7, 0}, bm::cauchy_distribution<double>(1.5, 0.7), {-40, 0.3, 1.5, 9}, q);
    check_continuous(803, {5.5, 0, 0}, bm::chi_squared_distribution<double>(5.5), {0.2, 3, 11, 40}, q);
    check_continuous(804, {0.4, 0, 0}, bm::exponential_distribution<double>(0.4), {0.01, 1, 7.5, 60}, q);
    check_continuous(805, {4, 9, 0}, bm::fisher_f_distribution<double>(4, 9), {0.05, 0.9, 3.2, 25}, q);
    // Gamma and Weibull take (scale, shape); Boost's constructors (shape, scale).
    check_continuous(806, {2.0, 3.5, 0}, bm::gamma_distribution<double>(3.5, 2.0), {0.1, 4, 7, 30}, q);
    check_continuous(807, {1.0, 2.0, 0}, bm::extreme_value_distribution<double>(1.0, 2.0), {-4, 0, 2.5, 15}, q);
    check_continuous(808, {-1.0, 0.5, 0}, bm::laplace_distribution<double>(-1.0, 0.5), {-6, -1.2, -0.5, 3}, q);
    check_continuous(809, {0.3, 0.8, 0}, bm::lognormal_distribution<double>(0.3, 0.8), {0.05, 1, 2.5, 30}, q);
    check_continuous(810, {2.0, 1.5, 0}, bm::logistic_distribution<double>(2.0, 1.5), {-10, 1, 2, 12}, q);
    check_continuous(811, {10.0, 3.0, 0}, bm::normal_distribution<double>(10.0, 3.0), {-5, 8, 10, 19}, q);
    // The point 2.0 is the lower end of the support, where the cumulative value is 0 and the
    // density is already 3 / 2 = 1.5.
    check_continuous(812, {2.0, 3.0, 0}, bm::pareto_distribution<double>(2.0, 3.0), {2.0, 2.5, 5, 80}, q);
    check_continuous(814, {3.5, 0, 0}, bm::students_t_distribution<double>(3.5), {-12, -0.4, 1, 6}, q);
    // Triangular takes (low, high, mode); Boost's constructor (low, mode, high).
    check_continuous(815, {1.0, 7.0, 2.5}, bm::triangular_distribution<double>(1.0, 2.5, 7.0),
                     {1.2, 2.5, 4, 6.9}, q);
    check_continuous(816, {-2.0, 3.0, 0}, bm::uniform_distribution<double>(-2.0, 3.0), {-1.9, 0, 2.99}, q);
    check_continuous(817, {3.0, 1.7, 0}, bm::weibull_distribution<double>(1.7, 3.0), {0.1, 2, 3, 9}, q);
}

TEST(MathDistributions, DiscreteAgreeWithBoost) {
    const std::vector<double> q = {0.0001, 0.1, 0.5, 0.77, 0.99};
    check_discrete(701, {20, 0.3, 0}, bm::binomial_distribution<double>(20, 0.3), {0, 3, 6, 14, 20}, q);
    // The first parameter, the number of successes, need not be whole here, unlike the number of
    // trials of the binomial, for which 4.5 is refused further down.
    check_discrete(704, {3.5, 0.4, 0}, bm::negative_binomial_distribution<double>(3.5, 0.4), {0, 2, 5, 20}, q);
    check_discrete(705, {0.25, 0, 0}, bm::geometric_distribution<double>(0.25), {0, 1, 4, 30}, q);
    check_discrete(706, {4.5, 0, 0}, bm::poisson_distribution<double>(4.5), {0, 2, 4, 11}, q);
    // Hypergeometric takes (population, defectives, sample); Boost's
    // constructor (defectives, sample, population).
    const bm::hypergeometric_distribution<double> h(12, 15, 40);
    // With 40 items, 12 defectives and a sample of 15, the sample can hold from 0 to 12
    // defectives, so these k lie inside the support.
    for (unsigned k : {0u, 3u, 5u, 9u}) {
        expect_close(value_of(708, {40, 12, 15}, KS_PDF, k), bm::pdf(h, k), "pdf", 708, k);
        expect_close(value_of(708, {40, 12, 15}, KS_CDF, k), bm::cdf(h, k), "cdf", 708, k);
    }
    for (double p : q) {
        // The same search as in check_discrete. It stops at 12 at the latest, where the cumulative
        // value is 1.
        unsigned k = 0;
        while (bm::cdf(h, k) < p) ++k;
        EXPECT_EQ(value_of(708, {40, 12, 15}, KS_CDFINV, p), k) << p;
    }
}

// Closed forms written out, so that a parameter taken in the wrong slot shows
// even where the library and the comparison above share Boost.
TEST(MathDistributions, ParameterOrderAgainstClosedForms) {
    // The parameter is a rate: 0.5 * 3 = 1.5 in the exponent. Read as a mean it would give 3 / 0.5
    // = 6.
    expect_close(value_of(804, {0.5, 0, 0}, KS_CDF, 3.0), 1 - std::exp(-1.5), "cdf", 804, 3);
    // With shape 1 the gamma is an exponential with mean 2, so the density at 3 is 0.5 *
    // exp(-1.5). With the slots exchanged it would be 3 * exp(-3).
    expect_close(value_of(806, {2.0, 1.0, 0}, KS_PDF, 3.0), 0.5 * std::exp(-1.5), "pdf", 806, 3);
    // Scale 2 and shape 3 give (1 / 2)^3 = 0.125 in the exponent; exchanged, they would give (1 /
    // 3)^2.
    expect_close(value_of(817, {2.0, 3.0, 0}, KS_CDF, 1.0), 1 - std::exp(-0.125), "cdf", 817, 1);
    // One minus (2 / 4)^3, with 2 as the lower end and 3 as the shape. Exchanged, it would be one
    // minus (3 / 4)^2.
    expect_close(value_of(812, {2.0, 3.0, 0}, KS_CDF, 4.0), 1 - 0.125, "cdf", 812, 4);
    // Location 1 and scale 2 put x = 3 one scale unit above the location, as they do for the
    // logistic and the Cauchy below.
    expect_close(value_of(807, {1.0, 2.0, 0}, KS_CDF, 3.0), std::exp(-std::exp(-1.0)), "cdf", 807, 3);
    expect_close(value_of(808, {1.0, 2.0, 0}, KS_CDF, -1.0), 0.5 * std::exp(-1.0), "cdf", 808, -1);
    expect_close(value_of(810, {1.0, 2.0, 0}, KS_CDF, 3.0), 1 / (1 + std::exp(-1.0)), "cdf", 810, 3);
    expect_close(value_of(802, {1.0, 2.0, 0}, KS_CDF, 3.0), 0.75, "cdf", 802, 3);
    // At the mode the cumulative value is (mode - low) / (high - low) = 1 / 4, and the density
    // peaks at 2 / (high - low) = 0.5.
    expect_close(value_of(815, {0.0, 4.0, 1.0}, KS_CDF, 1.0), 0.25, "cdf", 815, 1);
    expect_close(value_of(815, {0.0, 4.0, 1.0}, KS_PDF, 1.0), 0.5, "pdf", 815, 1);
    expect_close(value_of(816, {2.0, 6.0, 0}, KS_CDFINV, 0.25), 3.0, "inverse", 816, 0.25);
    expect_close(value_of(809, {0.0, 1.0, 0}, KS_CDFINV, 0.5), 1.0, "inverse", 809, 0.5);
    // One defective out of 4 and two good items out of 6, over all samples of 3 from 10: C(4,1) *
    // C(6,2) / C(10,3) = 4 * 15 / 120.
    expect_close(value_of(708, {10, 4, 3}, KS_PDF, 1.0), 4.0 * 15.0 / 120.0, "pdf", 708, 1);
    // The variable counts the failures before the first success, so 2 means two failures and then
    // a success.
    expect_close(value_of(705, {0.25, 0, 0}, KS_PDF, 2.0), 0.75 * 0.75 * 0.25, "pdf", 705, 2);
}

// The rows of the included table fill these fields by position, so the order of the fields must
// match the order of the values in the table.
struct ReferenceRow {
    int type;
    Params p;
    int kind;
    double x;
    double value;
};

// Logarithmic, beta-binomial, Wilcoxon signed-rank and symmetric stable:
// values computed independently (tools/gen_distribution_reference.py).
const ReferenceRow kReference[] = {
#include "distribution_reference.inc"
};

TEST(MathDistributions, OwnDistributionsAgreeWithIndependentTable) {
    // A fixed row count catches a table that was cut short or came out empty, with which the loop
    // would pass while checking less.
    EXPECT_EQ(sizeof kReference / sizeof kReference[0], 150u);
    for (const ReferenceRow& row : kReference) {
        double got = value_of(row.type, row.p, row.kind, row.x);
        // Type 820 is continuous, so its inverse is compared within the tolerance; the inverses of
        // the other types in the table are whole numbers and must match exactly.
        if (row.kind == KS_CDFINV && row.type != 820) {
            EXPECT_EQ(got, row.value) << "inverse of type " << row.type << " at " << row.x;
        } else {
            expect_close(got, row.value, row.kind == KS_PDF ? "pdf" : row.kind == KS_CDF ? "cdf" : "inverse",
                         row.type, row.x);
        }
    }
}

TEST(MathDistributions, StableLimitsAreCauchyAndNormal) {
    // With alpha 1 the stable distribution is the standard Cauchy: 1/2 + atan(1) / pi = 0.75 at 1,
    // and a density of 1 / pi at 0.
    expect_close(value_of(820, {1.0, 0, 0}, KS_CDF, 1.0), 0.75, "cdf", 820, 1);
    expect_close(value_of(820, {1.0, 0, 0}, KS_PDF, 0.0), 1 / M_PI, "pdf", 820, 0);
    // With alpha 2 the characteristic function exp(-t^2) belongs to a normal with variance 2, so
    // the standard deviation is the square root of 2 and not 1.
    expect_close(value_of(820, {2.0, 0, 0}, KS_CDF, 2.0), bm::cdf(bm::normal_distribution<double>(0, M_SQRT2), 2.0),
                 "cdf", 820, 2);
    expect_close(value_of(820, {2.0, 0, 0}, KS_CDFINV, 0.9),
                 bm::quantile(bm::normal_distribution<double>(0, M_SQRT2), 0.9), "inverse", 820, 0.9);
    // Symmetry, and the inverse undoes the cumulative function.
    for (double alpha : {0.6, 1.4, 1.9}) {
        // These values of alpha have no simple closed form to compare with, so the test uses
        // relations that hold for any symmetric distribution: F(-x) = 1 - F(x), and F applied to
        // its inverse gives back the probability.
        expect_close(value_of(820, {alpha, 0, 0}, KS_CDF, -1.7), 1 - value_of(820, {alpha, 0, 0}, KS_CDF, 1.7),
                     "cdf", 820, -1.7);
        double x = value_of(820, {alpha, 0, 0}, KS_CDFINV, 0.2);
        expect_close(value_of(820, {alpha, 0, 0}, KS_CDF, x), 0.2, "cdf of inverse", 820, x);
    }
}

TEST(MathDistributions, DiscretePointsOffTheIntegers) {
    // Probability 0 between integers, the cumulative value of the integer below.
    EXPECT_EQ(value_of(706, {3, 0, 0}, KS_PDF, 2.5), 0.0);
    // 2.5 is rounded down to 2 for the cumulative value. Both sides should then run the same
    // computation, so they are compared exactly.
    EXPECT_EQ(value_of(706, {3, 0, 0}, KS_CDF, 2.5), value_of(706, {3, 0, 0}, KS_CDF, 2.0));
    EXPECT_EQ(value_of(706, {3, 0, 0}, KS_PDF, -1.0), 0.0);
    EXPECT_EQ(value_of(706, {3, 0, 0}, KS_CDF, -0.5), 0.0);
    // 9 is above the 5 trials; the cumulative value is exactly 1 there and not an error.
    EXPECT_EQ(value_of(701, {5, 0.5, 0}, KS_CDF, 9.0), 1.0);
    // A computed point a rounding error away from an integer counts as it.
    EXPECT_EQ(value_of(706, {3, 0, 0}, KS_PDF, 2.0000000000001), value_of(706, {3, 0, 0}, KS_PDF, 2.0));
}

// A point outside the support is a valid argument: the density is 0, and the cumulative value is 0
// below the support and 1 above it, each exact. The exponential starts at 0, the beta ends at 1
// and this Pareto starts at 2.
TEST(MathDistributions, ContinuousOutsideTheSupport) {
    EXPECT_EQ(value_of(804, {1, 0, 0}, KS_PDF, -1.0), 0.0);
    EXPECT_EQ(value_of(804, {1, 0, 0}, KS_CDF, -1.0), 0.0);
    EXPECT_EQ(value_of(801, {2, 2, 0}, KS_CDF, 1.5), 1.0);
    EXPECT_EQ(value_of(816, {0, 1, 0}, KS_CDF, 2.0), 1.0);
    EXPECT_EQ(value_of(812, {2, 3, 0}, KS_PDF, 1.0), 0.0);
}

TEST(MathDistributions, EdgeCasesTheExecutorAllows) {
    // Unused slots hold 0 (the numeric run) or 0.5 (the expression evaluator).
    EXPECT_NEAR(value_of(706, {3, 0, 0}, KS_PDF, 2), 4.5 * std::exp(-3.0), 1e-15);
    // The same density as on the line before, 3^2 / 2! * exp(-3); what the unused slots hold must
    // not change it or cause a refusal.
    EXPECT_NEAR(value_of(706, {3, 0.5, 0.5}, KS_PDF, 2), 4.5 * std::exp(-3.0), 1e-15);
    EXPECT_EQ(value_of(811, {0, 1, 0}, KS_CDFINV, 0.5), 0.0);
    // Parameters on the edge of their range are accepted and put all probability on one value: no
    // trials leave 0 successes, p = 1 leaves 0 failures, and no defectives leave 0 in the sample.
    EXPECT_EQ(value_of(701, {0, 0, 0}, KS_PDF, 0), 1.0);
    EXPECT_EQ(value_of(705, {1, 0, 0}, KS_PDF, 3), 0.0);
    EXPECT_EQ(value_of(705, {1, 0, 0}, KS_PDF, 0), 1.0);
    EXPECT_EQ(value_of(708, {10, 0, 1}, KS_PDF, 0), 1.0);
    // Each of the four values has probability 0.25, so the cumulative value at 1 is exactly 0.5
    // and the smallest k that reaches it is 1. A sum that rounding left just below 0.5 would give
    // 2.
    EXPECT_EQ(value_of(819, {3, 1, 1}, KS_CDFINV, 0.5), 1.0);  // uniform on 0..3
    EXPECT_NEAR(value_of(819, {3, 1, 1}, KS_PDF, 2), 0.25, 1e-15);
    EXPECT_EQ(value_of(819, {3, 0, 2}, KS_PDF, 0), 1.0);  // alpha 0: all mass at 0
    EXPECT_EQ(value_of(819, {3, 2, 0}, KS_PDF, 3), 1.0);  // beta 0: all mass at n
    double value = 0;
    // Here the parameter is accepted and the point is refused: 2.0 is no probability, so the code
    // is the one for arguments and not the one for parameters.
    EXPECT_EQ(evaluate(820, {1.5, 0, 0}, KS_CDFINV, 2.0, value), KSERR_INVALID_ARGUMENT);
}

// One call that must fail: the parameters, function kind and point handed to evaluate, and the
// error code expected from it.
struct Refused {
    int type;
    Params p;
    int kind;
    double x;
    int code;
};

// INVALID_PARAMETER stands for a bad distribution parameter, INVALID_ARGUMENT for a bad point or
// function kind. The refusal may come from setting a slot or from evaluating; evaluate returns the
// first code either way, and rules that join several slots, such as low above high, are covered
// too.
TEST(MathDistributions, RefusedParametersGiveTheErrorCode) {
    const Refused cases[] = {
        {811, {0, 0, 0}, KS_CDF, 1, KSERR_INVALID_PARAMETER},        // sigma 0
        {811, {0, -1, 0}, KS_CDF, 1, KSERR_INVALID_PARAMETER},       // sigma < 0
        {804, {0, 0, 0}, KS_CDF, 1, KSERR_INVALID_PARAMETER},        // lambda 0
        {701, {-1, 0.5, 0}, KS_PDF, 0, KSERR_INVALID_PARAMETER},     // n < 0
        {701, {5, 1.5, 0}, KS_PDF, 2, KSERR_INVALID_PARAMETER},      // p > 1
        {701, {4.5, 0.5, 0}, KS_PDF, 2, KSERR_INVALID_PARAMETER},    // n not whole
        {707, {1, 0, 0}, KS_PDF, 3, KSERR_INVALID_PARAMETER},        // p must stay below 1
        {704, {2, 1, 0}, KS_PDF, 3, KSERR_INVALID_PARAMETER},
        {708, {0, 0, 1}, KS_PDF, 0, KSERR_INVALID_PARAMETER},        // population below 1
        {708, {10, 11, 2}, KS_PDF, 0, KSERR_INVALID_PARAMETER},      // more defectives than items
        {815, {0, 2, 3}, KS_PDF, 1, KSERR_INVALID_PARAMETER},        // mode above high
        {816, {2, 1, 0}, KS_PDF, 1.5, KSERR_INVALID_PARAMETER},      // low above high
        {819, {3, 0, 0}, KS_PDF, 1, KSERR_INVALID_PARAMETER},        // alpha and beta both 0
        {820, {2.5, 0, 0}, KS_PDF, 1, KSERR_INVALID_PARAMETER},      // alpha above 2
        {818, {0, 0, 0}, KS_PDF, 1, KSERR_INVALID_PARAMETER},        // no observations
        {811, {0, 1, 0}, KS_CDFINV, 1.5, KSERR_INVALID_ARGUMENT},    // probability above 1
        {811, {0, 1, 0}, KS_CDFINV, 1.0, KSERR_INVALID_ARGUMENT},    // infinite quantile
        {804, {2, 0, 0}, KS_CDFINV, 1.0, KSERR_INVALID_ARGUMENT},    // infinite quantile
        {811, {0, 1, 0}, 4, 0.5, KSERR_INVALID_ARGUMENT},            // no such function kind
        {811, {0, 1, 0}, KS_PDF, NAN, KSERR_INVALID_ARGUMENT},
    };
    for (const Refused& c : cases) {
        // An arbitrary value that no evaluation here would give, so a result written in spite of
        // the refusal is noticed.
        double value = 12345.0;
        EXPECT_EQ(evaluate(c.type, c.p, c.kind, c.x, value), c.code)
            << "type " << c.type << " (" << c.p[0] << ", " << c.p[1] << ", " << c.p[2] << ") kind " << c.kind
            << " x " << c.x;
        EXPECT_EQ(value, 12345.0);  // the result is left alone
    }
}

TEST(MathSampler, ParameterRefusedWhenSet) {
    int error = -1;
    pKSsamp sampler = KSsampCreate(nullptr, 811, &error);
    ASSERT_NE(sampler, nullptr);
    // A standard deviation that is negative or infinite is refused as soon as it is set, without
    // waiting for an evaluation.
    EXPECT_EQ(KSsampSetDistrParam(sampler, 1, -2.0), KSERR_INVALID_PARAMETER);
    EXPECT_EQ(KSsampSetDistrParam(sampler, 1, INFINITY), KSERR_INVALID_PARAMETER);
    // The slots are 0 to 2. A slot number out of range is an argument error, while a bad value in
    // an existing slot is a parameter error.
    EXPECT_EQ(KSsampSetDistrParam(sampler, 3, 1.0), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSsampSetDistrParam(sampler, 2, -7.0), KSERR_NONE);  // a slot the normal does not read
    // Evaluated before its parameters are set: refused, not a made-up value.
    double value = 0;
    // Both attempts at slot 1 were refused and slot 0 was never set, so the sampler still has no
    // usable parameters, although slot 2 was accepted.
    EXPECT_EQ(KSsampEvalDistr(sampler, KS_PDF, 0.0, &value), KSERR_INVALID_PARAMETER);
    EXPECT_EQ(KSsampEvalDistr(sampler, KS_PDF, 0.0, nullptr), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSsampDelete(&sampler), KSERR_NONE);
    // The first delete nulled the handle, so the second finds a null handle and reports it without
    // freeing anything twice. A null address for the handle is a different error.
    EXPECT_EQ(KSsampDelete(&sampler), KSERR_INVALID_HANDLE);
    EXPECT_EQ(KSsampDelete(nullptr), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSsampSetDistrParam(nullptr, 0, 1.0), KSERR_INVALID_HANDLE);
    EXPECT_EQ(KSsampEvalDistr(nullptr, KS_PDF, 0.0, &value), KSERR_INVALID_HANDLE);
}

TEST(MathSampler, CreateKnowsTheTypeCodes) {
    const int codes[] = {701, 704, 705, 706, 707, 708, 801, 802, 803, 804, 805, 806, 807,
                         808, 809, 810, 811, 812, 814, 815, 816, 817, 818, 819, 820};
    for (int code : codes) {
        int error = -1;
        pKSsamp sampler = KSsampCreate(nullptr, code, &error);
        // EXPECT lets the loop go on, so one run names each code that fails.
        EXPECT_NE(sampler, nullptr) << code;
        EXPECT_EQ(error, KSERR_NONE) << code;
        KSsampDelete(&sampler);
    }
    int error = -1;
    // A code that is known but not provided gives NOT_AVAILABLE, while a number that is no
    // distribution code gives INVALID_ARGUMENT. The last call shows that the address for the error
    // may be null.
    EXPECT_EQ(KSsampCreate(nullptr, 813, &error), nullptr);  // stable Paretian: not provided
    EXPECT_EQ(error, KSERR_NOT_AVAILABLE);
    EXPECT_EQ(KSsampCreate(nullptr, 999, &error), nullptr);
    EXPECT_EQ(error, KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSsampCreate(nullptr, 0, nullptr), nullptr);
}

// The executor's threads evaluate at the same time, each with its own sampler.
TEST(MathSampler, ThreadsEvaluateIndependently) {
    const double points[] = {-3.0, -0.5, 0.2, 1.1, 4.0, 9.0};
    std::vector<double> serial;
    // Computed on one thread before the others start, as the reference for what they must
    // reproduce.
    for (double x : points) serial.push_back(value_of(820, {1.3, 0, 0}, KS_CDF, x));
    // Sized before the threads start, so the outer vector never moves. Each thread appends only to
    // its own element, and no lock is needed.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, as they are joined before the test returns.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (double x : points) {
                    double value = 0;
                    int error = 0;
                    pKSsamp sampler = KSsampCreate(nullptr, 820, &error);
                    KSsampSetDistrParam(sampler, 0, 1.3);
                    // The codes are not checked here; after a failed call value would stay 0 and
                    // differ from the serial result.
                    KSsampEvalDistr(sampler, KS_CDF, x, &value);
                    KSsampDelete(&sampler);
                    // Only the first round is kept, so the lengths match serial; the later rounds
                    // keep the threads evaluating side by side for longer.
                    if (round == 0) results[t].push_back(value);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Read only after the joins. Equality is exact, since the same computation must give the same
    // bits on any thread; a difference would point to shared state.
    for (const std::vector<double>& r : results) EXPECT_EQ(r, serial);
}

TEST(MathComputeFunction, LogMeanTemperatureDifference) {
    double result = 0;
    const double pair[] = {30.0, 10.0};
    ASSERT_EQ(KScomputeFunction(KS_FUNC_LMTD, pair, &result), KSERR_NONE);
    // The log mean is (a - b) / ln(a / b), here 20 / ln 3, or about 18.2. The code 1178 only
    // labels the message.
    expect_close(result, 20.0 / std::log(3.0), "lmtd", 1178, 30);
    ASSERT_EQ(KScomputeFunction(KS_FUNC_RLMTD, pair, &result), KSERR_NONE);
    expect_close(result, std::log(3.0) / 20.0, "rlmtd", 1179, 30);
    // Two negative values are allowed because their ratio is positive: (-10 + 30) / ln(1 / 3) =
    // -20 / ln 3.
    const double negative[] = {-10.0, -30.0};
    ASSERT_EQ(KScomputeFunction(KS_FUNC_LMTD, negative, &result), KSERR_NONE);
    expect_close(result, -20.0 / std::log(3.0), "lmtd", 1178, -10);
    // Equal values: the limit; nearly equal: still accurate.
    const double same[] = {7.0, 7.0};
    // Equal values make the formula 0 / 0. Its limit is the common value, and 1 / 7 for the
    // reciprocal function.
    ASSERT_EQ(KScomputeFunction(KS_FUNC_LMTD, same, &result), KSERR_NONE);
    EXPECT_EQ(result, 7.0);
    ASSERT_EQ(KScomputeFunction(KS_FUNC_RLMTD, same, &result), KSERR_NONE);
    EXPECT_EQ(result, 1.0 / 7.0);
    // For nearly equal values the log mean is close to the ordinary mean, 7 + 0.5e-9. The plain
    // formula would divide two tiny differences, and rounding would cost about half of the digits,
    // far more than the 1e-14 allowed.
    const double close[] = {7.0 + 1e-9, 7.0};
    ASSERT_EQ(KScomputeFunction(KS_FUNC_LMTD, close, &result), KSERR_NONE);
    EXPECT_NEAR(result, 7.0 + 0.5e-9, 1e-14);
    // Opposite signs, a zero, an unknown code, missing addresses.
    result = 99.0;
    const double mixed[] = {5.0, -5.0};
    // With opposite signs or a zero the logarithm of the ratio is undefined, so the call is
    // refused and, as checked below, result keeps its 99.
    EXPECT_EQ(KScomputeFunction(KS_FUNC_LMTD, mixed, &result), KSERR_INVALID_ARGUMENT);
    const double zero[] = {0.0, 5.0};
    EXPECT_EQ(KScomputeFunction(KS_FUNC_RLMTD, zero, &result), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(result, 99.0);
    // An unknown function code gives NOT_AVAILABLE here, unlike KSsampCreate, which answers 999
    // with INVALID_ARGUMENT.
    EXPECT_EQ(KScomputeFunction(1177, pair, &result), KSERR_NOT_AVAILABLE);
    EXPECT_EQ(KScomputeFunction(KS_FUNC_LMTD, nullptr, &result), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KScomputeFunction(KS_FUNC_LMTD, pair, nullptr), KSERR_INVALID_ARGUMENT);
}

}  // namespace
