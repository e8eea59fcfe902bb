// Integer parts, decimal rounding, the floored modulo and the log mean
// temperature difference. Every rounding rests on SPLIT_INT_FRAC, which takes
// a value falling short of the next integer away from zero by less than about
// its 14th significant digit as that integer, so that representation error
// does not lose a unit (0.29 scaled by 100 is 28.999999999999996).
#include <algorithm>
#include <cmath>

#include "engine/executor/numeric_functions.h"
#include "engine/solverlib/wrappers.h"

namespace {

// 10^n for |n| <= 14: exact powers, and their correctly rounded reciprocals.
double power_of_ten(int32_t n) {
    double p = 1.0;
    for (int32_t i = 0; i < std::abs(n); ++i) p *= 10.0;
    return n >= 0 ? p : 1.0 / p;
}

// The digit count of the roundings: ndig clamped to -14 .. 14, moved 1e-8
// away from zero and cut toward zero (an ndig just short of an integer away
// from zero counts as that integer).
int32_t DIGIT_COUNT(double ndig) {
    double c = std::clamp(ndig, -14.0, 14.0);
    c = c >= 0.0 ? c + 1e-8 : c - 1e-8;
    double n = 0.0;
    SPLIT_INT_FRAC(c, n);
    return static_cast<int32_t>(n);
}

// Parts shared by ROUND_DIGITS and ROUNDUP_DIGITS: the magnitude's integer
// part fl, the part y that is cut (the fraction for n >= 0, else the integer
// part), and t = y cut to n decimals.
struct Cut {
    int32_t n;
    double P, fl, y, t;
};

Cut cut_to_digits(double X, double ndig) {
    Cut c{};
    c.n = DIGIT_COUNT(ndig);
    const double a = std::fabs(X);
    c.fl = std::floor(a);
    c.y = c.n >= 0 ? a - c.fl : c.fl;
    c.P = power_of_ten(c.n);
    double k = 0.0;
    SPLIT_INT_FRAC(c.P * c.y, k);
    c.t = k / c.P;
    return c;
}

// One unit of the last kept digit added to t; the integer part back; the sign of X.
double finish(const Cut& c, bool up, double X) {
    double v = c.t;
    if (up) v = c.n > 0 ? (c.t * c.P + 1.0) / c.P : c.t + power_of_ten(-c.n);
    if (c.n >= 0) v += c.fl;
    if (X > 0.0) return v;
    if (X == 0.0) return 0.0;
    return -v;
}

}  // namespace

int32_t SPLIT_INT_FRAC(double X, double& ipart) {
    const double e = std::fabs(X) <= 2.220446049250313e-16 ? 0.0 : std::trunc(std::log10(std::fabs(X)));
    const double tol = 1.1 * std::pow(10.0, e - 14.0);
    double i = std::trunc(X);
    if (X > 0.0 && i + 1.0 - X < tol) i += 1.0;
    if (X < 0.0 && X - (i - 1.0) < tol) i -= 1.0;
    ipart = i;
    return 0;
}

int32_t SPLIT_INT_FRAC(double X, double& ipart, double& frac) {
    SPLIT_INT_FRAC(X, ipart);
    frac = X - ipart;
    return 0;
}

double ROUND_DIGITS(double X, double ndig) {
    const Cut c = cut_to_digits(X, ndig);
    const double r = c.y - c.t;
    const double h = 5.0 * power_of_ten(-(c.n + 1));
    return finish(c, std::fabs(r - h) < 1e-15 || r > h, X);
}

double ROUNDUP_DIGITS(double X, double ndig) {
    // With a negative digit count only the integer part is cut, so a fraction
    // of X alone does not raise the magnitude (1200.5 to -2 digits is 1200).
    const Cut c = cut_to_digits(X, ndig);
    return finish(c, std::fabs(c.y - c.t) > 1e-15, X);
}

double ROUNDDOWN_DIGITS(double X, double ndig) {
    const double P = power_of_ten(DIGIT_COUNT(ndig));
    double k = 0.0;
    SPLIT_INT_FRAC(P * std::fabs(X), k);
    const double v = k / P;
    if (X > 0.0) return v;
    if (X == 0.0) return 0.0;
    return -v;
}

int32_t FLOOR_MOD(double xn, double xd, double& result) {
    if (xd == 0.0) {
        result = 0.0;
        return 1;
    }
    result = xn - xd * std::floor(xn / xd);
    return 0;
}

namespace {

int32_t compute_function(int code, double a, double b, double& result) {
    const double pair[2] = {a, b};
    return korva_entry_points().KScomputeFunction(code, pair, &result);
}

}  // namespace

int32_t COMPUTE_LMTD(double a, double b, double& result) { return compute_function(KS_FUNC_LMTD, a, b, result); }

int32_t COMPUTE_RLMTD(double a, double b, double& result) { return compute_function(KS_FUNC_RLMTD, a, b, result); }
