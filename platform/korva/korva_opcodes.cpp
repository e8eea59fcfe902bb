// The value and the partial derivatives of each opcode of the scalar
// instruction code. Elementary functions have exact partials; the functions
// of probability distributions, the log mean temperature difference and the
// user function are differentiated by central differences of the function
// itself, the only derivative they offer.
#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/math/special_functions/digamma.hpp>

#include "constant_fold.h"
#include "korva_distributions.h"
#include "korva_instruction.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInvSqrt2Pi = 0.3989422804014327;

double normal_density(double a) { return kInvSqrt2Pi * std::exp(-0.5 * a * a); }
// Through erfc rather than 1 - erfc the lower tail keeps its digits: at a = -10 the result is a
// tiny positive number, where a difference from 1 would round to 0.
double normal_cdf(double a) { return 0.5 * std::erfc(-a / std::sqrt(2.0)); }

const ScalarOpcodeInfo* info_of(int opcode) {
    // The table is indexed by opcode minus KSOP_FIRST, so the range test must come before the
    // lookup. Callers have to test for the null that an opcode outside the range gives.
    if (opcode < KSOP_FIRST || opcode > KSOP_LAST) return nullptr;
    return &SCALAR_OPCODE_INFO[opcode - KSOP_FIRST];
}

// Codes that are no function of stack values: the random variables of a
// stochastic model, the marker word and cone rows.
bool unsupported(int opcode) {
    switch (opcode) {
        case KSOP_PUSHRNDV:
        case KSOP_MARKER:
        case KSOP_EP_POSD:
            return true;
        default: return false;
    }
}

// Distribution-backed opcodes: parameters then the point (or probability).
int distribution_value(const ScalarOpcodeInfo& info, const double* a, int n, double& value) {
    // The last of the n operands is the point or probability and those before it are parameters.
    // Slots the distribution's operands do not fill stay 0, and value is written only on success.
    double parameters[DIST_PARAMETER_COUNT] = {0.0, 0.0, 0.0};
    for (int k = 0; k < n - 1 && k < DIST_PARAMETER_COUNT; ++k) parameters[k] = a[k];
    double result = 0.0;
    if (distribution_evaluate(info.distribution, parameters, info.kind, a[n - 1], result) != KSERR_NONE)
        return KSERR_NUMERIC_ERROR;
    value = result;
    return KSERR_NONE;
}

// Negative digits round to the left of the decimal point: 1234 with digits -2 and mode 0 scales to
// 12.34, rounds to 12 and returns 1200.
double round_digits(double a, double digits, int mode) {
    // digits arrives as a double, so a result such as 1.999999999 must count as 2. The nudge away
    // from zero before truncation does this.
    int d = static_cast<int>(std::trunc(digits + (digits >= 0 ? 1e-8 : -1e-8)));
    if (d > 14) d = 14;
    if (d < -14) d = -14;
    const double scale = std::pow(10.0, d);
    const double scaled = a * scale;
    // A product that falls just short of a half is lifted over it. 1.005 * 100 is stored as
    // 100.49999999999999; the nudge makes it slightly more than 100.5, so two digits give 1.01 and
    // not 1.
    const double nudged = scaled + std::copysign(std::fabs(scaled) * 1e-14, scaled);
    double r;
    // Mode 1 works the other way round from the nudge: it takes 1e-9 off before the ceiling, so
    // that a scaled value of 2.0000000001, which is noise above 2, stays 2 and does not become 3.
    if (mode == 0) r = std::round(nudged);             // half away from zero
    else if (mode == 1) r = std::copysign(std::ceil(std::fabs(scaled) - 1e-9), scaled);  // away from zero
    else r = std::trunc(nudged);                       // toward zero
    return r / scale;
}

// The Poisson count K with mean a at a real point x: the cumulative
// probability, linear between the integers around x, or the linear loss
// E[max(K - x, 0)], exact for every real x.
int poisson_cumulative_or_loss(double mean, double x, bool loss, double& v) {
    // Written as a negated comparison so that a NaN mean is rejected along with zero and negative
    // ones.
    if (!(mean > 0.0) || !std::isfinite(x)) return KSERR_NUMERIC_ERROR;
    // The count is at least 0, so below 0 no probability has accumulated and max(K - x, 0) is K -
    // x itself, with mean a - x.
    if (x < 0.0) {
        v = loss ? mean - x : 0.0;
        return KSERR_NONE;
    }
    const double whole = std::floor(x);
    // The sum below takes one step per integer up to x; this bounds its length and keeps the
    // conversion to int in range.
    if (whole > 1e7) return KSERR_NUMERIC_ERROR;
    // The loss uses E[max(K - x, 0)] = mean - x + E[max(x - K, 0)], whose last part is the finite
    // sum `below`. With mean 1 and x = 1, below is 1 * 0.3679 + 0, so the loss is 0.3679. At x =
    // 1.5 the cumulative probability is 0.7358 + 0.5 * 0.1839 = 0.8277.
    double p = std::exp(-mean), cumulative = 0.0, below = 0.0;  // below: sum over k <= x of (x - k) p_k
    for (int k = 0; k <= static_cast<int>(whole); ++k) {
        cumulative += p;
        below += (x - k) * p;
        p *= mean / (k + 1);
    }
    // p is now the probability of whole + 1.
    v = loss ? mean - x + below : std::min(1.0, cumulative + (x - whole) * p);
    return KSERR_NONE;
}

// ---- Queueing functions ----------------------------------------------------------------------

constexpr double kQueueCutoff = 9.9999998245167e-15;  // 1e-14 in single precision
constexpr double kHuge = 2147483648.0;                // 2^31

// Poisson terms A^k/k! relative to a reference, summed up to N = floor(S):
// total receives the sum, at_n the term of N. False when the climb from the
// mode dies out before N (the loss or delay is then 0).
bool erlang_terms(double a, double s, double& total, double& at_n) {
    // A^k/k! is largest at k = floor(a). The reference term, set to 1, is that one or the term of
    // N if N is smaller, so neither the power nor the factorial is ever formed and cannot
    // overflow.
    const double m = std::floor(a), n = std::floor(s);
    double start = n;
    total = 1.0;
    at_n = 1.0;
    if (m < n) {
        double t = 1.0;
        // Climbs from the mode to N by the ratio a/k of neighbouring terms. For a = 2 and s = 3
        // the single step gives 2/3, the term of 3 relative to that of 2.
        for (double k = m + 1; k <= n; ++k) {
            t = t * a / k;
            total += t;
            // The term of N itself may be below the cutoff and is still returned; the climb is
            // given up only when terms remain after the small one.
            if (t <= kQueueCutoff && k < n) return false;
        }
        at_n = t;
        start = m;
    }
    double t = 1.0;
    // Descends to the term of 0 by the ratio k/a. start is at most floor(a), so the ratio is at
    // most 1 and the terms never grow again after the cutoff. For a = 2, s = 3 it adds 1 and 0.5
    // to 1.6667; the term of N over the total is then 0.6667 / 3.1667 = 0.2105, the loss with 3
    // servers.
    for (double k = start; k >= 1 && t > kQueueCutoff; --k) {
        t = t * k / a;
        total += t;
    }
    return true;
}

// Erlang's loss (B) formula for a load a and s servers, linear between whole server counts.
int erlang_loss(double a, double s, double& v) {
    if (a < 0 || s < 0) return KSERR_NUMERIC_ERROR;
    // Has to precede the division by sqrt(a) below.
    if (a == 0) return v = 0.0, KSERR_NONE;
    if (s > 6 || a >= kHuge) {
        // z counts how many standard deviations of a Poisson load the servers lie above its mean.
        // From 6 on the loss is taken as 0: a = 100 with s = 160 gives exactly 6. With few servers
        // the sum is short and is used directly.
        const double z = (s - a) / std::sqrt(a);
        if (z >= 6) return v = 0.0, KSERR_NONE;
        // At these sizes floor and term-by-term sums are replaced by the normal approximation,
        // density over cumulative probability. Where that probability vanishes the servers are far
        // below the load and the loss is 1.
        if (s >= kHuge || a >= kHuge) {
            const double phi = normal_cdf(z);
            v = phi <= kQueueCutoff ? 1.0 : std::exp(-z * z / 2) / (std::sqrt(a) * 2.5066282749176025 * phi);
            return KSERR_NONE;
        }
    }
    double total = 0.0, tn = 0.0;
    if (!erlang_terms(a, s, total, tn)) return v = 0.0, KSERR_NONE;
    // One more ratio step gives the term of n + 1, so both neighbouring whole-server losses come
    // from a single summation. For a = 2, s = 2.5 they are 1 / 2.5 = 0.4 and 0.6667 / 3.1667 =
    // 0.2105, and the result is 0.3053.
    const double n = std::floor(s), f = s - n, next = tn * a / (n + 1);
    v = (1 - f) * tn / total + f * next / (total + next);
    return KSERR_NONE;
}

// Erlang's delay (C) formula, continuous in s.
int erlang_busy(double a, double s, double& v) {
    if (a < 0 || s < 0) return KSERR_NUMERIC_ERROR;
    // With the load at or above the servers the queue has no steady state and every arrival waits.
    // The early return also keeps 1 - rho positive in the divisions below.
    if (a >= s) return v = 1.0, KSERR_NONE;
    if (s > 6) {
        if (a <= 0) return v = 0.0, KSERR_NONE;
        const double z = (s - a) / std::sqrt(a);
        if (z >= 6) return v = 0.0, KSERR_NONE;
        if (s >= kHuge) {
            const double g = 1 / (1 - a / s);
            const double h = std::sqrt(a) * normal_cdf(z) * 2.5066282749176025 * std::exp(z * z / 2);
            return v = g / (h + g), KSERR_NONE;
        }
    }
    double total = 0.0, tn = 0.0;
    if (!erlang_terms(a, s, total, tn)) return v = 0.0, KSERR_NONE;
    // waiting is the geometric tail of all states above n, tn * (rho + rho^2 + ...). For a = 1, s
    // = 2: tn = 0.5, total = 2.5, rho = 0.5 and waiting = 0.5, so the delay probability is (0.5 +
    // 0.5) / 3 = 1/3.
    const double n = std::floor(s), rho = a / s, waiting = tn * rho / (1 - rho);
    // The weight n + 1 - s of the term of n fades to 0 as s nears the next whole number. What is
    // left there equals the formula for n + 1 servers, which makes the function continuous.
    v = ((n + 1 - s) * tn + waiting) / (total + waiting);
    return KSERR_NONE;
}

// The expected number in a finite-source queue with si (whole) servers and
// ct customers of total load a, from the stationary distribution around a start state.
double finite_source_terms(double si, double ct, double a, double start) {
    // The start state gets relative probability 1 and the sums run outward from it both ways. num
    // collects state times probability, total the probabilities, and their quotient is the mean. A
    // start near the bulk of the distribution lets both loops end early.
    const double k0 = ct < start ? std::floor(ct) : start;
    double num = k0, total = 1.0;
    if (ct > k0) {
        // b is the number of busy servers in the state being entered, min(k + 1, si). It is raised
        // before use because the step goes from k to k + 1.
        float b = static_cast<float>(std::min(k0, si));
        // The last step enters the state where all customers are in the system; from there the
        // arrival factor 1 - k / ct would be 0.
        const double top = ct >= 32767 ? 32766 : std::floor(ct - 1);
        double t = 1.0;
        for (double k = k0; k <= top; ++k) {
            if (b < si) b = b + 1;
            t = t * a * (1 - k / ct) / b;
            total += t;
            num += (k + 1) * t;
            if (t < 1e-12) break;
        }
    }
    if (k0 > 0) {
        // Going down, b is the number of busy servers in the state being left, k + 1, so it is
        // lowered only after use, and only once k is below the server count. The division needs a
        // > 0; the caller returns earlier when a is 0.
        float b = static_cast<float>(std::min(k0, si));
        double t = 1.0;
        for (double k = k0 - 1; k >= 0; --k) {
            t = t * b / ((1 - k / ct) * a);
            num += k * t;
            total += t;
            if (k < si) b = b - 1;
            if (t < 1e-12) break;
        }
    }
    return num / total;
}

// The expected number in system of the machine-repair model: load a of c
// customers, s servers; linear over fractional servers and customers.
int finite_source_queue(double a, double s, double c, double& v) {
    if (s < 1 || c < 0 || a < 0) return KSERR_NUMERIC_ERROR;
    // The mean when no customer ever waits: each of the c customers is in the system
    // independently. With a = 5 and c = 10 it is 5 / 1.5 = 3.33. It is exact once there is a
    // server for every customer.
    const double e = a / (a / c + 1);
    if (s >= c) return v = e, KSERR_NONE;
    // With all servers busy, arrivals (c - N) * a / c balance s departures, which gives N = c * (1
    // - s / a). The larger of the two limits is the estimate that the shortcuts return and the
    // sums start from.
    const double saturated = a > 0 ? c * (1 - s / a) : 0.0, e0 = std::max(e, saturated);
    // The sums are skipped where one limit clearly holds: far more customers than servers, or
    // servers at least four square roots above the estimate. With an estimate of 4, for example,
    // 12 servers are enough.
    if (e0 > s) {
        if (e0 > s + 25 && a * (1 / s - 1 / c) > 15) return v = e0, KSERR_NONE;
    } else if (s >= e0 + 4 * static_cast<float>(std::sqrt(static_cast<float>(e0)))) {
        return v = e0, KSERR_NONE;
    }
    if (s > 32700) return v = e0, KSERR_NONE;
    const double start = std::floor(e0 + 1), si = std::floor(s);
    const double fs = static_cast<float>(s - si);
    const double ci = c > 32700 ? c : std::floor(c), fc = c > 32700 ? 0.0 : static_cast<float>(c - ci);
    // Up to three whole-number corners are summed. A corner that is not needed is set to 0.0, and
    // its weight fs or fc is then 0 as well, so the placeholder does not enter v.
    const double r00 = finite_source_terms(si, ci, a, start);
    const double r11 = fs > 0 && fc > 0 ? finite_source_terms(si + 1, ci + 1, a, start) : 0.0;
    // The unit square of fractions is split along its diagonal and v is linear on each triangle;
    // the two forms agree where fs equals fc. With fs = 0.5 and fc = 0.25, v is 0.5 r00 + 0.25 r10
    // + 0.25 r11.
    if (fs >= fc) {
        const double r10 = fs > 0 ? finite_source_terms(si + 1, ci, a, start) : 0.0;
        v = r00 + fs * (r10 - r00) + fc * (r11 - r10);
    } else {
        const double r01 = finite_source_terms(si, ci + 1, a, start);
        v = r00 + fc * (r01 - r00) + fs * (r11 - r01);
    }
    return KSERR_NONE;
}

// The pseudo-random number of a seed: a pure function of the seed's fraction.
double random_of_seed(double seed) {
    // Sign and whole part drop out: 0.25, 1.25 and -0.25 give the same number.
    const double f = std::fabs(seed) - std::floor(std::fabs(seed));
    long long c = static_cast<long long>(f * 2147483648.0);
    // 0 and the modulus 2147483647 would both map to 0 in the multiplications that follow, so they
    // are replaced by 1. As the modulus is prime, c then stays from 1 to 2147483646 and the result
    // lies strictly between 0 and 1.
    if (c < 1 || c == 2147483647) c = 1;
    c = 21309 * c % 2147483647;
    c = 34865 * c % 2147483647;
    return c / 2147483648.0;
}

// Value only; partials of the functions without closed-form derivatives
// come from central differences of this.
int value_only(int opcode, const double* a, int n, double& v, const EvalContext* context) {
    // These opcodes are dispatched before the table lookup, so they use the functions above
    // whatever distribution the table names for them.
    switch (opcode) {
        case KSOP_PPS:
        case KSOP_PPL: return poisson_cumulative_or_loss(a[0], a[1], opcode == KSOP_PPL, v);
        case KSOP_PEL: return erlang_loss(a[0], a[1], v);
        case KSOP_PEB: return erlang_busy(a[0], a[1], v);
        case KSOP_PFS: return finite_source_queue(a[0], a[1], a[2], v);
        default: break;
    }
    const ScalarOpcodeInfo* info = info_of(opcode);
    if (info != nullptr && info->distribution != 0) return distribution_value(*info, a, n, v);
    switch (opcode) {
        case KSOP_EP_LMTD:
        case KSOP_EP_RLMTD: {
            if (KScomputeFunction(opcode, a, &v) != KSERR_NONE) return KSERR_NUMERIC_ERROR;
            return KSERR_NONE;
        }
        case KSOP_TRIAINV: {
            const double p = a[0], low = a[1], mode = a[2], high = a[3];
            if (p < 0 || p > 1 || low > mode || mode > high) return KSERR_NUMERIC_ERROR;
            // Must precede the split, which would otherwise be 0 / 0.
            if (high == low) { v = low; return KSERR_NONE; }
            // split is the cumulative probability at the mode, where the two square-root branches
            // meet. For low 0, mode 1 and high 4 it is 0.25, and p = 0.25 gives sqrt(0.25 * 4 * 1)
            // = 1 by the first branch and 4 - sqrt(0.75 * 4 * 3) = 1 by the second.
            const double split = (mode - low) / (high - low);
            v = p <= split ? low + std::sqrt(p * (high - low) * (mode - low))
                           : high - std::sqrt((1 - p) * (high - low) * (high - mode));
            return KSERR_NONE;
        }
        case KSOP_USER: {
            if (context == nullptr || context->usercalc.function == nullptr) return KSERR_NOT_AVAILABLE;
            // The user function takes a pointer it may write through; the copy keeps the caller's
            // operands unchanged.
            std::vector<double> copy(a, a + n);
            double result = 0.0;
            if (context->usercalc.function(context->handle, n, copy.data(), context->usercalc.user_data, &result) != 0)
                return KSERR_NUMERIC_ERROR;
            v = result;
            return std::isfinite(v) ? KSERR_NONE : KSERR_NUMERIC_ERROR;
        }
        default: return KSERR_NOT_AVAILABLE;
    }
}

// Central differences for each argument (one-sided at a domain edge; 0 when
// the function cannot be evaluated on either side).
void difference_partials(int opcode, const double* a, int n, double value, double* d, const EvalContext* context) {
    std::vector<double> x(a, a + n);
    // The finite-source queue interpolates in single precision: a wider step.
    const double step = opcode == KSOP_PFS ? 1e-3 : 1e-6;
    for (int k = 0; k < n; ++k) {
        // The step is relative for large arguments and absolute below 1: with the factor 1e-6, an
        // argument of 1000 moves by 0.001 and one of 0.01 by 0.000001.
        const double h = step * std::max(1.0, std::fabs(a[k]));
        double up = 0.0, down = 0.0;
        x[k] = a[k] + h;
        const bool has_up = value_only(opcode, x.data(), n, up, context) == KSERR_NONE;
        x[k] = a[k] - h;
        const bool has_down = value_only(opcode, x.data(), n, down, context) == KSERR_NONE;
        // Restored before the next argument, so that each difference moves a single coordinate.
        x[k] = a[k];
        if (has_up && has_down) d[k] = (up - down) / (2 * h);
        else if (has_up) d[k] = (up - value) / h;
        else if (has_down) d[k] = (value - down) / h;
        else d[k] = 0.0;
    }
}

bool whole(double b) { return std::floor(b) == b; }

// a^b with the language's rules; partials d[0] (base) and d[1] (exponent).
int power(double a, double b, double& v, double* d, bool signed_power) {
    double sign = 1.0;
    // From here a is |a|, so the whole-exponent rule for negative bases does not apply to the
    // signed power. For a = -2, b = 2 the value is -4 and the base slope is 2 * 2 = 4, positive
    // because the two signs cancel.
    if (signed_power && a < 0) sign = -1.0, a = -a;
    if (a == 0.0) {
        // 0^0 is an error here, like 0 to a negative power.
        if (b <= 0.0) return KSERR_NUMERIC_ERROR;
        v = 0.0;
        // A base of 0 with an exponent between 0 and 1 has a value but no finite slope, so the
        // same call can succeed without partials and fail with them.
        if (d != nullptr) {
            if (b < 1.0) return KSERR_NUMERIC_ERROR;  // infinite slope at 0
            d[0] = b == 1.0 ? 1.0 : 0.0;
            d[1] = 0.0;
        }
        return KSERR_NONE;
    }
    if (a < 0.0 && !whole(b)) return KSERR_NUMERIC_ERROR;
    v = power_value(a, b);
    if (!std::isfinite(v)) return KSERR_NUMERIC_ERROR;
    if (d != nullptr) {
        d[0] = b * std::pow(a, b - 1.0);
        // A negative base gets here only with a whole exponent. The logarithm does not exist
        // there, so the slope in the exponent is reported as 0.
        d[1] = a > 0.0 ? v * std::log(a) : 0.0;
        if (signed_power) d[1] *= sign;  // d/da of sign*|a|^b is b*|a|^(b-1)
    }
    v *= sign;
    return KSERR_NONE;
}

// Values 0 or 1 and functions that are flat where they are defined.
bool flat(int opcode) {
    switch (opcode) {
        case KSOP_EQUAL: case KSOP_NOTEQUAL: case KSOP_LTOREQ: case KSOP_GTOREQ: case KSOP_LTHAN:
        case KSOP_GTHAN: case KSOP_AND: case KSOP_OR: case KSOP_NOT: case KSOP_SIGN: case KSOP_FLOOR:
        case KSOP_INT: case KSOP_EP_ROUND: case KSOP_EP_ROUNDUP: case KSOP_EP_ROUNDDOWN: case KSOP_RAND:
            return true;
        default: return false;
    }
}

// The default case takes whatever is not listed, so an opcode newly added to flat() needs its own
// case here or it is rounded toward zero.
double flat_value(int opcode, const double* a) {
    switch (opcode) {
        case KSOP_EQUAL: return a[0] == a[1];
        case KSOP_NOTEQUAL: return a[0] != a[1];
        case KSOP_LTOREQ: return a[0] <= a[1];
        case KSOP_GTOREQ: return a[0] >= a[1];
        case KSOP_LTHAN: return a[0] < a[1];
        case KSOP_GTHAN: return a[0] > a[1];
        case KSOP_AND: return a[0] != 0 && a[1] != 0;
        case KSOP_OR: return a[0] != 0 || a[1] != 0;
        case KSOP_NOT: return a[0] == 0;
        case KSOP_SIGN: return a[0] > 0 ? 1.0 : a[0] < 0 ? -1.0 : 0.0;
        // Truncates toward zero: -2.5 gives -2.
        case KSOP_FLOOR: return std::trunc(a[0]);
        case KSOP_INT: return std::trunc(a[0]) - (a[0] < 0 ? 1.0 : 0.0);
        case KSOP_EP_ROUND: return round_digits(a[0], a[1], 0);
        case KSOP_EP_ROUNDUP: return round_digits(a[0], a[1], 1);
        case KSOP_RAND: return random_of_seed(a[0]);
        default: return round_digits(a[0], a[1], 2);  // KSOP_EP_ROUNDDOWN
    }
}

// d may be null when only the value is wanted. Points with a value but an infinite slope, such as
// the square root at 0, are errors only when d is given. On any error d is untouched but v may
// already be written, so the return code has to be tested first.
int one_argument(int opcode, double a, double& v, double* d) {
    double slope = 0.0;
    switch (opcode) {
        case KSOP_NEGATE: v = -a; slope = -1.0; break;
        // At the kink the slope is given as 0, midway between the two one-sided slopes.
        case KSOP_ABS: v = std::fabs(a); slope = a > 0 ? 1.0 : a < 0 ? -1.0 : 0.0; break;
        case KSOP_SQRT:
            if (a < 0) return KSERR_NUMERIC_ERROR;
            v = std::sqrt(a);
            if (d != nullptr && a == 0) return KSERR_NUMERIC_ERROR;
            slope = a > 0 ? 0.5 / v : 0.0;
            break;
        case KSOP_LOG10:
        case KSOP_LN:
            if (a <= 0) return KSERR_NUMERIC_ERROR;
            v = opcode == KSOP_LN ? std::log(a) : std::log10(a);
            slope = opcode == KSOP_LN ? 1.0 / a : 1.0 / (a * std::log(10.0));
            break;
        case KSOP_SIN: v = std::sin(a); slope = std::cos(a); break;
        case KSOP_COS: v = std::cos(a); slope = -std::sin(a); break;
        case KSOP_TAN: v = std::tan(a); slope = 1.0 + v * v; break;
        case KSOP_ATAN: v = std::atan(a); slope = 1.0 / (1.0 + a * a); break;
        case KSOP_ASIN:
        case KSOP_ACOS:
            if (a < -1 || a > 1) return KSERR_NUMERIC_ERROR;
            v = opcode == KSOP_ASIN ? std::asin(a) : std::acos(a);
            if (d != nullptr && std::fabs(a) == 1) return KSERR_NUMERIC_ERROR;
            // slope is computed even when no partial was asked for; the floor of 1e-300 keeps the
            // division finite at a = 1 or -1.
            slope = (opcode == KSOP_ASIN ? 1.0 : -1.0) / std::sqrt(std::max(1e-300, 1 - a * a));
            break;
        case KSOP_EXP: v = std::exp(a); slope = v; break;
        case KSOP_PSN: v = normal_cdf(a); slope = normal_density(a); break;
        // The linear loss E[max(Z - a, 0)] of a standard normal Z. The density terms cancel in its
        // derivative, leaving minus the probability that Z exceeds a.
        case KSOP_PSL: v = normal_density(a) - (1 - normal_cdf(a)) * a; slope = -(1 - normal_cdf(a)); break;
        case KSOP_LGM:
            if (a <= 0) return KSERR_NUMERIC_ERROR;
            v = std::lgamma(a);
            slope = boost::math::digamma(a);
            break;
        case KSOP_NORMSDENS: v = normal_density(a); slope = -a * v; break;
        case KSOP_NORMSINV: {
            if (a <= 0 || a >= 1) return KSERR_NUMERIC_ERROR;
            double z = 0.0;
            const double parameters[DIST_PARAMETER_COUNT] = {0.0, 1.0, 0.0};
            if (distribution_evaluate(DIST_NORMAL, parameters, KS_CDFINV, a, z) != KSERR_NONE) return KSERR_NUMERIC_ERROR;
            v = z;
            // The slope of an inverse function is the reciprocal of the original's slope at the
            // result: at probability 0.5, z is 0 and the slope 2.5066.
            slope = 1.0 / normal_density(z);
            break;
        }
        case KSOP_SQR: v = a * a; slope = 2 * a; break;
        case KSOP_SINH: v = std::sinh(a); slope = std::cosh(a); break;
        case KSOP_COSH: v = std::cosh(a); slope = std::sinh(a); break;
        case KSOP_TANH: v = std::tanh(a); slope = 1 - v * v; break;
        case KSOP_ASINH: v = std::asinh(a); slope = 1 / std::sqrt(1 + a * a); break;
        case KSOP_ACOSH:
            if (a < 1 || (d != nullptr && a == 1)) return KSERR_NUMERIC_ERROR;
            v = std::acosh(a);
            slope = a > 1 ? 1 / std::sqrt(a * a - 1) : 0.0;
            break;
        case KSOP_ATANH:
            if (a <= -1 || a >= 1) return KSERR_NUMERIC_ERROR;
            v = std::atanh(a);
            slope = 1 / (1 - a * a);
            break;
        default: return KSERR_NOT_AVAILABLE;
    }
    // Catches overflow for all the cases at once, for example the exponential of 1000.
    if (!std::isfinite(v)) return KSERR_NUMERIC_ERROR;
    if (d != nullptr) d[0] = slope;
    return KSERR_NONE;
}

int two_arguments(int opcode, double a, double b, double& v, double* d) {
    double da = 0.0, db = 0.0;
    switch (opcode) {
        case KSOP_PLUS: v = a + b; da = 1; db = 1; break;
        case KSOP_MINUS: v = a - b; da = 1; db = -1; break;
        case KSOP_MULTIPLY: v = a * b; da = b; db = a; break;
        case KSOP_DIVIDE:
            if (b == 0) return KSERR_NUMERIC_ERROR;
            v = a / b; da = 1 / b; db = -a / (b * b);
            break;
        case KSOP_POWER:
        case KSOP_EP_SIGNPOWER: {
            double p[2];
            const int rc = power(a, b, v, d != nullptr ? p : nullptr, opcode == KSOP_EP_SIGNPOWER);
            if (rc != KSERR_NONE) return rc;
            if (d != nullptr) da = p[0], db = p[1];
            break;
        }
        case KSOP_ATAN2: {  // the angle of the point (a, b)
            if (a == 0 && b == 0) return KSERR_NUMERIC_ERROR;
            v = std::atan2(b, a);
            const double r = a * a + b * b;
            da = -b / r; db = a / r;
            break;
        }
        case KSOP_MOD: {
            if (b == 0) return KSERR_NUMERIC_ERROR;
            // floor gives the remainder the sign of the divisor: for -7 and 3, q is -3 and the
            // result 2. The partials hold q fixed, which is right between its jumps.
            const double q = std::floor(a / b);
            v = a - b * q; da = 1; db = -q;
            break;
        }
        case KSOP_WRAP: {
            if (b < 1e-30) return KSERR_NUMERIC_ERROR;
            // Maps a into the range from 1 up to b for whole numbers: with b = 7, 7 stays 7 (q =
            // 0) and 8 becomes 1 (q = 1). Shifting by 1 before the division and back after it is
            // what makes b itself stay.
            const double q = std::floor((a - 1) / b);
            v = a - 1 - b * q + 1; da = 1; db = -q;
            break;
        }
        case KSOP_LOGB:
            if (a <= 0 || b <= 0 || b == 1) return KSERR_NUMERIC_ERROR;
            v = std::log(a) / std::log(b);
            da = 1 / (a * std::log(b));
            db = -std::log(a) / (b * std::log(b) * std::log(b));
            break;
        case KSOP_FPA: {  // present value of an annuity: rate a, periods b
            if (a < 0 || b < 0) return KSERR_NUMERIC_ERROR;
            // The general formula is 0 / 0 at rate 0, so its limits are used. For 3 periods the
            // value is 3 and the slope in the rate is -(1 + 2 + 3) = -6.
            if (a == 0) { v = b; da = -b * (b + 1) / 2; db = 1; break; }
            const double u = std::pow(1 + a, -b);
            v = (1 - u) / a;
            const double du_da = -b * u / (1 + a), du_db = -u * std::log(1 + a);
            da = (-du_da * a - (1 - u)) / (a * a);
            db = -du_db / a;
            break;
        }
        case KSOP_FPL: {  // present value of one payment: rate a, periods b
            if (a < 0 || b < 0) return KSERR_NUMERIC_ERROR;
            v = std::pow(1 + a, -b);
            da = -b * v / (1 + a); db = -v * std::log(1 + a);
            break;
        }
        case KSOP_EXPOINV: {  // probability a, mean b
            if (a < 0 || a > 1 || b < 0) return KSERR_NUMERIC_ERROR;
            // Probability 1 would give an infinite quantile; the cap ends it at about 25.3 times
            // the mean.
            const double p = std::min(a, 1 - 1e-11);
            v = -b * std::log(1 - p); da = b / (1 - p); db = -std::log(1 - p);
            break;
        }
        default: return KSERR_NOT_AVAILABLE;
    }
    if (!std::isfinite(v)) return KSERR_NUMERIC_ERROR;
    if (d != nullptr) d[0] = da, d[1] = db;
    return KSERR_NONE;
}

}  // namespace

bool opcode_evaluable(int opcode) {
    const ScalarOpcodeInfo* info = info_of(opcode);
    if (info == nullptr || unsupported(opcode)) return false;
    return info->written && info->arguments != KSOP_ARGS_UNKNOWN;
}

// The arithmetic that a row's data-only subexpressions are folded with, once
// per term: evaluable opcodes of a fixed argument count, none of them flat,
// so the checks of apply_opcode would send them to the same function.
constexpr bool straight_arithmetic(int opcode, int n) {
    const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[opcode - KSOP_FIRST];
    return info.written && info.arguments == n;
}
// A change to the opcode table that breaks the shortcut at the top of apply_opcode stops the build
// here.
static_assert(straight_arithmetic(KSOP_PLUS, 2) && straight_arithmetic(KSOP_MINUS, 2) &&
              straight_arithmetic(KSOP_MULTIPLY, 2) && straight_arithmetic(KSOP_DIVIDE, 2) &&
              straight_arithmetic(KSOP_POWER, 2) && straight_arithmetic(KSOP_SQRT, 1) &&
              straight_arithmetic(KSOP_NEGATE, 1));

// Evaluates one opcode on its n operands, trying in turn the arithmetic shortcut, the flat
// functions, the cases written out here, the closed forms for one or two arguments, and last
// value_only with difference partials. d may be null; otherwise it needs room for n partials.
int apply_opcode(int opcode, const double* a, int n, double& v, double* d, const EvalContext* context) {
    switch (opcode) {
        case KSOP_PLUS: case KSOP_MINUS: case KSOP_MULTIPLY: case KSOP_DIVIDE: case KSOP_POWER:
            // A wrong operand count falls through to the table check below, which reports it as an
            // invalid argument.
            if (n == 2) return two_arguments(opcode, a[0], a[1], v, d);
            break;
        case KSOP_SQRT: case KSOP_NEGATE:
            if (n == 1) return one_argument(opcode, a[0], v, d);
            break;
        default: break;
    }
    const ScalarOpcodeInfo* info = info_of(opcode);
    if (info == nullptr || !opcode_evaluable(opcode)) return KSERR_NOT_AVAILABLE;
    // A negative count in the table puts no fixed number on the operands, so the cases that take a
    // varying number check n themselves.
    if (info->arguments >= 0 && n != info->arguments) return KSERR_INVALID_ARGUMENT;
    if (flat(opcode)) {
        v = flat_value(opcode, a);
        for (int k = 0; d != nullptr && k < n; ++k) d[k] = 0.0;
        return KSERR_NONE;
    }
    switch (opcode) {
        case KSOP_PI: v = kPi; return KSERR_NONE;
        case KSOP_IF:
            // Both branches are already evaluated operands; the choice only passes one on. The
            // partial for the condition is 0, although the value may jump where the condition
            // changes.
            v = a[0] != 0 ? a[1] : a[2];
            if (d != nullptr) d[0] = 0, d[1] = a[0] != 0, d[2] = a[0] == 0;
            return KSERR_NONE;
        case KSOP_MIN:
        case KSOP_MAX:
        case KSOP_MULTINV: {
            if (n < 1) return KSERR_INVALID_ARGUMENT;
            int chosen = 0;
            if (opcode == KSOP_MULTINV) {
                // p, weights w1..wk, values v1..vk: the value whose running weight first reaches p.
                const int k = (n - 1) / 2;
                if (n < 3) chosen = n > 1 ? 1 : 0;
                else {
                    if (a[0] < 0 || a[0] > 1) return KSERR_NUMERIC_ERROR;
                    double sum = 0.0;
                    // Index 2k, the last value, is the fallback when rounding leaves the sum of
                    // the weights just under p.
                    chosen = 1 + k + k - 1;
                    for (int j = 1; j <= k; ++j) {
                        if (a[j] < 0 || a[j] > 1) return KSERR_NUMERIC_ERROR;
                        // With p = 0.6, weights 0.3, 0.5, 0.2 and values 10, 20, 30, k is 3. The
                        // running sum reaches 0.8 at j = 2, so index 5 is chosen and the result is
                        // 20. The partials for p and the weights are 0.
                        sum += a[j];
                        if (sum >= a[0]) { chosen = k + j; break; }
                    }
                }
            } else {
                // The comparison is strict, so among equal operands the first one is chosen and
                // receives the whole partial of 1.
                for (int k = 1; k < n; ++k)
                    if (opcode == KSOP_MAX ? a[k] > a[chosen] : a[k] < a[chosen]) chosen = k;
            }
            v = a[chosen];
            if (d != nullptr)
                for (int k = 0; k < n; ++k) d[k] = k == chosen ? 1.0 : 0.0;
            return KSERR_NONE;
        }
        case KSOP_NORMINV: {  // probability, mean, standard deviation
            if (a[0] <= 0 || a[0] >= 1 || a[2] < 0) return KSERR_NUMERIC_ERROR;
            double z = 0.0, dz[1];
            // dz is passed even when d is null; its slope, scaled by the standard deviation,
            // becomes the partial for the probability.
            if (one_argument(KSOP_NORMSINV, a[0], z, dz) != KSERR_NONE) return KSERR_NUMERIC_ERROR;
            v = a[1] + a[2] * z;
            if (d != nullptr) d[0] = a[2] * dz[0], d[1] = 1.0, d[2] = z;
            return KSERR_NONE;
        }
        case KSOP_UNIFINV: {  // probability, low, high
            if (a[0] < 0 || a[0] > 1 || a[2] < a[1]) return KSERR_NUMERIC_ERROR;
            v = a[1] + a[0] * (a[2] - a[1]);
            if (d != nullptr) d[0] = a[2] - a[1], d[1] = 1 - a[0], d[2] = a[0];
            return KSERR_NONE;
        }
        default: break;
    }
    if (n == 1) {
        const int rc = one_argument(opcode, a[0], v, d);
        // Only "not available" moves on to value_only. A domain error from a closed form is final.
        if (rc != KSERR_NOT_AVAILABLE) return rc;
    } else if (n == 2) {
        const int rc = two_arguments(opcode, a[0], a[1], v, d);
        if (rc != KSERR_NOT_AVAILABLE) return rc;
    }
    const int rc = value_only(opcode, a, n, v, context);
    if (rc != KSERR_NONE) return rc;
    if (!std::isfinite(v)) return KSERR_NUMERIC_ERROR;
    if (d != nullptr) difference_partials(opcode, a, n, v, d, context);
    return KSERR_NONE;
}

}  // namespace korva

namespace korva {

// s is an n by n matrix stored by rows: for two operands s[0] and s[3] are the pure second
// partials and s[1] and s[2] the mixed one. It is zeroed first, so it holds zeros when an error is
// returned at the first evaluation.
int apply_opcode_second(int opcode, const double* a, int n, double* s, const EvalContext* context) {
    std::fill(s, s + n * n, 0.0);
    double v = 0.0;
    // At least one element, so that the pointer passed on is not null even for an opcode with no
    // operands.
    std::vector<double> d(std::max(n, 1));
    int rc = apply_opcode(opcode, a, n, v, d.data(), context);  // the domain checks of the first partials
    if (rc != KSERR_NONE) return rc;
    if (flat(opcode)) return KSERR_NONE;
    switch (opcode) {
        case KSOP_PLUS: case KSOP_MINUS: case KSOP_NEGATE: case KSOP_ABS: case KSOP_IF: case KSOP_MIN:
        case KSOP_MAX: case KSOP_MULTINV: case KSOP_PI:
            return KSERR_NONE;  // piecewise linear in each argument
        case KSOP_MULTIPLY: s[1] = s[2] = 1.0; return KSERR_NONE;
        case KSOP_DIVIDE: {
            const double b = a[1];
            // For 6 / 2 the mixed partial is -0.25 and the second partial in the divisor 12 / 8 =
            // 1.5. A zero divisor has already been turned away by the first evaluation.
            s[1] = s[2] = -1.0 / (b * b);
            s[3] = 2.0 * a[0] / (b * b * b);
            return KSERR_NONE;
        }
        case KSOP_SQR: s[0] = 2.0; return KSERR_NONE;
        case KSOP_EXP: s[0] = v; return KSERR_NONE;
        case KSOP_LN: s[0] = -1.0 / (a[0] * a[0]); return KSERR_NONE;
        case KSOP_SQRT: s[0] = -0.25 / (a[0] * v); return KSERR_NONE;
        case KSOP_SIN: s[0] = -v; return KSERR_NONE;
        case KSOP_COS: s[0] = -v; return KSERR_NONE;
        case KSOP_POWER:
            // The closed forms need log(x), so a base of 0 or below goes to the differences
            // instead. For x = 2 and b = 3, s[0] is 3 * 2 * 2 = 12.
            if (a[0] > 0.0) {
                const double x = a[0], b = a[1], l = std::log(x);
                s[0] = b * (b - 1.0) * std::pow(x, b - 2.0);
                s[1] = s[2] = std::pow(x, b - 1.0) * (1.0 + b * l);
                s[3] = v * l * l;
                return KSERR_NONE;
            }
            break;
        default: break;
    }
    // Central differences of the exact first partials.
    std::vector<double> x(a, a + n), up(n), down(n);
    // For an opcode whose first partials are themselves differences, this costs up to 2n(2n + 1)
    // further function values: 42 for a user function of three arguments.
    for (int k = 0; k < n; ++k) {
        const double h = 1e-6 * std::max(1.0, std::fabs(a[k]));
        double fu = 0.0, fd = 0.0;
        x[k] = a[k] + h;
        const bool has_up = apply_opcode(opcode, x.data(), n, fu, up.data(), context) == KSERR_NONE;
        x[k] = a[k] - h;
        const bool has_down = apply_opcode(opcode, x.data(), n, fd, down.data(), context) == KSERR_NONE;
        x[k] = a[k];
        for (int l = 0; l < n; ++l) {
            // Where neither side can be evaluated, the row keeps the zeros it was filled with.
            if (has_up && has_down) s[k * n + l] = (up[l] - down[l]) / (2 * h);
            else if (has_up) s[k * n + l] = (up[l] - d[l]) / h;
            else if (has_down) s[k * n + l] = (d[l] - down[l]) / h;
        }
    }
    // Entries (k, l) and (l, k) come from steps in different arguments and differ by rounding or
    // by a one-sided step. Averaging gives callers an exactly symmetric matrix.
    for (int k = 0; k < n; ++k)  // symmetric
        for (int l = k + 1; l < n; ++l) s[k * n + l] = s[l * n + k] = 0.5 * (s[k * n + l] + s[l * n + k]);
    return KSERR_NONE;
}

}  // namespace korva
