// The probability and queueing routines against their published values.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/executor/numeric_functions.h"

namespace {

// A value given with d decimals: equal to within half a unit of the last digit.
double half_unit(int decimals) { return 0.5 * std::pow(10.0, -decimals); }

// Precision is stated as the number of decimals the wanted value was given with, not as a
// tolerance. Since 0 means exact, rounding to a whole number cannot be expressed.
struct Expect {
    const char* name;
    double got;
    double want;
    int decimals;   // 0 = exact
};

// With 10 decimals the allowed error is 5e-11. With 16 it is 5e-17, below the spacing of doubles
// between 0.5 and 1, so such a row near 0.84 is in effect an equality test.
void check(const Expect& e) {
    if (e.decimals == 0) {
        EXPECT_EQ(e.got, e.want) << e.name;
    } else {
        EXPECT_NEAR(e.got, e.want, half_unit(e.decimals)) << e.name;
    }
}

double psn(double x) {
    double p = 0, h = 0;
    NORMAL_CDF(x, p, h);
    return p;
}
double lgm(double x) {
    double v = 0, e = 0;
    LOG_GAMMA(x, v, e);
    return v;
}
// Reads the second output of LOG_GAMMA. It is 0 inside the valid range and 1.00000008 - x at 8e-8
// and below, so -1 gives 2.00000008.
double lgm_excess(double x) {
    double v = 0, e = 0;
    LOG_GAMMA(x, v, e);
    return e;
}
// The language orders: @PBN(p, n, x), @PFS(arrival, servers, c).
double pbn(double p, double n, double x, double* hint = nullptr) {
    double r = 0, h = 0;
    // BINOMIAL_CDF wants n before p, the reverse of the wrapper's order. The hint is copied out
    // only when the caller passed a pointer.
    BINOMIAL_CDF(n, p, x, r, h);
    if (hint) *hint = h;
    return r;
}
// POISSON_CDF_LOSS fills the probability and the loss in one call; this wrapper keeps the
// probability and ppl keeps the loss.
double pps(double a, double x, double* hint = nullptr) {
    double p = 0, l = 0, h = 0;
    POISSON_CDF_LOSS(a, x, p, l, h);
    if (hint) *hint = h;
    return p;
}
double ppl(double a, double x) {
    double p = 0, l = 0, h = 0;
    POISSON_CDF_LOSS(a, x, p, l, h);
    return l;
}
double phg(double pop, double g, double n, double x, double* hint = nullptr) {
    double r = 0, h = 0;
    HYPERGEOMETRIC_CDF(pop, g, n, x, r, h);
    if (hint) *hint = h;
    return r;
}
double pel(double a, double s, double* hint = nullptr) {
    double r = 0, h = 0;
    ERLANG_LOSS(a, s, r, h);
    if (hint) *hint = h;
    return r;
}
double peb(double a, double s, double* hint = nullptr) {
    double r = 0, h = 0;
    ERLANG_BUSY(a, s, r, h);
    if (hint) *hint = h;
    return r;
}
double pfs(double a, double s, double c, double* hint = nullptr) {
    double r = 0, h = 0;
    // All three arguments are reordered here: servers, customers, then arrival load. All are
    // doubles, so a mix-up would compile silently.
    FINITE_SOURCE_QUEUE(s, c, a, r, h);
    if (hint) *hint = h;
    return r;
}

// The exact rows record the approximation's own error: the probability at 0 is 0.5000000006519356
// and LOG_GAMMA(1) is about -2e-11 rather than 0. Arguments from 8e-8 down all return the value at
// 8e-8, and very large ones are capped, so 1e40 equals 1e31. Far below the mean the linear loss is
// simply the distance, 9 at -9.
TEST(NumericProbability, NormalAndLogGamma) {
    const Expect cases[] = {
        {"NORMAL_CDF(0)", psn(0), 0.5000000006519356, 0},
        {"NORMAL_CDF(1)", psn(1), 0.8413447404772072, 16},
        {"NORMAL_CDF(-1)", psn(-1), 0.1586552595227928, 16},
        {"NORMAL_CDF(9) = (8)", psn(9), psn(8), 0},
        {"@PSL(0)", NORMAL_LINEAR_LOSS(0, psn(0)), 0.3989422803, 0},
        {"@PSL(-9)", NORMAL_LINEAR_LOSS(-9, psn(-9)), 9.0, 13},
        {"LOG_GAMMA(0.5)", lgm(0.5), 0.5723649429139165, 0},
        {"LOG_GAMMA(1)", lgm(1), -2.0e-11, 11},
        {"LOG_GAMMA(2)", lgm(2), -2.0e-11, 11},
        {"LOG_GAMMA(1e-7)", lgm(1e-7), 16.1180955932, 10},
        {"LOG_GAMMA(8e-8)", lgm(8e-8), 16.635549545288086, 0},
        {"LOG_GAMMA(-1)", lgm(-1), 16.635549545288086, 0},
        {"excess(8e-8)", lgm_excess(8e-8), 1.0, 15},
        {"excess(0)", lgm_excess(0), 1.00000008, 15},
        {"excess(-1)", lgm_excess(-1), 2.00000008, 15},
        {"excess(1e-7)", lgm_excess(1e-7), 0.0, 0},
        {"LOG_GAMMA(1e40)", lgm(1e40), lgm(1e31), 0},
    };
    for (const auto& c : cases) check(c);
    // Beyond 8 the probability stops changing and never reaches 0 or 1.
    EXPECT_GT(psn(-8), 0.0);
    EXPECT_LT(psn(-8), 1e-15);
    // The argument is clamped at -8, so anything lower gives the identical double.
    EXPECT_EQ(psn(-20), psn(-8));
    EXPECT_LT(psn(20), 1.0);
    // The third output hands back the point at which the function was evaluated.
    double p = 0, hint = 0;
    NORMAL_CDF(-3.5, p, hint);
    EXPECT_EQ(hint, -3.5);
}

// Fractional x and n are interpolated linearly: x = 3.5 averages the probabilities at 3 and 4, and
// n = 10.5 those for 10 and 11 trials. With p = 1, x = 9.5 lies halfway between 0 and 1. Invalid
// arguments give a negative result that grows with the violation: n = -0.5 gives -50.5 and n = -2
// gives -200.5.
TEST(NumericProbability, Binomial) {
    const Expect cases[] = {
        {"@PBN(0.3,10,3)", pbn(0.3, 10, 3), 0.6496107184, 10},
        {"@PBN(0.3,10,3.5)", pbn(0.3, 10, 3.5), 0.7496711929, 10},
        {"@PBN(0.3,10.5,3)", pbn(0.3, 10.5, 3), 0.6095865286, 10},
        {"@PBN(0.3,10,10)", pbn(0.3, 10, 10), 1.0, 0},
        {"@PBN(0.3,10,-0.1)", pbn(0.3, 10, -0.1), 0.0, 0},
        {"@PBN(0.5,5,0)", pbn(0.5, 5, 0), 0.03125, 15},
        {"@PBN(0,10,3)", pbn(0, 10, 3), 1.0, 0},
        {"@PBN(1,10,9.5)", pbn(1, 10, 9.5), 0.5, 0},
        {"@PBN(1.5,10,3)", pbn(1.5, 10, 3), -150.5, 0},
        {"@PBN(0.5,-2,3)", pbn(0.5, -2, 3), -200.5, 0},
        {"@PBN(0.5,-0.5,3)", pbn(0.5, -0.5, 3), -50.5, 0},
    };
    for (const auto& c : cases) check(c);
    // In these rows the hint is the distance of x from the mean n * p: for 0.3, 10 and -0.1 that
    // is 3 + 0.1 = 3.1.
    const struct {
        double p, n, x, hint;
    } hints[] = {{0.3, 10, 10, 7}, {0.3, 10, -0.1, 3.1}, {0.5, 5, 0, 2.5}, {0, 10, 3, 3}, {1, 10, 9.5, 0.5}};
    for (const auto& h : hints) {
        double hint = -1;
        pbn(h.p, h.n, h.x, &hint);
        EXPECT_NEAR(hint, h.hint, 1e-12) << h.p << " " << h.n << " " << h.x;
    }
    // Mean plus five standard deviations above 2^30: the normal approximation.
    const double n = 4e9, p = 0.5, x = 2e9 + 1000;
    // Equality is required, so the routine must form z in just this way, without a continuity
    // correction.
    EXPECT_EQ(pbn(p, n, x), psn((x - n * p) / std::sqrt(n * p * (1 - p))));
}

// The loss is the expected excess of the count over x. With x at or below 0 that is a - x, so 4
// and -2 give 6. Far from the mean the sums are skipped and the results are exactly 0, 1 or a - x.
// A negative mean puts the same error value in both outputs.
TEST(NumericProbability, Poisson) {
    const Expect cases[] = {
        {"@PPS(3,2)", pps(3, 2), 0.42319008116, 11},
        {"@PPL(3,2)", ppl(3, 2), 1.24893534186, 11},
        {"@PPS(3,2.5)", pps(3, 2.5), 0.53521098500, 11},
        {"@PPL(3,2.5)", ppl(3, 2.5), 0.96053038244, 11},
        {"@PPS(0.5,0)", pps(0.5, 0), 0.60653065972, 11},
        {"@PPL(0.5,0)", ppl(0.5, 0), 0.5, 11},
        {"@PPS(0,2)", pps(0, 2), 1.0, 0},
        {"@PPL(0,2)", ppl(0, 2), 0.0, 0},
        {"@PPS(0,-1)", pps(0, -1), 0.0, 0},
        {"@PPL(0,-1)", ppl(0, -1), 1.0, 0},
        {"@PPS(4,-2)", pps(4, -2), 0.0, 0},
        {"@PPL(4,-2)", ppl(4, -2), 6.0, 0},
        {"@PPS(100,40)", pps(100, 40), 0.0, 0},
        {"@PPL(100,40)", ppl(100, 40), 60.0, 0},
        {"@PPS(100,170)", pps(100, 170), 1.0, 0},
        {"@PPL(100,170)", ppl(100, 170), 0.0, 0},
        {"@PPS(2,20)", pps(2, 20), 1.0, 0},
        {"@PPS(-1,2)", pps(-1, 2), -1000.5, 0},
        {"@PPL(-1,2)", ppl(-1, 2), -1000.5, 0},
    };
    for (const auto& c : cases) check(c);
    // The hint is x - a when a shortcut was taken, for example 40 - 100 = -60, and 0 when the
    // terms were really summed, as for 3 and 2.
    const struct {
        double a, x, hint;
    } hints[] = {{3, 2, 0}, {0, 2, 2}, {0, -1, -1}, {4, -2, -6}, {100, 40, -60}, {100, 170, 70}, {2, 20, 18}};
    for (const auto& h : hints) {
        double hint = -99;
        pps(h.a, h.x, &hint);
        EXPECT_NEAR(hint, h.hint, 1e-12) << h.a << " " << h.x;
    }
    // Both sides of the switch to the normal approximation agree.
    for (double a : {1.0735453e9 - 100.0, 1.0735453e9 + 100.0}) {
        // Half a standard deviation above the mean the probability is about 0.69147. The loss is
        // about 0.1978 * 32765 = 6480.8, and dividing by that makes the tolerance relative.
        const double x = a + 0.5 * std::sqrt(a);
        EXPECT_NEAR(pps(a, x), 0.69147, 2e-5) << a;
        EXPECT_NEAR(ppl(a, x) / 6480.8, 1.0, 2e-5) << a;
    }
}

// Arguments are population, marked items, sample size, x. An x above the sample size or the marked
// count is certain, so the result is exactly 1. A sample 3 larger than the population gives
// -300.5. The sample 10.5 from 10 averages 0 (all 5 marked items drawn, so 3 or fewer is
// impossible) with -100.5 for one too many, hence -50.25.
TEST(NumericProbability, Hypergeometric) {
    const Expect cases[] = {
        {"@PHG(50,20,10,3)", phg(50, 20, 10, 3), 0.3649682868, 10},
        {"@PHG(50,20,10,3.4)", phg(50, 20, 10, 3.4), 0.4769917280, 10},
        {"@PHG(50,20,10.5,3)", phg(50, 20, 10.5, 3), 0.3169582405, 10},
        {"@PHG(50,20,10,-1)", phg(50, 20, 10, -1), 0.0, 0},
        {"@PHG(50,20,10,12)", phg(50, 20, 10, 12), 1.0, 0},
        {"@PHG(50,5,10,7)", phg(50, 5, 10, 7), 1.0, 0},
        {"@PHG(50,60,10,3)", phg(50, 60, 10, 3), -1010.0, 0},
        {"@PHG(5,2,8,1)", phg(5, 2, 8, 1), -300.5, 0},
        {"@PHG(50,20,-1,3)", phg(50, 20, -1, 3), -100.5, 0},
        {"@PHG(50,20,-0.5,3)", phg(50, 20, -0.5, 3), -50.5, 0},
        {"@PHG(10,5,10.5,3)", phg(10, 5, 10.5, 3), -50.25, 12},
        {"@PHG(.., 2147483646.5, ..)", phg(3e9, 1e9, 2147483646.5, 3), -0.5, 0},
    };
    for (const auto& c : cases) check(c);
    // Each hint carries an extra 0.00001. Below the range it is the distance from 0; above it, the
    // gap between x and g, so 20 - 12 gives 8.00001 and 7 - 5 gives 2.00001.
    const struct {
        double pop, g, n, x, hint;
    } hints[] = {{50, 20, 10, -1, 1.00001}, {50, 20, 10, 12, 8.00001}, {50, 5, 10, 7, 2.00001}};
    for (const auto& h : hints) {
        double hint = -99;
        phg(h.pop, h.g, h.n, h.x, &hint);
        EXPECT_NEAR(hint, h.hint, 1e-12) << h.pop << " " << h.g << " " << h.n << " " << h.x;
    }
}

// With no servers every call is lost, and once the load reaches the servers everyone waits, so 3
// and 3 give 1. The loss is linear between whole servers: 3.5 averages 3 and 4. The delay is not:
// 2.5 servers give 0.6923, off the midpoint 0.7222 of 1 and 0.4444.
TEST(NumericProbability, ErlangLossAndDelay) {
    const Expect cases[] = {
        {"@PEL(5,3)", pel(5, 3), 0.52966101695, 11},
        {"@PEL(5,3.5)", pel(5, 3.5), 0.46400195526, 11},
        {"@PEL(5,8)", pel(5, 8), 0.07004785221, 11},
        {"@PEL(10,10)", pel(10, 10), 0.21458234311, 11},
        {"@PEL(3,0)", pel(3, 0), 1.0, 0},
        {"@PEL(0,4)", pel(0, 4), 0.0, 0},
        {"@PEL(1,50)", pel(1, 50), 0.0, 0},
        {"@PEL(-1,2)", pel(-1, 2), -10.0, 0},
        {"@PEL(2,-1)", pel(2, -1), -10.0, 0},
        {"@PEB(2,3)", peb(2, 3), 0.44444444444, 11},
        {"@PEB(9,10)", peb(9, 10), 0.66873152411, 11},
        {"@PEB(2,2.5)", peb(2, 2.5), 0.69230769231, 11},
        {"@PEB(3,3)", peb(3, 3), 1.0, 0},
        {"@PEB(0,4)", peb(0, 4), 0.0, 0},
        {"@PEB(1,50)", peb(1, 50), 0.0, 0},
        {"@PEB(0,0.5)", peb(0, 0.5), 0.5, 0},
    };
    for (const auto& c : cases) check(c);
    // For the loss the hint is s - a, for the delay s - a - 1: 1 and 50 give 49 and 48. It is 0
    // when the loss for 5 and 3 is computed in full.
    const struct {
        bool busy;
        double a, s, hint;
    } hints[] = {{false, 3, 0, -3}, {false, 0, 4, 4}, {false, 1, 50, 49}, {false, 5, 3, 0},
                 {true, 3, 3, -1},  {true, 0, 4, 3},  {true, 1, 50, 48},  {true, 9, 10, 0}};
    for (const auto& h : hints) {
        double hint = -99;
        if (h.busy) {
            peb(h.a, h.s, &hint);
        } else {
            pel(h.a, h.s, &hint);
        }
        EXPECT_EQ(hint, h.hint) << (h.busy ? "@PEB(" : "@PEL(") << h.a << "," << h.s << ")";
    }
    // The normal approximation from 2^31 servers meets the exact sum.
    const double s = 2147483648.0, a = s - 3.0 * std::sqrt(s);
    // The quotient makes the tolerance relative. An absolute 1e-3 would say little about a value
    // of 0.0015.
    EXPECT_NEAR(peb(a, s) / 0.0014767, 1.0, 1e-3);
    // One server fewer falls below the switch at 2^31, so this side comes from the sum and must
    // agree with the approximation.
    EXPECT_NEAR(peb(a, s - 1.0) / 0.0014767, 1.0, 1e-3);
    EXPECT_NEAR(pel(a, s) / pel(a, s - 1.0), 1.0, 2e-4);
    // Numbers of trials from 2^30 up are used whole: Poisson-like counts.
    EXPECT_NEAR(pbn(1e-9, 3e9, 2), 0.42319008, 1e-7);
}

// The result is the mean number waiting or in service. With ample servers nobody waits and it is c
// * a / (c + a): 10 * 2 / 12 = 1.6667. Under overload all servers stay busy, giving c - s * c / a
// = 100 - 1 = 99. Fractional servers interpolate, so 3.5 averages 8.2195 and 5.6864.
TEST(NumericProbability, FiniteSourceQueue) {
    const Expect cases[] = {
        {"@PFS(2,2,10)", pfs(2, 2, 10), 2.4037215301, 10},
        {"@PFS(30,10,40)", pfs(30, 10, 40), 26.666711663, 9},
        {"@PFS(5,3,20)", pfs(5, 3, 20), 8.2194587905, 10},
        {"@PFS(5,4,20)", pfs(5, 4, 20), 5.6864487185, 10},
        {"@PFS(5,3.5,20)", pfs(5, 3.5, 20), 6.9529537545, 10},
        {"@PFS(5,3,20.5)", pfs(5, 3, 20.5), 8.4102034648, 10},
        {"@PFS(5,3.5,20.25)", pfs(5, 3.5, 20.25), 6.9996709724, 10},
        {"@PFS(2,12,10)", pfs(2, 12, 10), 1.6666666667, 10},
        {"@PFS(1000,10,100)", pfs(1000, 10, 100), 99.0, 12},
        {"@PFS(1,20,100)", pfs(1, 20, 100), 0.99009900990, 11},
        {"@PFS(2,0.5,10)", pfs(2, 0.5, 10), -51.0, 0},
        {"@PFS(3,2,0)", pfs(3, 2, 0), 0.0, 0},
        {"@PFS(0,2,0)", pfs(0, 2, 0), 0.0, 0},
    };
    for (const auto& c : cases) check(c);
    // When servers outnumber customers the hint is the surplus: 12 - 10 = 2, and 2 - 0 = 2 for no
    // customers.
    double hint = -1;
    pfs(2, 12, 10, &hint);
    EXPECT_EQ(hint, 2.0);
    pfs(3, 2, 0, &hint);
    EXPECT_EQ(hint, 2.0);
}

}  // namespace
