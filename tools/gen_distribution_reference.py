#!/usr/bin/env python3
"""Writes tests/unit/korva/distribution_reference.inc: reference values of the
distributions that the korva library computes itself (logarithmic,
beta-binomial, Wilcoxon signed-rank, symmetric stable), computed here
independently with mpmath at 60 digits and by other formulas than the
library's (the stable distribution by its power series, the discrete ones by
exact sums).

Each row: type, three parameter slots, kind (1 pdf, 2 cdf, 3 inverse), x, value.
Run: python3 tools/gen_distribution_reference.py > tests/unit/korva/distribution_reference.inc
"""
from fractions import Fraction
import mpmath as mp

mp.mp.dps = 60
rows = []


def add(dtype, params, kind, x, value):
    p = list(params) + [0.0] * (3 - len(params))
    rows.append((dtype, p, kind, x, value))


def inverse_discrete(cdf, p, lo):
    k = lo
    while cdf(k) < p:
        k += 1
    return k


# Logarithmic (707): P(k) = -p^k / (k ln(1-p)).
for p in (0.3, 0.75, 0.95):
    pm = lambda k, p=p: -mp.mpf(p) ** k / (k * mp.log(1 - mp.mpf(p)))
    cdf = lambda k, pm=pm: mp.fsum(pm(j) for j in range(1, k + 1))
    for k in (1, 2, 5, 12):
        add(707, [p], 1, k, pm(k))
        add(707, [p], 2, k, cdf(k))
    for q in (0.1, 0.5, 0.9, 0.99):
        add(707, [p], 3, q, inverse_discrete(cdf, q, 1))

# Beta-binomial (819): C(n,k) B(k+a, n-k+b) / B(a,b).
for n, a, b in ((10, 2.0, 3.0), (25, 0.5, 0.7), (40, 4.5, 1.25)):
    pm = lambda k, n=n, a=a, b=b: mp.binomial(n, k) * mp.beta(k + a, n - k + b) / mp.beta(a, b)
    cdf = lambda k, pm=pm: mp.fsum(pm(j) for j in range(0, k + 1))
    for k in (0, 1, n // 3, n // 2, n - 1, n):
        add(819, [n, a, b], 1, k, pm(k))
        if k < n:
            add(819, [n, a, b], 2, k, cdf(k))
    for q in (0.05, 0.5, 0.95):
        add(819, [n, a, b], 3, q, inverse_discrete(cdf, q, 0))

# Wilcoxon signed-rank (818): exact counts of sign patterns.
for n in (5, 12, 30):
    ways = [1]
    for r in range(1, n + 1):
        new = ways + [0] * r
        for w in range(r, len(new)):
            new[w] += ways[w - r] if w - r < len(ways) else 0
        ways = new
    total = 2 ** n
    pm = lambda k, ways=ways, total=total: mp.mpf(Fraction(ways[k], total).numerator) / Fraction(ways[k], total).denominator
    cdf = lambda k, ways=ways, total=total: mp.mpf(sum(ways[: k + 1])) / total
    top = n * (n + 1) // 2
    for k in (0, 3, top // 4, top // 2):
        add(818, [n], 1, k, pm(k))
        add(818, [n], 2, k, cdf(k))
    for q in (0.05, 0.5, 0.975):
        add(818, [n], 3, q, inverse_discrete(cdf, q, 0))


# Symmetric stable (820) by its convergent power series (the library
# integrates instead): for alpha > 1 in powers of x, for alpha < 1 in powers
# of 1/x.
def series(term, first):
    """Sum of term(k) for k = first, first+1, ... until the terms vanish."""
    total = mp.mpf(0)
    k = first
    small = 0
    while small < 5:
        t = term(k)
        total += t
        small = small + 1 if abs(t) < mp.mpf(10) ** -50 * max(1, abs(total)) else 0
        k += 1
    return total


def stable_upper(alpha, y):
    """P(X > y) for y > 0."""
    a = mp.mpf(alpha)
    if a > 1:
        half = series(lambda k: (-1) ** k * mp.gamma((2 * k + 1) / a) * y ** (2 * k + 1) / mp.factorial(2 * k + 1),
                      0) / (mp.pi * a)
        return mp.mpf(1) / 2 - half
    return series(lambda k: (-1) ** (k + 1) * mp.gamma(a * k) / mp.factorial(k)
                  * mp.sin(k * mp.pi * a / 2) * y ** (-a * k), 1) / mp.pi


def stable_pdf(alpha, x):
    a = mp.mpf(alpha)
    x = abs(mp.mpf(x))
    if x == 0:
        return mp.gamma(1 + 1 / a) / mp.pi
    if a > 1:
        return series(lambda k: (-1) ** k * mp.gamma((2 * k + 1) / a) * x ** (2 * k) / mp.factorial(2 * k),
                      0) / (mp.pi * a)
    return series(lambda k: (-1) ** (k + 1) * mp.gamma(a * k + 1) / mp.factorial(k)
                  * mp.sin(k * mp.pi * a / 2) * x ** (-(a * k + 1)), 1) / mp.pi


def stable_cdf(alpha, x):
    x = mp.mpf(x)
    if x == 0:
        return mp.mpf(1) / 2
    upper = stable_upper(alpha, abs(x))
    return 1 - upper if x > 0 else upper


def stable_quantile(alpha, q):
    q = mp.mpf(q)
    lo, hi = (mp.mpf(0), mp.mpf(1)) if q > 0.5 else (mp.mpf(-1), mp.mpf(0))
    while stable_cdf(alpha, hi) < q:
        lo, hi = hi, hi * 2
    while stable_cdf(alpha, lo) > q:
        lo, hi = lo * 2, lo
    for _ in range(200):  # bisection to far below double precision
        mid = (lo + hi) / 2
        if stable_cdf(alpha, mid) < q:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


for alpha, points, probs in ((0.7, (0.0, 0.4, 1.5, -2.5, 6.0), (0.1, 0.75, 0.99)),
                             (1.3, (0.0, 0.4, 1.5, -2.5, 4.0), (0.1, 0.75, 0.95)),
                             (1.8, (0.0, 0.4, 1.5, -2.5, 4.0), (0.1, 0.75, 0.95))):
    for x in points:
        add(820, [alpha], 1, x, stable_pdf(alpha, x))
        add(820, [alpha], 2, x, stable_cdf(alpha, x))
    for q in probs:
        add(820, [alpha], 3, q, stable_quantile(alpha, q))

print("// Generated by tools/gen_distribution_reference.py; do not edit.")
print("// type, parameters, kind (1 pdf, 2 cdf, 3 inverse), x, value")
for dtype, p, kind, x, value in rows:
    ps = ", ".join(repr(float(v)) for v in p)
    print("{%d, {%s}, %d, %r, %s}," % (dtype, ps, kind, float(x), mp.nstr(mp.mpf(value), 20)))
