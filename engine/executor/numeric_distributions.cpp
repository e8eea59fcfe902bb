// Continuous distributions computed inside the engine: the F, chi-squared
// and Student t cumulative functions (finite series for integer degrees of
// freedom, interpolated over fractional ones), the normal, triangular,
// exponential and uniform quantiles, the standard normal density, the
// pseudo-random generator, and the sampler-based distribution functions of
// the solver library.
#include <algorithm>
#include <cmath>

#include "engine/executor/numeric_functions.h"
#include "engine/solverlib/wrappers.h"

namespace {

// The detour through float gives constants their nearest single-precision value, so they differ
// slightly from the decimal text.
double single(double v) { return static_cast<double>(static_cast<float>(v)); }

// A fractional part at or below this counts as 0, one at or above 1 minus it as 1.
const double FRACTION_TOLERANCE = single(1e-8);
// Degrees of freedom from which chi-squared and t use the normal distribution.
const double NORMAL_LIMIT = single(214748000.0);

// Drops the slope hint of NORMAL_CDF so that the probability can stand inside an expression.
double normal_cdf(double x) {
    double phi = 0.0, hint = 0.0;
    NORMAL_CDF(x, phi, hint);
    return phi;
}

// Interpolates value(k) and value(k + 1) over the fraction of n (k = n truncated).
template <typename IntegerCdf>
double interpolate_degrees(double n, IntegerCdf value) {
    // For n = 4.25 this gives 0.75 * value(4) + 0.25 * value(5). A fraction within the tolerance
    // of 0 or 1 takes one evaluation, so 4.999999999 counts as 5. Callers exclude n below 1 and
    // from NORMAL_LIMIT up first, so k fits the integer type.
    const double k = std::trunc(n);
    const double f = n - k;
    const auto ki = static_cast<int64_t>(k);
    if (f <= FRACTION_TOLERANCE) return value(ki);
    if (1.0 - f <= FRACTION_TOLERANCE) return value(ki + 1);
    return (1.0 - f) * value(ki) + f * value(ki + 1);
}

}  // namespace

// ---- F distribution ---------------------------------------------------------------

double F_DIST_CDF_INT(int64_t M, int64_t N, double X) {
    const double C2 = single(0.6366197723675814);   // 2/pi
    const double C1 = single(0.3183098861837907);   // 1/pi
    const bool m_odd = M % 2 != 0;
    const bool n_odd = N % 2 != 0;
    const double a = m_odd ? 1.0 : 2.0;
    const double b = n_odd ? 1.0 : 2.0;
    const double w = X * static_cast<double>(M) / static_cast<double>(N);
    const double z = 1.0 / (1.0 + w);
    double p = 0.0, d = 0.0;
    if (m_odd && n_odd) {
        p = C2 * std::atan(std::sqrt(w));
        d = C1 * z / std::sqrt(w);
    } else if (m_odd) {
        p = std::sqrt(w * z);
        d = 0.5 * p * z / w;
    } else if (n_odd) {
        p = 1.0 - std::sqrt(z);
        d = 0.5 * z * std::sqrt(z);
    } else {
        p = z * w;
        d = z * z;
    }
    // This loop must come first: it raises N while the numerator degree is still a, and the M loop
    // below then uses the final N.
    for (double k = b + 2.0; k <= static_cast<double>(N); k += 2.0) {
        d = z * d * (1.0 + a / (k - 2.0));
        p = m_odd ? p + d * (2.0 * w / z) / (k - 1.0) : (p + w) * z;
    }
    const double n = static_cast<double>(N);
    for (double k = a + 2.0; k <= static_cast<double>(M); k += 2.0) {
        d = d * z * w * (k + n - 2.0) / (k - 2.0);
        p = p - (2.0 / z) * d / (k + n - 2.0);
    }
    return p;
}

void F_DIST_CDF(double m, double n, double X, double& r, double& hint) {
    hint = 0.0;
    // Shortfalls of both degrees add up: m = 0.5 and n = 0.25 give -1.25, the negative result that
    // marks invalid arguments.
    const double e = (m < 1.0 ? m - 1.0 : 0.0) + (n < 1.0 ? n - 1.0 : 0.0);
    if (e < 0.0) {
        r = e;
        return;
    }
    if (X <= 0.0) {
        r = 0.0;
        return;
    }
    // With so many degrees the distribution is treated as a single step at 1; X = 1 itself still
    // gives 0.
    if (m > 9999999.0 || n > 9999999.0) {
        r = X > 1.0 ? 1.0 : 0.0;
        return;
    }
    // Normal approximation with mean 1 and variance 2/m + 2/n, which spares the long series.
    if (m >= 500.0 && n >= 500.0) {
        r = normal_cdf((X - 1.0) / std::sqrt(2.0 / m + 2.0 / n));
        return;
    }
    double h = 0.0;
    // The denominator is then almost constant at 1, so m * X is treated as chi-squared with m
    // degrees.
    if (n >= 750.0 * m) {
        CHI_SQUARE_CDF(m, m * X, r, h);
        return;
    }
    // The mirrored case: 1/X has the degrees exchanged, hence n / X and the complement.
    if (m >= 750.0 * n) {
        CHI_SQUARE_CDF(n, n / X, r, h);
        r = 1.0 - r;
        return;
    }
    const auto i = static_cast<int64_t>(std::trunc(m));
    const auto j = static_cast<int64_t>(std::trunc(n));
    const double f = m - static_cast<double>(i);
    const double g = n - static_cast<double>(j);
    // The four integer corners around (m, n) form a square, split along f + g = 1 into two
    // triangles. Each side is interpolated from its own corners, so the result stays continuous
    // across the diagonal.
    const double s = f + g;
    const double t = FRACTION_TOLERANCE;
    auto F = [X](int64_t a, int64_t b) { return F_DIST_CDF_INT(a, b, X); };
    // m = 3.2, n = 5.3 weights F(3,5), F(4,5) and F(3,6) by 0.5, 0.2 and 0.3. Corners whose
    // fraction is within the tolerance are not evaluated.
    if (s <= 1.0 - t) {
        const double F0 = F(i, j);
        if (f > t && g > t) {
            r = F0 * (1.0 - f - g) + F(i + 1, j) * f + F(i, j + 1) * g;
        } else if (f > t) {
            r = F0 * (1.0 - f) + F(i + 1, j) * f;
        } else if (g > t) {
            r = F0 * (1.0 - g) + F(i, j + 1) * g;
        } else {
            r = F0;
        }
    } else if (s <= 1.0 + t) {
        // On the diagonal F(i, j) has no weight left; dividing by s makes the other two weights
        // sum to exactly 1.
        r = (F(i + 1, j) * f + F(i, j + 1) * g) / s;
    } else {
        // f = 0.8, g = 0.6 gives s = 1.4: weight 0.4 for the far corner, the remaining 0.6 shared
        // between the other two in the ratio f to g.
        r = F(i + 1, j + 1) * (s - 1.0) + (F(i + 1, j) * f + F(i, j + 1) * g) * (2.0 - s) / s;
    }
}

// ---- chi-squared distribution --------------------------------------------------

double CHI_SQUARE_CDF_INT(int64_t N, double X) {
    if (N < 1 || X <= 0.0) return 0.0;
    const double n = static_cast<double>(N);
    const double sd = std::sqrt(2.0 * n);
    // Beyond five standard deviations the tail is cut off, which also bounds the work. For N = 50
    // (sd = 10) every X from 100 up gives 1; the lower cut can act only for N above 50.
    if (X <= n - 5.0 * sd) return 0.0;
    if (X >= n + 5.0 * sd) return 1.0;
    const double a = X / 2.0;
    const bool large = X > 40.0;
    const bool even = N % 2 == 0;
    double y = 0.0;
    if (even || (N > 2 && !large)) y = std::exp(-a);
    // s is the upper tail, begun with its value for 2 degrees (even) or 1 degree (odd); the loops
    // add one term per further 2 degrees. N = 4, X = 2: s = 0.3679 + 0.3679, result 0.2642.
    double s = even ? y : 2.0 * normal_cdf(-std::sqrt(X));
    if (N <= 2) return 1.0 - s;
    const int64_t r = (N - 1) / 2;
    double z = even ? 1.0 : 0.5;
    // For large X the terms are formed from logarithms, so that a tiny exponential and a huge
    // power are never multiplied separately. Here e is the running logarithm of the divisor; in
    // the other branch it is the term itself.
    if (large) {
        double e = even ? 0.0 : single(0.5723649429247001);   // ln(sqrt(pi))
        const double c = std::log(a);
        for (int64_t i = 0; i < r; ++i) {
            e = e + std::log(z);
            s = s + std::exp(c * z - a - e);
            z = z + 1.0;
        }
    } else {
        double e = even ? 1.0 : single(0.5641895835477563) / std::sqrt(a);   // 1/sqrt(pi)
        double c = 0.0;
        for (int64_t i = 0; i < r; ++i) {
            e = e * a / z;
            c = c + e;
            z = z + 1.0;
        }
        s = s + c * y;
    }
    return 1.0 - s;
}

void CHI_SQUARE_CDF(double n, double X, double& r, double& hint) {
    hint = 0.0;
    if (n < 1.0) {
        r = n - 1.0;
        return;
    }
    // Normal approximation with the chi-squared mean n and variance 2n.
    if (n >= NORMAL_LIMIT) {
        r = normal_cdf((X - n) / std::sqrt(2.0 * n));
        return;
    }
    r = interpolate_degrees(n, [X](int64_t k) { return CHI_SQUARE_CDF_INT(k, X); });
}

// ---- Student t distribution ------------------------------------------------------

double T_DIST_CDF_INT(double X, int64_t N) {
    if (N < 1) return 0.0;
    if (N >= 100000) return normal_cdf(X);
    constexpr double C = 0.6366197723675813;   // 2/pi
    const double t = std::fabs(X) / std::sqrt(static_cast<double>(N));
    const double r = 1.0 / (1.0 + t * t);
    double A = 0.0;
    if (N % 2 == 0) {
        double u = t * std::sqrt(r);
        A = 1.0 - u;
        for (int64_t i = 1; i <= (N - 2) / 2; ++i) {
            u = u * r * static_cast<double>(2 * i - 1) / static_cast<double>(2 * i);
            A = A - u;
        }
    } else {
        A = 1.0 - C * std::atan(t);
        if (N >= 3) {
            double u = C * t * r;
            A = A - u;
            for (int64_t i = 1; i <= (N - 3) / 2; ++i) {
                u = u * r * static_cast<double>(2 * i) / static_cast<double>(2 * i + 1);
                A = A - u;
            }
        }
    }
    // Repeated subtraction can leave A slightly below 0, which would push P above 1.
    A = std::max(A, 0.0);
    const double P = 1.0 - A / 2.0;
    return X >= 0.0 ? P : 1.0 - P;
}

void T_DIST_CDF(double X, double n, double& r, double& hint) {
    hint = 0.0;
    if (n >= NORMAL_LIMIT) {
        r = normal_cdf(X);
        return;
    }
    if (n < 1.0) {
        r = n - 1.0;
        return;
    }
    r = interpolate_degrees(n, [X](int64_t k) { return T_DIST_CDF_INT(X, k); });
}

// ---- inverse distributions and the normal density ----------------------------------

int32_t NORMAL_INVERSE(double p, double mu, double sigma, double& x) {
    // Odeh and Evans, Applied Statistics algorithm AS 70.
    constexpr double p0 = -0.322232431088, p1 = -1.0, p2 = -0.342242088547, p3 = -0.0204231210245,
                     p4 = -0.0000453642210148;
    constexpr double q0 = 0.099348462606, q1 = 0.588581570495, q2 = 0.531103462366, q3 = 0.10353775285,
                     q4 = 0.0038560700634;
    // The formula serves the smaller tail and gives a positive z; the sign is put back for p below
    // 0.5.
    const double q = p <= 0.5 ? p : 1.0 - p;
    // This value stays when q is too small for the formula, including p = 0, p = 1 and any p
    // outside 0..1, and it is still scaled by sigma.
    double z = 1e30;
    if (q > 1e-18) {
        // Equals the root of -2 ln q: q = 0.025 gives y = 2.716 and z of about 1.96.
        const double y = std::sqrt(-std::log(q * q));
        z = y + ((((y * p4 + p3) * y + p2) * y + p1) * y + p0) / ((((y * q4 + q3) * y + q2) * y + q1) * y + q0);
    }
    if (p < 0.5) z = -z;
    x = sigma * z + mu;
    return 0;
}

double NORMAL_INVERSE_MS(double p, double mu, double sigma, int32_t& status) {
    double x = 0.0;
    status = NORMAL_INVERSE(p, mu, sigma, x);
    return x;
}

double STD_NORMAL_INVERSE(double p) {
    double x = 0.0;
    NORMAL_INVERSE(p, 0.0, 1.0, x);
    return x;
}

double STD_NORMAL_DENSITY(double x) { return 0.3989422804014327 * std::exp(-x * x / 2.0); }

double UNIFORM_INVERSE(double p, double low, double high, int32_t& status) {
    if (low > high || p < 0.0 || p > 1.0) {
        status = INVERSE_ARGUMENT_INVALID;
        return 0.0;
    }
    status = 0;
    return low + p * (high - low);
}

double EXPONENTIAL_INVERSE(double p, double mean, int32_t& status) {
    if (mean < 0.0 || p < 0.0 || p > 1.0) {
        status = INVERSE_ARGUMENT_INVALID;
        return 0.0;
    }
    status = 0;
    double u = 1.0 - p;
    // Keeps p = 1 finite: the result is then about 25.33 times the mean.
    if (u == 0.0) u = 1e-11;
    return -mean * std::log(u);
}

double TRIANGULAR_INVERSE(double p, double low, double mode, double high) {
    // With low = high the ratio is not a number, the test fails and the
    // second form gives high.
    if (p <= (mode - low) / (high - low)) return low + std::sqrt(p * (mode - low) * (high - low));
    return high - std::sqrt((1.0 - p) * (high - low) * (high - mode));
}

// ---- pseudo-random numbers ------------------------------------------------------

void RAND_UNIFORM(double& seed, double& result) {
    constexpr int64_t MODULUS = 2147483647;   // 2^31 - 1
    const double magnitude = std::fabs(seed);
    const double f = magnitude - std::floor(magnitude);
    // The caller gets this fraction back, not the generator's next state, so calling again with it
    // repeats the same number. A seed of -3.25 becomes 0.25.
    seed = f;
    int64_t k = static_cast<int32_t>(f * 2147483648.0);
    // 0 and MODULUS are both congruent to 0, where a multiplicative generator would stay for good.
    if (k < 1 || k > MODULUS - 1) k = 1;
    // Two multiplicative steps modulo 2^31 - 1 by approximate factoring
    // (MODULUS = a * quotient + remainder), which never overflows 32 bits.
    auto step = [](int64_t c, int64_t a, int64_t quotient, int64_t remainder) {
        // Computes a * c modulo MODULUS. First step with c = 100778: 0 - 5245, and adding MODULUS
        // gives 2147478402 = 21309 * 100778.
        c = a * (c % quotient) - remainder * (c / quotient);
        return c < 0 ? c + MODULUS : c;
    };
    k = step(k, 21309, 100778, 5245);
    k = step(k, 34865, 61594, 8837);
    // The factor is 2^-31; as k lies in 1..MODULUS - 1, the result reaches neither 0 nor 1.
    result = static_cast<double>(k) * 4.656612873077393e-10;
}

// ---- distribution functions of the solver library's sampler ---------------------------

double EVAL_DISTRIBUTION(PRXTYPE& st, int32_t type, const double parameters[3], int32_t kind, double x,
                         int32_t& status) {
    int error = 0;
    intptr_t sampler = W_KSsampCreate(&st.KSENV, type, &error);
    if (sampler == 0 || error != 0) {
        // A sampler handed back together with an error still has to be released here.
        if (sampler != 0) W_KSsampDelete(&sampler);
        status = EVAL_DIST_NO_SAMPLER;
        return 0.0;
    }
    double value = 0.0;
    status = 0;
    // Stops at the first refused parameter; the evaluation below runs only when all three were
    // accepted.
    for (int index = 0; index < 3 && status == 0; ++index) {
        if (W_KSsampSetDistrParam(&sampler, index, parameters[index]) != 0) status = EVAL_DIST_REFUSED;
    }
    if (status == 0 && W_KSsampEvalDistr(&sampler, kind, x, &value) != 0) status = EVAL_DIST_REFUSED;
    // Reached after success and after refusal alike, so the sampler does not outlive the call.
    W_KSsampDelete(&sampler);
    return status == 0 ? value : 0.0;
}
