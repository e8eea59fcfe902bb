// Probability and queueing functions: the normal distribution, log gamma,
// binomial, Poisson, hypergeometric, Erlang loss and delay, finite-source
// queue. The discrete routines sum probability terms relative to the term of
// a start state near the mean, outward until the terms fall to a relative
// cutoff, and interpolate linearly over fractional counts. Counts are held
// as doubles (exact for every integer that can matter here).
//
// Several quantities are rounded to single precision on purpose, and the
// cutoffs are single-precision literals: the published digits of these
// functions depend on it.
#include <algorithm>
#include <cmath>

#include "engine/executor/numeric_functions.h"

namespace {

// Binomial and Poisson cases reaching beyond this count use the normal distribution instead of
// summing.
constexpr double TWO_POW_30 = 1073741824.0;
// The Erlang routines leave summation for normal approximations from this size on.
constexpr double TWO_POW_31 = 2147483648.0;
// The density constant of the normal polynomial and of @PSL (ten digits).
constexpr double NORMAL_DENSITY_10 = 0.3989422803;

// Where it is applied to a factor or weight, the rounding changes the low digits of the result, so
// it cannot be dropped as redundant.
double single(double v) { return static_cast<double>(static_cast<float>(v)); }

// Running sums over the relative terms t(k) of a discrete distribution:
// T all terms, LO the terms with k <= J, tJ1 the term of k = J + 1.
struct TermSums {
    // The start state's term is 1 by definition and the others are relative to it. The final
    // division by T turns sums into probabilities, so no factorials or tiny powers are needed.
    double J = 0.0;
    double T = 1.0;
    double LO = 0.0;
    double tJ1 = 0.0;

    // Books the start state itself: T already holds its 1, and LO or tJ1 gets it if it lies at or
    // below J, or at J + 1. Callers must therefore add only the other states, each once.
    TermSums(double j, double mode) : J(j) {
        LO = j >= mode ? 1.0 : 0.0;
        tJ1 = j + 1.0 == mode ? 1.0 : 0.0;
    }
    void add(double k, double t) {
        T += t;
        if (k <= J) LO += t;
        if (k == J + 1.0) tJ1 = t;
    }
    // Cumulative probability at X = J + f, linear between J and J + 1.
    double cumulative(double f) const { return (LO + f * tJ1) / T; }
};

}  // namespace

// ---- normal distribution and log gamma --------------------------------------

void NORMAL_CDF(double x, double& phi, double& hint) {
    constexpr double b1 = 0.319381530, b2 = -0.356563782, b3 = 1.781477937, b4 = -1.821255978,
                     b5 = 1.330274429;
    hint = x;
    // The magnitude is capped at 8, so larger arguments all give the same value.
    const double t = std::min(std::fabs(x), 8.0);
    const double k = 1.0 / (1.0 + 0.2316419 * t);
    const double poly = k * (b1 + k * (b2 + k * (b3 + k * (b4 + k * b5))));
    double y = 1.0 - NORMAL_DENSITY_10 * std::exp(-t * t / 2.0) * poly;
    // Approximation error near 0 could put y just under 0.5, and the two halves would then cross
    // at x = 0.
    y = std::max(y, 0.5);
    phi = x >= 0.0 ? y : 1.0 - y;
}

// phi must be the probability for the same z. z = 1 with phi = 0.84134 gives 0.24197 - 0.15866 =
// 0.0833.
double NORMAL_LINEAR_LOSS(double z, double phi) {
    return NORMAL_DENSITY_10 * std::exp(-z * z * 0.5) - z * (1.0 - phi);
}

void LOG_GAMMA(double X, double& value, double& excess) {
    const double x = std::min(X, 1e31);
    if (x <= 8e-8) {
        value = single(16.63555);
        excess = (1.0 - x) + 8e-8;
        return;
    }
    excess = 0.0;
    double y = x;
    double c = 0.0;
    // The series needs a large argument, so small ones are shifted up to at least 7 by Gamma(x +
    // 1) = x Gamma(x), and c takes the product out again. x = 5: p = 5 * 6 = 30, y = 7, and 720 /
    // 30 = 24 = Gamma(5).
    if (x < 7.0) {
        double p = 1.0;
        while (y < 7.0) {
            p *= y;
            y += 1.0;
        }
        c = -std::log(p);
    }
    const double z = (1.0 / y) * (1.0 / y);
    value = (y - 0.5) * std::log(y) + 0.918938533204673 - y + c +
            (((-0.000595238095238 * z + 0.000793650793651) * z - 0.002777777777778) * z +
             0.083333333333333) /
                y;
}

// ---- binomial -------------------------------------------------------------------

void BINOMIAL_TERMS(double NT, double P, double X, double& r) {
    // Penalties of both arguments add up, so the result gets less negative as either one nears its
    // domain.
    double v = 0.0;
    if (NT < 0.0) v = 100.0 * NT - 0.5;
    if (P < 0.0) {
        v = v - 0.5 + 100.0 * P;
    } else if (P > 1.0) {
        v = v - 0.5 - 100.0 * P;
    }
    if (v < 0.0) {
        r = v;
        return;
    }
    if (X < 0.0) {
        r = 0.0;
        return;
    }
    if (X >= NT) {
        r = 1.0;
        return;
    }
    const double cutoff = single(1e-8);
    // P = 1 makes this infinite; the first downward term is then 0 and the whole mass stays at NT.
    const double odds = P / (1.0 - P);
    const double M = std::floor(NT * P);
    const double J = std::floor(X);
    TermSums sums(J, M);
    if (M > 0.0) {
        double t = 1.0;
        for (double k = M, steps = 0.0; steps < M && t > cutoff; k -= 1.0, steps += 1.0) {
            t = t * k / ((NT - k + 1.0) * odds);
            sums.add(k - 1.0, t);
        }
    }
    // The upward pass starts again from the relative term 1 of state M.
    double t = 1.0;
    // The step limit bounds the running time when the terms fall slowly.
    for (double k = M + 1.0, steps = 0.0; k <= NT && t > cutoff && steps < 10000000.0; k += 1.0, steps += 1.0) {
        t = t * single(NT - k + 1.0) * odds / k;
        sums.add(k, t);
    }
    r = sums.cumulative(X - J);
}

void BINOMIAL_CDF(double N, double P, double X, double& r, double& hint) {
    const double m = N * P;
    const double V = (1.0 - P) * m;
    // The hint is the distance from the mean once X is at least two standard deviations away,
    // where the function is nearly flat; closer in it is 0.
    hint = (X - m) * (X - m) >= 4.0 * V ? std::fabs(X - m) : 0.0;
    // Five standard deviations above the mean must stay below the count limit, otherwise the
    // normal distribution answers.
    if (V > 0.0 && m + 5.0 * std::sqrt(V) > TWO_POW_30) {
        NORMAL_CDF((X - m) / std::sqrt(V), r, hint);
        return;
    }
    // A number of trials between -1 and 0 is refused like any negative one
    // (truncated to 0 it would pass as a valid count).
    const double NI = N < 0.0 ? N : N < TWO_POW_30 ? std::trunc(N) : N;
    BINOMIAL_TERMS(NI, P, X, r);
    // Linear between whole trial counts: N = 10.25 takes 0.75 of the value for 10 and 0.25 of that
    // for 11. Negative N equals NI and skips this.
    if (NI < N) {
        double rb = 0.0;
        BINOMIAL_TERMS(NI + 1.0, P, X, rb);
        r = (NI + 1.0 - N) * r + (N - NI) * rb;
    }
}

// ---- Poisson ---------------------------------------------------------------------

void POISSON_CDF_LOSS(double A, double X, double& P, double& L, double& R) {
    // A zero mean puts all probability at 0. This branch also keeps A out of the divisions below.
    if (A <= 0.0) {
        R = X - A;
        if (A < 0.0) {
            P = L = 1000.0 * A - 0.5;
        } else if (X >= 0.0) {
            P = 1.0;
            L = 0.0;
        } else {
            P = 0.0;
            L = A - X;
        }
        return;
    }
    // Every count exceeds a negative X, so the loss is exactly the mean minus X.
    if (X < 0.0) {
        P = 0.0;
        L = A - X;
        R = X - A;
        return;
    }
    const double s = static_cast<double>(std::sqrt(static_cast<float>(A)));
    const double z = (X - A) / s;
    // The test on A keeps small, skewed cases in the sum: A = 0.01, X = 1 has z = 9.9, yet more
    // than one arrival still has a probability of about 5e-5.
    if (z >= 6.0 && A > 6.0) {
        P = 1.0;
        L = 0.0;
        R = X - A;
        return;
    }
    if (z <= -5.0) {
        P = 0.0;
        L = A - X;
        R = X - A;
        return;
    }
    const float U = static_cast<float>(A + 6.0 * s);
    if (static_cast<double>(U) > TWO_POW_30) {
        double hint = 0.0;
        NORMAL_CDF(z, P, hint);
        R = hint;
        // The unit normal loss at z, scaled back by the standard deviation.
        L = s * (NORMAL_DENSITY_10 * std::exp(-z * z / 2.0) - z * (1.0 - P));
        return;
    }
    const double cutoff = single(1e-11);
    const double J = std::floor(X);
    const double f = X - J;
    const double KMAX = std::floor(static_cast<double>(U + 6.0f));
    const double M = std::floor(A);
    double T = 1.0;
    // LO sums the terms up to J, and S1 the same terms weighted by X - k, which the loss needs.
    // The start state M is booked here because the loops add only its neighbours.
    double LO = 0.0, S1 = 0.0;
    if (J >= M) {
        LO = 1.0;
        S1 = single(X - M);
    }
    double tJ1 = J + 1.0 == M ? 1.0 : 0.0;
    auto add = [&](double k, double t) {
        T += t;
        if (k <= J) {
            LO += t;
            S1 += single(X - k) * t;
        }
        if (k == J + 1.0) tJ1 = single(t);
    };
    double t = 1.0;
    for (double k = M; k > 0.0 && t > cutoff; k -= 1.0) {
        t = t * k / A;
        add(k - 1.0, t);
    }
    t = 1.0;
    for (double k = M + 1.0; k <= KMAX && t > cutoff; k += 1.0) {
        t = t * A / k;
        add(k, t);
    }
    P = (LO + f * tJ1) / T;
    // Uses E[max(K - X, 0)] = A - X + E[max(X - K, 0)], so the finite lower sum is enough. A = 1,
    // X = 1: S1 = 1, T = 2.71828, loss 0.3679. Rounding could make it slightly negative, hence the
    // floor at 0.
    L = std::max(0.0, A - X + S1 / T);
    // The distance from the mean is given only when the summed terms lie entirely on one side of
    // X, where P is flat.
    R = (LO <= 0.0 || LO >= T) ? X - A : 0.0;
}

// ---- hypergeometric -------------------------------------------------------------

void HYPERGEOMETRIC_TERMS(double POP, double G, double NS, double X, double& r, double& hint) {
    // Each violated condition adds its own penalty, so several faults give a more negative result
    // than one.
    double v = 0.0;
    if (NS < 0.0) v += 100.0 * NS - 0.5;
    if (POP < NS) v += -0.5 + 100.0 * (POP - NS);
    if (G < 0.0) v += -0.5 + 100.0 * G;
    if (G > POP) v += -10.0 - 100.0 * (G - POP);
    if (v < 0.0) {
        r = v;
        hint = 0.0;
        return;
    }
    if (X < 0.0) {
        r = 0.0;
        hint = 1e-5 - X;
        return;
    }
    if (X >= NS) {
        r = 1.0;
        // The guard covers an empty population, for which the mean NS * G / POP does not exist.
        hint = POP != 0.0 ? X - NS * G / POP + 1e-5 : X + 1e-5;
        return;
    }
    if (X >= G) {
        r = 1.0;
        hint = X - G + 1e-5;
        return;
    }
    const double cutoff = single(1e-13);
    // POP is positive here: it is at least NS, and NS exceeds X, which is not negative.
    const double M = std::floor(NS * G / POP);
    const double J = std::floor(X);
    TermSums sums(J, M);
    hint = 0.0;
    if (M > 0.0) {
        // Negative room means the sample is larger than the number of bad items, so at least -room
        // good ones must be drawn. POP = 10, G = 8, NS = 5: room = -3, M = 4, and one step down
        // reaches the lowest possible state 3.
        const double room = POP - NS - G;
        const double steps = room >= 0.0 ? M : std::floor(0.9999 + (room + M));
        double t = 1.0;
        double KL = M;
        for (double k = M, n = 0.0; n < steps && t > cutoff; k -= 1.0, n += 1.0) {
            t = t * k * (POP - G - NS + k) / ((NS - k + 1.0) * (G - k + 1.0));
            sums.add(k - 1.0, t);
            KL = k - 1.0;
        }
        // X lies more than one state below the lowest one summed, so nothing counts; the hint
        // tells how far.
        if (X < KL - 1.0) {
            r = 0.0;
            hint = (KL - 1.0) - X;
            return;
        }
    }
    if (M + 1.0 <= NS) {
        // No more good items can be drawn than the sample or the population holds; a fractional G
        // is rounded up.
        const double highest = G >= NS ? NS : std::floor(G + 0.9999);
        double t = 1.0;
        double k = M + 1.0;
        for (; k <= highest && t > cutoff; k += 1.0) {
            t = t * (G - k + 1.0) * (NS - k + 1.0) / (k * (POP - G - NS + k));
            sums.add(k, t);
        }
        // The terms died out before the highest state and X lies beyond that point, where the
        // curve is flat.
        if (k <= highest && X > k) hint = X - k;
    }
    r = sums.cumulative(X - J);
}

void HYPERGEOMETRIC_CDF(double POP, double G, double N, double X, double& r, double& hint) {
    if (N > 2147483646.0) {
        r = 2147483646.0 - N;
        return;
    }
    // A sample size between -1 and 0 is refused like any negative one.
    const double K = N < 0.0 ? N : std::trunc(N);
    HYPERGEOMETRIC_TERMS(POP, G, K, X, r, hint);
    if (K == N) return;
    double ra = 0.0, rh = 0.0;
    HYPERGEOMETRIC_TERMS(POP, G, K + 1.0, X, ra, rh);
    // N = 5.25 weights the sample size 6 by w = 0.25 and size 5 by w1 = 0.75; the hints are
    // blended in the same way.
    const double w = single(N - K);
    const double w1 = single(K + 1.0 - N);
    r = w * ra + w1 * r;
    hint = w * rh + w1 * hint;
}

// ---- Erlang loss and delay ------------------------------------------------------

namespace {

constexpr double ERLANG_SQRT_2PI = static_cast<double>(2.5066283f);

// The Poisson terms A^k/k! up to N relative to a reference term: tN the
// term of N, T the sum of the terms summed. false when the terms climbing
// from the mode to N fall to the cutoff before N (the result is then 0).
bool erlang_terms(double A, double N, double cutoff, double& tN, double& T) {
    const double M = std::floor(A);
    T = 1.0;
    double start = N;
    tN = 1.0;
    if (M < N) {
        double t = 1.0;
        double k = M + 1.0;
        for (; k <= N && t > cutoff; k += 1.0) {
            t = t * A / k;
            T += t;
        }
        // k still at or below N means that the cutoff ended the climb.
        if (k <= N) return false;
        tN = t;
        start = M;
    }
    double t = 1.0;
    for (double k = start; k >= 1.0 && t > cutoff; k -= 1.0) {
        t = t * k / A;
        T += t;
    }
    return true;
}

// Ten per unit outside the domain, added for both arguments: A = -2, S = -1 gives -30. 0 means
// valid.
double erlang_penalty(double A, double S) {
    double v = S < 0.0 ? 10.0 * S : 0.0;
    if (A < 0.0) v += 10.0 * A;
    return v;
}

// Keeps the hint only where the result sits at 0 or 1 and gives no slope of its own.
void clear_hint_inside(double r, double cutoff, double& hint) {
    if (cutoff < r && r < 1.0 - cutoff) hint = 0.0;
}

}  // namespace

void ERLANG_LOSS(double A, double S, double& r, double& hint) {
    const double cutoff = single(1e-14);
    hint = S - A;
    const double v = erlang_penalty(A, S);
    if (v < 0.0) {
        r = v;
        return;
    }
    // A zero load must leave here, as it is a divisor further down.
    if (A == 0.0) {
        r = 0.0;
        return;
    }
    if (S > 6.0 || A >= TWO_POW_31) {
        const double z = (S - A) / std::sqrt(A);
        // With capacity six standard deviations above the load, the loss counts as 0.
        if (z >= 6.0) {
            r = 0.0;
            return;
        }
        if (S >= TWO_POW_31 || A >= TWO_POW_31) {
            double phi = 0.0, h = 0.0;
            NORMAL_CDF(z, phi, h);
            // Normal density over cumulative probability replaces the term ratio; the test on phi
            // avoids dividing by almost nothing.
            r = phi <= cutoff ? 1.0 : std::exp(-z * z / 2.0) / (std::sqrt(A) * ERLANG_SQRT_2PI * phi);
            clear_hint_inside(r, cutoff, hint);
            return;
        }
    }
    const double N = std::floor(S);
    const double f = S - N;
    double tN = 0.0, T = 0.0;
    if (!erlang_terms(A, N, cutoff, tN, T)) {
        r = 0.0;
    } else {
        // The next term follows from tN, so the loss for N + 1 servers needs no second sum. A = 2,
        // S = 3.5: 0.5 * 0.2105 + 0.5 * 0.0952 = 0.1529.
        const double tN1 = tN * A / (N + 1.0);
        r = (1.0 - f) * tN / T + f * tN1 / (T + tN1);
    }
    clear_hint_inside(r, cutoff, hint);
}

void ERLANG_BUSY(double A, double S, double& r, double& hint) {
    const double cutoff = single(1e-14);
    hint = (S - 1.0) - A;
    const double v = erlang_penalty(A, S);
    if (v < 0.0) {
        r = v;
        return;
    }
    // Load at or above capacity means that every arrival waits. It also keeps rho below 1, so the
    // divisions by 1 - rho below are defined.
    if (A >= S) {
        r = 1.0;
        return;
    }
    if (S > 6.0) {
        if (A <= 0.0) {
            r = 0.0;
            return;
        }
        const double z = (S - A) / std::sqrt(A);
        if (z >= 6.0) {
            r = 0.0;
            return;
        }
        if (S >= TWO_POW_31) {
            const double rho = A / S;
            const float g = static_cast<float>(1.0 / (1.0 - rho));
            double phi = 0.0, h = 0.0;
            NORMAL_CDF(z, phi, h);
            const float H = static_cast<float>(std::sqrt(A) * phi * ERLANG_SQRT_2PI * std::exp(z * z / 2.0));
            // The same waiting ratio with the sum of terms replaced by its normal approximation H,
            // relative to the term of S.
            r = static_cast<double>(g / (H + g));
            clear_hint_inside(r, cutoff, hint);
            return;
        }
    }
    const double N = std::floor(S);
    double tN = 0.0, T = 0.0;
    if (!erlang_terms(A, N, cutoff, tN, T)) {
        r = 0.0;
    } else {
        const double rho = A / S;
        // The states beyond N form a geometric series with ratio rho, and W is its sum. A = 2, S =
        // 3: W = 1.3333, T = 4.5 and r = (0.6667 + 1.3333) / 4.5 = 0.4444.
        const double W = tN * rho / (1.0 - rho);
        T += W;
        r = ((N + 1.0 - S) * tN + W) / T;
    }
    clear_hint_inside(r, cutoff, hint);
}

// ---- finite-source queue --------------------------------------------------------

double FINITE_SOURCE_TERMS(double SI, double CT, double A, double START) {
    const double K0 = CT < START ? std::floor(CT) : START;
    double NUM = K0;
    double T = 1.0;
    if (CT > K0) {
        float B = static_cast<float>(std::min(K0, SI));
        const double TOP = CT >= 32767.0 ? 32766.0 : std::floor(CT - 1.0);
        double t = 1.0;
        for (double k = K0; k <= TOP; k += 1.0) {
            // B is the number of busy servers in the state being entered, which stops growing at
            // SI.
            if (B < SI) B += 1.0f;
            t = t * A * (1.0 - k / CT) / B;
            T += t;
            NUM += (k + 1.0) * t;
            if (t < 1e-12) break;
        }
    }
    if (K0 > 0.0) {
        float B = static_cast<float>(std::min(K0, SI));
        double t = 1.0;
        for (double k = K0 - 1.0; k >= 0.0; k -= 1.0) {
            t = t * B / ((1.0 - k / CT) * A);
            NUM += k * t;
            T += t;
            // Must follow the use of B: the step into state k divides out the servers busy in k +
            // 1, and only states below SI have fewer.
            if (k < SI) B -= 1.0f;
            if (t < 1e-12) break;
        }
    }
    return NUM / T;
}

void FINITE_SOURCE_QUEUE(double S, double C, double A, double& r, double& hint) {
    double v = 0.0;
    if (S < 1.0) v = 100.0 * S - 101.0;
    if (C < 0.0) v -= 1000.0 * (1.0 - C);
    if (A < 0.0) v -= 1000.0 * (1.0 - A);
    if (v < 0.0) {
        r = v;
        hint = 0.0;
        return;
    }
    // No customers and no load: nobody is ever in the system.
    const double E = (A == 0.0 && C == 0.0) ? 0.0 : A / (A / C + 1.0);
    if (S >= C) {
        r = E;
        hint = S - C;
        return;
    }
    hint = 0.0;
    // Estimate for servers that are all busy, where the arrivals A * (1 - F / C) match S. The
    // larger of both estimates is used.
    const double F = A > 0.0 ? C * (1.0 - S / A) : 0.0;
    const double E0 = std::max(E, F);
    if (E0 > S) {
        // Deep in saturation the estimate replaces the sum.
        if (E0 > S + 25.0 && A * (1.0 / S - 1.0 / C) > 15.0) {
            r = E0;
            return;
        }
    } else {
        const float spread = 4.0f * std::sqrt(static_cast<float>(E0));
        // Four standard deviations of spare servers make waiting negligible, so the estimate
        // stands. A = 0 ends here at the latest, before the sums that divide by A.
        if (S >= E0 + static_cast<double>(spread)) {
            r = E0;
            return;
        }
    }
    if (S > 32700.0) {
        r = E0;
        return;
    }
    const double START = std::floor(E0 + 1.0);
    const double SI = std::floor(S);
    const double FS = single(S - SI);
    double CI = C, FC = 0.0;
    // Larger populations keep their fraction and are not interpolated, so FC stays 0.
    if (C <= 32700.0) {
        CI = std::floor(C);
        FC = single(C - CI);
    }
    const double R00 = FINITE_SOURCE_TERMS(SI, CI, A, START);
    const double R11 = (FS > 0.0 && FC > 0.0) ? FINITE_SOURCE_TERMS(SI + 1.0, CI + 1.0, A, START) : 0.0;
    // Interpolates over the triangle of whole counts that contains (FS, FC). FS = 0.5, FC = 0.25
    // gives 0.5 * R00 + 0.25 * R10 + 0.25 * R11. A corner left at 0 above has weight 0.
    if (FS >= FC) {
        const double R10 = FS > 0.0 ? FINITE_SOURCE_TERMS(SI + 1.0, CI, A, START) : 0.0;
        r = R00 + FS * (R10 - R00) + FC * (R11 - R10);
    } else {
        const double R01 = FINITE_SOURCE_TERMS(SI, CI + 1.0, A, START);
        r = R00 + FC * (R01 - R00) + FS * (R11 - R01);
    }
}
