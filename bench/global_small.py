#!/usr/bin/env python3
"""Small random models at SET GLOBAL 1 against the local solve.

Each model is solved twice by praxo, as whole processes: once with the
global solver (SET GLOBAL 1) and once with the default local solve. The
table shows each side's wall time, their ratio, both objectives and the
global solve's status line. Families (seeded, so a seed gives the same
models):
  convexqp   4 columns, a positive definite quadratic objective, one row
             (the library proves it convex: one local solve answers it);
  poly       2-5 bounded columns, an indefinite quadratic objective with a
             cubic and an @ABS term, one or two rows, and a column that
             appears nowhere (the search must not split it);
  intnl      2-5 columns, some of them general integers with bounds, a
             nonconvex objective and one or two rows.
Families with an independent reference (the table's last column):
  intsmall   2-4 general integers in 0..5 and 0-2 continuous columns, a
             nonconvex quadratic objective with an @EXP, @LOG or cubic term
             of an integer column, one or two rows (reference: every integer
             point, the continuous columns' convex QP solved exactly on each
             face of their rows and bounds);
  pooling    Haverly's three pooling problems (published optima -400, -600,
             -750);
  boxqp      10-16 columns in [0, 1], products of a third of the pairs and
             linear terms, no squares (multilinear: the minimum is at a
             vertex; reference: every vertex);
  denseqp / denseqp0
             60 integer columns in 0..4, separable squares and the square
             of a 0-1 weighted sum over about 58 % of them (a third of the
             pairs coupled), one equality row, at GLOBAL 1 / at the default
             settings (reference: dynamic programming over the row and the
             weighted sum, exact arithmetic);
  tiedqp / tiedqp0
             80-100 integer columns in 0..5, sum (X - 0.5)^2 + 0.1 (sum X)^2,
             sum X = n/2 rounded down (reference n/4 + 0.1 (n/2)^2: any X of
             0s and 1s with that sum), at GLOBAL 1 / at the default settings;
  nonsmooth  models with @ABS, @SMAX and @SMIN in rows and objectives
             (kinks in rows, inside @EXP, concave cost curves of 5-8 items,
             an infeasible integer row), each against its known optimum
             (worked out by hand, or by enumerating the vertices);
  nestedkinks
             3-4 columns in [0, 2E6..1E7] with nested kinks (@ABS inside
             @SMAX inside @ABS, @ABS inside @SMIN, @SMIN inside @SMAX)
             beside two convex squares, arguments of 5E5-1E7, one covering
             row (reference: every branch of every kink taken in turn, each
             a convex QP solved by the local solve, the least of them);
  fits       least-absolute-deviation fits of 100-200 points and minimax
             fits of 60-120 points written with @ABS and @MAX, against the
             same fit written by hand as a linear program (the reference
             column shows that program's local solve);
  products   MAX X*Y*Z under X + Y + Z <= 3 (1), then MIN 3X + 4Y + Z -
             3XYZ under YZ >= 2, then 3 and 4 columns alternately in
             [-3, 3] or [0, 3]: squares, linear terms, products of three
             neighbours, a cube, one linear row (reference: the least point
             of a grid of the box meeting the rows, polished by a pattern
             search along the columns and the row's face);
  mpooling   1-3 pools of two feeds each out of 2-5 sources, 2-3 products
             with upper limits on 2-3 qualities, some sources straight to
             products; each pool's qualities are columns (reference: each
             pool's mix on a grid of 201 shares by 0-1 columns, a MILP
             through praxo, the best mix then polished by a local solve of
             the model written in the shares);
  mpooling3  the same with three feeds to each pool out of 3-5 sources
             (reference: each pool's mix on the simplex of its three
             shares in steps of 1/40, then polished the same way).
In those families the "local" columns are the default solve's, except
denseqp0 and tiedqp0, whose two columns are both the default solve; with
--lnrise N both runs set LNRISE N first (the global run takes the kinks
as it always does, so it is the local run that changes).
A global answer worse than the local one (beyond the global solver's
relative optimality tolerance, GLBOPT 1e-5), a global solve that ends
without "Global optimal", or one slower than --limit is listed under the
table and the run exits with status 1. A family with a reference has its
global answer checked against the reference instead (within GLBOPT; an
infeasible model must be reported so, with no local value either); the
local answer may stop at a local optimum but not below the reference, and
in nonsmooth and fits, whose default solve is exact, it must be the
reference too.

A units twin (--rows, --columns, --objective): every model of the
scalar families (UNITS_FAMILIES) written with each row times ROWS, each
continuous column V as (COLUMNS*V) and the objective times OBJECTIVE,
solved and checked as itself (its reference times OBJECTIVE, within
GLBOPT of the larger of it and OBJECTIVE); the other families are left
out of such a run.

  bench/global_small.py --praxo build/bin/praxo [--seed N] [--count N]
      [--family NAME]... [--limit SECONDS] [--lnrise N] [--rows F]
      [--columns F] [--objective F]
"""
import argparse
import itertools
import math
import os
import random
import re
import statistics
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

FAMILIES = ("convexqp", "poly", "intnl", "intsmall", "pooling", "boxqp", "denseqp", "denseqp0", "tiedqp", "tiedqp0",
            "nonsmooth", "fits", "products", "mpooling", "mpooling3", "nestedkinks")
GLBOPT = 1e-5  # the global solver's default relative optimality tolerance


def coefficient(rng, low=-10, high=10):
    return round(rng.uniform(low, high), 2)


def term(c, text):
    return f"{'+' if c >= 0 else '-'} {abs(c)}*{text}"


def convexqp(rng):
    n = 4
    a = [[rng.uniform(-2, 2) for _ in range(n)] for _ in range(n)]
    q = [[sum(a[k][i] * a[k][j] for k in range(n)) + (1.0 if i == j else 0.0) for j in range(n)] for i in range(n)]
    parts = []
    for i in range(n):
        parts.append(term(round(q[i][i], 2), f"X{i + 1}*X{i + 1}"))
        for j in range(i + 1, n):
            parts.append(term(round(2 * q[i][j], 2), f"X{i + 1}*X{j + 1}"))
        parts.append(term(coefficient(rng), f"X{i + 1}"))
    row = " ".join(term(coefficient(rng, -3, 3), f"X{i + 1}") for i in range(n))
    text = f"MIN = {' '.join(parts)};\n{row} <= {coefficient(rng, -12, -2)};\n"
    # Rounding the off-diagonal terms may spoil definiteness; the diagonal's
    # margin of 1 keeps it for these magnitudes.
    return n, text


def quadratic_parts(rng, n, coupling):
    """Random squares and linear terms of n columns, then products of
    neighbours with coefficients within +-coupling."""
    parts = []
    for i in range(n):
        parts.append(term(coefficient(rng), f"X{i + 1}*X{i + 1}"))
        parts.append(term(coefficient(rng), f"X{i + 1}"))
    for i in range(n - 1):
        parts.append(term(coefficient(rng, -coupling, coupling), f"X{i + 1}*X{i + 2}"))
    return parts


def random_rows(rng, n, low, high):
    """One or two rows over the n columns, right-hand sides in [low, high]."""
    return [" ".join(term(coefficient(rng, -3, 3), f"X{i + 1}") for i in range(n)) +
            f" <= {coefficient(rng, low, high)};" for _ in range(rng.randint(1, 2))]


def poly(rng):
    n = rng.randint(2, 5)
    parts = quadratic_parts(rng, n, 10)
    parts.append(term(coefficient(rng, -2, 2), "X1^3"))
    parts.append(term(abs(coefficient(rng)), f"@ABS( X{n} - {coefficient(rng, -1, 1)})"))
    rows = random_rows(rng, n, 1, 8)
    bounds = "".join(f"@BND( -3, X{i + 1}, 3);\n" for i in range(n))
    idle = "@BND( 0, IDLE, 5);\n"  # in no row and not in the objective
    return n, f"MIN = {' '.join(parts)};\n" + "\n".join(rows) + "\n" + bounds + idle


def intnl(rng):
    n = rng.randint(2, 5)
    parts = quadratic_parts(rng, n, 3)
    parts.append(term(coefficient(rng, -3, 3), "@SIN( X1)"))
    rows = random_rows(rng, n, 2, 10)
    bounds = "".join(f"@BND( -5, X{i + 1}, 5);\n" for i in range(n))
    integers = "".join(f"@GIN( X{i + 1});\n" for i in range(n) if i % 2 == 0)
    return n, f"MIN = {' '.join(parts)};\n" + "\n".join(rows) + "\n" + bounds + integers


# ---- Families with an independent reference ------------------------------
# Each maker returns (columns, model text, reference): a known optimum, None
# for an infeasible model, or a model text whose local solve gives the
# optimum (see check_reference). Every such model minimises, except the
# nonsmooth family's, whose local answers must be the reference.


def kkt_minimum(a, b, rows, bounds):
    """The least sum a_i c_i^2 + b_i c_i (a_i > 0) over rows g'c <= h and
    bounds, by the stationary point of every face (convex: the least
    feasible one is the minimum); None when no point is feasible."""
    n = len(a)
    constraints = list(rows)
    for i, (lo, hi) in enumerate(bounds):
        e = [0.0] * n
        e[i] = 1.0
        constraints.append(([-v for v in e], -lo))
        constraints.append((e, hi))
    best = None
    faces = [[]] + [[k] for k in range(len(constraints))] + \
        [[k, m] for k in range(len(constraints)) for m in range(k + 1, len(constraints))]
    for face in faces:
        if len(face) > n:
            continue
        # [2 diag(a) G'; G 0] [c; l] = [-b; h]
        size = n + len(face)
        matrix = [[0.0] * (size + 1) for _ in range(size)]
        for i in range(n):
            matrix[i][i] = 2 * a[i]
            matrix[i][size] = -b[i]
        for r, k in enumerate(face):
            g, h = constraints[k]
            for i in range(n):
                matrix[i][n + r] = g[i]
                matrix[n + r][i] = g[i]
            matrix[n + r][size] = h
        solution = solve_linear(matrix, size)
        if solution is None:
            continue
        c = solution[:n]
        if all(sum(g[i] * c[i] for i in range(n)) <= h + 1e-9 for g, h in constraints):
            value = sum(a[i] * c[i] * c[i] + b[i] * c[i] for i in range(n))
            if best is None or value < best:
                best = value
    return best


def solve_linear(matrix, size):
    for col in range(size):
        pivot = max(range(col, size), key=lambda r: abs(matrix[r][col]))
        if abs(matrix[pivot][col]) < 1e-12:
            return None
        matrix[col], matrix[pivot] = matrix[pivot], matrix[col]
        for r in range(size):
            if r != col and matrix[r][col] != 0.0:
                f = matrix[r][col] / matrix[col][col]
                for k in range(col, size + 1):
                    matrix[r][k] -= f * matrix[col][k]
    return [matrix[r][size] / matrix[r][r] for r in range(size)]


def intsmall(rng):
    ni, nc = rng.randint(2, 4), rng.randint(0, 2)
    ints = [f"I{k + 1}" for k in range(ni)]
    conts = [f"C{k + 1}" for k in range(nc)]
    q = {v: coefficient(rng, -3, 3) for v in ints}                 # x^2
    lin = {v: coefficient(rng, -5, 5) for v in ints + conts}       # x
    a = {v: round(rng.uniform(0.5, 3), 2) for v in conts}          # c^2, convex in c
    pairs = rng.sample([(x, y) for i, x in enumerate(ints + conts) for y in (ints + conts)[i + 1:]
                        if not (x in conts and y in conts)], k=min(3, ni * (ni - 1) // 2 + ni * nc))
    coupling = {p: coefficient(rng, -3, 3) for p in pairs}
    extra_column = rng.choice(ints)
    extra = rng.choice(["exp", "log", "cube"])
    cube = coefficient(rng, -0.3, 0.3)
    row_list = [({v: coefficient(rng, -3, 3) for v in ints + conts}, coefficient(rng, 2, 12))
                for _ in range(rng.randint(1, 2))]
    parts = [term(q[v], f"{v}^2") for v in ints] + [term(a[v], f"{v}^2") for v in conts]
    parts += [term(lin[v], v) for v in ints + conts]
    parts += [term(c, f"{x}*{y}") for (x, y), c in coupling.items()]
    parts.append({"exp": f"+ @EXP( 0.3*{extra_column})", "log": f"- 2*@LOG( 1 + {extra_column})",
                  "cube": term(cube, f"{extra_column}^3")}[extra])
    rows = [" ".join(term(g[v], v) for v in ints + conts) + f" <= {h};" for g, h in row_list]
    text = (f"MIN = {' '.join(parts)};\n" + "\n".join(rows) + "\n" +
            "".join(f"@BND( 0, {v}, 5); @GIN( {v});\n" for v in ints) +
            "".join(f"@BND( 0, {v}, 5);\n" for v in conts))
    best = None
    for point in itertools.product(range(6), repeat=ni):
        x = dict(zip(ints, point))
        value = sum(q[v] * x[v] ** 2 + lin[v] * x[v] for v in ints)
        value += {"exp": math.exp(0.3 * x[extra_column]), "log": -2 * math.log(1 + x[extra_column]),
                  "cube": cube * x[extra_column] ** 3}[extra]
        b = {v: lin[v] for v in conts}
        for (u, w), c in coupling.items():
            if u in x and w in x:
                value += c * x[u] * x[w]
            else:
                b[w if u in x else u] += c * x[u if u in x else w]
        reduced = [([g[v] for v in conts], h - sum(g[v] * x[v] for v in ints)) for g, h in row_list]
        if not conts:
            if all(h >= -1e-9 for _, h in reduced):
                best = value if best is None else min(best, value)
            continue
        inner = kkt_minimum([a[v] for v in conts], [b[v] for v in conts], reduced, [(0.0, 5.0)] * nc)
        if inner is not None:
            best = value + inner if best is None else min(best, value + inner)
    return ni + nc, text, best


HAVERLY = [(100, 16, -400.0), (600, 16, -600.0), (100, 13, -750.0)]
pooling_count = itertools.count()


def pooling(rng):
    demand, cost, optimum = HAVERLY[next(pooling_count) % 3]
    text = (f"MIN = 6*A + {cost}*B + 10*( CX + CY) - 9*( PX + CX) - 15*( PY + CY);\n"
            "A + B = PX + PY;\nQ*( PX + PY) = 3*A + B;\nQ*PX + 2*CX <= 2.5*( PX + CX);\n"
            f"Q*PY + 2*CY <= 1.5*( PY + CY);\nPX + CX <= {demand};\nPY + CY <= 200;\n@BND( 1, Q, 3);\n")
    return 7, text, optimum


def boxqp(rng):
    n = rng.randint(10, 16)
    c = [coefficient(rng) for _ in range(n)]
    products = {(i, j): coefficient(rng) for i in range(n) for j in range(i + 1, n) if rng.random() < 1 / 3}
    parts = [term(c[i], f"X{i + 1}") for i in range(n)] + [term(v, f"X{i + 1}*X{j + 1}") for (i, j), v in products.items()]
    text = f"MIN = {' '.join(parts)};\n" + "".join(f"@BND( 0, X{i + 1}, 1);\n" for i in range(n))
    best = None
    for vertex in itertools.product((0, 1), repeat=n):
        value = sum(c[i] for i in range(n) if vertex[i]) + sum(v for (i, j), v in products.items() if vertex[i] and vertex[j])
        best = value if best is None else min(best, value)
    return n, text, best


def denseqp(rng):
    n, top, weight = 60, 4, Fraction(3, 10)
    v = [1 if rng.random() < 0.58 else 0 for _ in range(n)]
    a = [round(rng.uniform(0.5, 2.0), 2) for _ in range(n)]
    t = [round(rng.uniform(0, 3), 2) for _ in range(n)]
    total = int(sum(t) * 0.8)
    listed = lambda xs: ", ".join(map(str, xs))  # noqa: E731
    text = (f"SETS:\nI /1..{n}/: X, A, T, V;\nENDSETS\nDATA:\nA = {listed(a)};\nT = {listed(t)};\n"
            f"V = {listed(v)};\nENDDATA\nMIN = @SUM( I( K): A( K) * ( X( K) - T( K))^2) + "
            f"0.3*( @SUM( I( K): V( K) * X( K)))^2;\n@SUM( I( K): X( K)) = {total};\n"
            f"@FOR( I( K): @GIN( X( K)); @BND( 0, X( K), {top}));\n")
    best = {(0, 0): Fraction(0)}  # (sum X, sum V X) -> least separable part
    for k in range(n):
        following = {}
        for (s, w), value in best.items():
            for x in range(top + 1):
                if s + x > total:
                    break
                key = (s + x, w + v[k] * x)
                cost = value + Fraction(str(a[k])) * (x - Fraction(str(t[k]))) ** 2
                if key not in following or cost < following[key]:
                    following[key] = cost
        best = following
    return n, text, float(min(value + weight * w * w for (s, w), value in best.items() if s == total))


def tiedqp(rng):
    n = rng.randint(80, 100)
    text = (f"SETS:\nI /1..{n}/: X;\nENDSETS\nMIN = @SUM( I( K): ( X( K) - 0.5)^2) + "
            f"0.1*( @SUM( I( K): X( K)))^2;\n@SUM( I( K): X( K)) = {n // 2};\n"
            "@FOR( I( K): @GIN( X( K)); @BND( 0, X( K), 5));\n")
    return n, text, n * 0.25 + 0.1 * (n // 2) ** 2


# Nonsmooth models with their optima (None: infeasible), then cost curves.
NONSMOOTH_FIXED = [
    (2, "MAX = 2*X2^3 + 4*X2;\n3*X2^2 + 7*@ABS( X1 - 2.5) <= 5.847;\n@BND( 0, X1, 4); @BND( 0, X2, 2);\n",
     2 * (5.847 / 3) ** 1.5 + 4 * (5.847 / 3) ** 0.5),
    (2, "MIN = @ABS( X - 3) + @ABS( Y - 1);\n@BND( -10, X, 10); @BND( -10, Y, 10);\n", 0.0),
    (1, "MIN = @EXP( @ABS( X));\n@BND( -5, X, 10);\n", 1.0),
    (2, "MIN = @EXP( @SMAX( X, Y));\n@BND( -5, X, 10); @BND( -5, Y, 10);\n", 0.006737946999085467),
    (3, "MAX = I4;\n@ABS( I1 - 1) + I1*I3 <= -5;\n@GIN( I1); @GIN( I3); @GIN( I4);\n"
        "@BND( 0, I1, 2); @BND( 0, I3, 2); @BND( 0, I4, 2);\n", None),
]


def concave_costs(rng, items):
    """MIN of a sum of concave cost curves (the least of three lines) over
    items that meet one demand; the optimum by enumerating the vertices."""
    lines = []
    for _ in range(items):
        a1 = round(rng.uniform(2, 4), 2)
        a2, b2 = round(a1 * rng.uniform(0.5, 0.8), 2), round(rng.uniform(5, 12), 2)
        a3, b3 = round(a2 * rng.uniform(0.4, 0.7), 2), round(b2 + rng.uniform(10, 25), 2)
        lines.append((a1, a2, b2, a3, b3))
    cap, demand = 60, round(rng.uniform(80, 150), 2)
    cost = lambda i, x: min(lines[i][0] * x, lines[i][2] + lines[i][1] * x, lines[i][4] + lines[i][3] * x)  # noqa: E731
    best = None
    for free in range(items):
        for ends in itertools.product((0, cap), repeat=items - 1):
            x = list(ends[:free]) + [0] + list(ends[free:])
            x[free] = demand - sum(x)
            if 0 <= x[free] <= cap:
                v = sum(cost(i, x[i]) for i in range(items))
                best = v if best is None else min(best, v)
    terms = " + ".join(f"@SMIN( {a1}*X{i + 1}, {b2} + {a2}*X{i + 1}, {b3} + {a3}*X{i + 1})"
                       for i, (a1, a2, b2, a3, b3) in enumerate(lines))
    total = " + ".join(f"X{i + 1}" for i in range(items))
    bounds = "".join(f"@BND( 0, X{i + 1}, {cap});\n" for i in range(items))
    return items, f"MIN = {terms};\n{total} >= {demand};\n{bounds}", best


nonsmooth_count = itertools.count()


def nonsmooth(rng):
    k = next(nonsmooth_count)
    if k < len(NONSMOOTH_FIXED):
        return NONSMOOTH_FIXED[k]
    return concave_costs(rng, rng.randint(5, 8))


def fit_points(rng, count):
    a, b, noise = rng.uniform(-2, 2), rng.uniform(0.5, 3), rng.uniform(1, 4)
    return [(round(i / 10, 2), round(a + b * i / 10 + rng.uniform(-noise, noise), 3)) for i in range(1, count + 1)]


fits_count = itertools.count()


def fits(rng):
    """A fit with @ABS (least absolute deviations) or @MAX (minimax); its
    reference is the same fit written by hand as a linear program."""
    k = next(fits_count)
    minimax = k % 2 == 1
    n = rng.randint(60, 120) if minimax else rng.randint(100, 200)
    points = fit_points(rng, n)
    data = ("SETS:\n OBS /1.." + str(n) + "/: XD, YD;\nENDSETS\nDATA:\nXD = " +
            " ".join(str(x) for x, _ in points) + ";\nYD = " + " ".join(str(y) for _, y in points) +
            ";\nENDDATA\n")
    free = "@FREE( A); @FREE( B);\n"
    deviation = "YD( I) - A - B * XD( I)"
    if minimax:
        text = data + f"MIN = @MAX( OBS( I): @ABS( {deviation}));\n" + free
        reference = (data + "MIN = T;\n" + f"@FOR( OBS( I): T >= {deviation}; T >= -( {deviation}));\n" + free)
    else:
        text = data + f"MIN = @SUM( OBS( I): @ABS( {deviation}));\n" + free
        reference = (data.replace(": XD, YD;", ": XD, YD, D;") + "MIN = @SUM( OBS( I): D( I));\n" +
                     f"@FOR( OBS( I): D( I) >= {deviation}; D( I) >= -( {deviation}));\n" + free)
    return n + 2, text, reference


# ---- Products of three or four columns, and cubes ------------------------
# The reference is the least point of a grid over the box that meets the
# rows, polished by a pattern search (steps along the columns and along the
# linear row's face) down to 1e-10: another method than the search's
# relaxation.


def grid_minimum(n, objective, feasible, low, high, points):
    """The least objective over a grid of `points` per column in [low, high]
    that meets `feasible`, the best ten polished by a pattern search."""
    axis = [low + (high - low) * k / (points - 1) for k in range(points)]
    best = []
    for x in itertools.product(axis, repeat=n):
        if feasible(x):
            best.append((objective(x), x))
    if not best:
        return None
    best.sort()
    return min(polish(objective, feasible, list(x), low, high) for _, x in best[:10])


def polish(objective, feasible, x, low, high, directions=None):
    n = len(x)
    moves = [[1.0 if i == k else 0.0 for i in range(n)] for k in range(n)]
    moves += directions or []
    value, step = objective(x), (high - low) / 10
    while step > 1e-10:
        improved = False
        for d in moves:
            for sign in (1, -1):
                y = [min(high, max(low, x[i] + sign * step * d[i])) for i in range(n)]
                if feasible(y):
                    v = objective(y)
                    if v < value - 1e-15:
                        x, value, improved = y, v, True
        if not improved:
            step /= 2
    return value


PRODUCTS_FIXED = [
    (3, "MIN = -X*Y*Z;\nX + Y + Z <= 3;\n@BND( 0, X, 3); @BND( 0, Y, 3); @BND( 0, Z, 3);\n", -1.0),
    (3, "MIN = 3*X + 4*Y + Z - 3*X*Y*Z;\nY*Z >= 2;\nX + Y + Z <= 8;\n@BND( 0, X, 8); @BND( 0, Y, 6); @BND( 0, Z, 4);\n",
     None),
]
products_count = itertools.count()


def products(rng):
    """3 or 4 columns: random squares and linear terms, products of three
    neighbours, a cube, and one linear row; or the two fixed models (the
    second's reference from the grid too)."""
    k = next(products_count)
    if k < len(PRODUCTS_FIXED) and PRODUCTS_FIXED[k][2] is not None:
        return PRODUCTS_FIXED[k]
    if k < len(PRODUCTS_FIXED):
        n, text, _ = PRODUCTS_FIXED[k]
        f = lambda x: 3 * x[0] + 4 * x[1] + x[2] - 3 * x[0] * x[1] * x[2]  # noqa: E731
        ok = lambda x: x[1] * x[2] >= 2 and sum(x) <= 8 and x[1] <= 6 and x[2] <= 4  # noqa: E731
        face = [[1.0, -1.0, 0.0], [1.0, 0.0, -1.0], [0.0, 1.0, -1.0]]
        axis = [8 * i / 80 for i in range(81)]
        best = sorted((f(x), x) for x in itertools.product(axis, repeat=3) if ok(x))
        return n, text, min(polish(f, ok, list(x), 0, 8, face) for _, x in best[:10])
    n = 3 + k % 2
    low, high = (-3.0, 3.0) if rng.random() < 0.5 else (0.0, 3.0)
    square = [coefficient(rng, -3, 3) for _ in range(n)]
    linear = [coefficient(rng, -5, 5) for _ in range(n)]
    triple = [coefficient(rng, -3, 3) for _ in range(n - 2)]
    cube_at, cube = rng.randrange(n), coefficient(rng, -1, 1)
    row = [coefficient(rng, 0.5, 3) for _ in range(n)]
    rhs = coefficient(rng, 1, 3 * n)
    names = [f"X{i + 1}" for i in range(n)]
    parts = [term(square[i], f"{names[i]}^2") for i in range(n)] + [term(linear[i], names[i]) for i in range(n)]
    parts += [term(triple[i], f"{names[i]}*{names[i + 1]}*{names[i + 2]}") for i in range(n - 2)]
    parts.append(term(cube, f"{names[cube_at]}^3"))
    text = (f"MIN = {' '.join(parts)};\n" + " ".join(term(row[i], names[i]) for i in range(n)) + f" <= {rhs};\n" +
            "".join(f"@BND( {low:g}, {v}, {high:g});\n" for v in names))

    def f(x):
        v = sum(square[i] * x[i] ** 2 + linear[i] * x[i] for i in range(n))
        v += sum(triple[i] * x[i] * x[i + 1] * x[i + 2] for i in range(n - 2))
        return v + cube * x[cube_at] ** 3

    def ok(x):
        return sum(row[i] * x[i] for i in range(n)) <= rhs + 1e-12

    face = [[row[j] if i == k else (-row[k] if i == j else 0.0) for i in range(n)]
            for k in range(n) for j in range(k + 1, n)]
    axis = [low + (high - low) * i / (40 if n == 3 else 16) for i in range(41 if n == 3 else 17)]
    best = sorted((f(x), x) for x in itertools.product(axis, repeat=n) if ok(x))
    return n, text, min(polish(f, ok, list(x), low, high, face) for _, x in best[:20])


# ---- Pools with two or three qualities -----------------------------------
# Sources of given qualities feed pools (two sources each) and the products
# directly; each pool's qualities are columns (the model as a modeler writes
# it: quality times outflow is the qualities of the inflows), each product
# has an upper limit on each quality. The reference takes each pool's mix,
# the share t of its second source, from a grid of 201 values by 0-1
# columns (every quality then linear in the flows: a MILP), and then polishes
# the best mix by a local solve of the model written in the shares t.


def mpooling(rng):
    return pools_of(rng, 2)


def mpooling3(rng):
    return pools_of(rng, 3)


def pools_of(rng, fed):
    """Pools of `fed` feeds each (2: mpooling, 3: mpooling3)."""
    pools, sources, outputs, qualities = rng.randint(1, 3), rng.randint(fed, 5), rng.randint(2, 3), rng.randint(2, 3)
    quality = [[round(rng.uniform(0.5, 4.0), 1) for _ in range(qualities)] for _ in range(sources)]
    cost = [rng.randint(6, 12) for _ in range(sources)]
    price = [rng.randint(11, 18) for _ in range(outputs)]
    demand = [rng.randint(50, 300) for _ in range(outputs)]
    # Limits inside the sources' range, so that most sources alone miss one.
    spread = [(min(quality[s][k] for s in range(sources)), max(quality[s][k] for s in range(sources)))
              for k in range(qualities)]
    spec = [[round(rng.uniform(lo + 0.3 * (hi - lo), hi - 0.1 * (hi - lo)), 2) for lo, hi in spread]
            for _ in range(outputs)]
    feeds = [rng.sample(range(sources), fed) for _ in range(pools)]
    bypass = [(s, j) for s in range(sources) for j in range(outputs) if rng.random() < 0.3]
    cap = 400
    q = lambda p, k: f"Q{p + 1}_{k + 1}"  # noqa: E731
    # The shares of a pool's feeds after its first: T1 of two feeds, T1_2
    # and T1_3 of three.
    share = lambda p, i: f"T{p + 1}" if fed == 2 else f"T{p + 1}_{i + 1}"  # noqa: E731

    def model(mixed):
        """The model in pool qualities (mixed False) or in shares T (True)."""
        lines = []
        inflow = lambda s, p: f"X{s + 1}_{p + 1}"  # noqa: E731
        out = lambda p, j: f"Y{p + 1}_{j + 1}"  # noqa: E731
        direct = lambda s, j: f"Z{s + 1}_{j + 1}"  # noqa: E731
        objective = []
        for p in range(pools):
            for s in feeds[p]:
                objective.append(f"{cost[s]}*{inflow(s, p)}")
        for s, j in bypass:
            objective.append(f"{cost[s] - price[j]}*{direct(s, j)}")
        for p in range(pools):
            for j in range(outputs):
                objective.append(f"- {price[j]}*{out(p, j)}")
        lines.append("MIN = " + " + ".join(objective).replace("+ -", "- ") + ";")
        for p in range(pools):
            total = " + ".join(out(p, j) for j in range(outputs))
            s1, rest = feeds[p][0], feeds[p][1:]
            if mixed:
                others = " - ".join(share(p, i) for i in range(1, fed))
                lines.append(f"{inflow(s1, p)} = (1 - {others})*( {total});")
                for i, s in enumerate(rest, 1):
                    lines.append(f"{inflow(s, p)} = {share(p, i)}*( {total});")
                    lines.append(f"@BND( 0, {share(p, i)}, 1);")
                if fed > 2:
                    lines.append(" + ".join(share(p, i) for i in range(1, fed)) + " <= 1;")
            else:
                lines.append(" + ".join(inflow(s, p) for s in feeds[p]) + f" = {total};")
                for k in range(qualities):
                    lines.append(f"{q(p, k)}*( {total}) = " +
                                 " + ".join(f"{quality[s][k]}*{inflow(s, p)}" for s in feeds[p]) + ";")
                    lo, hi = min(quality[s][k] for s in feeds[p]), max(quality[s][k] for s in feeds[p])
                    lines.append(f"@BND( {lo}, {q(p, k)}, {hi});")
            lines.append(f"{total} <= {cap};")
        for j in range(outputs):
            flows = [out(p, j) for p in range(pools)] + [direct(s, j) for s, jj in bypass if jj == j]
            lines.append(" + ".join(flows) + f" <= {demand[j]};")
            for k in range(qualities):
                parts = []
                for p in range(pools):
                    if mixed:
                        s1 = feeds[p][0]
                        mix = " + ".join(f"{round(quality[s][k] - quality[s1][k], 10)}*{share(p, i)}"
                                         for i, s in enumerate(feeds[p][1:], 1))
                        parts.append(f"({quality[s1][k]} + {mix})*{out(p, j)}")
                    else:
                        parts.append(f"{q(p, k)}*{out(p, j)}")
                parts += [f"{quality[s][k]}*{direct(s, jj)}" for s, jj in bypass if jj == j]
                lines.append(" + ".join(parts) + f" <= {spec[j][k]}*( " + " + ".join(flows) + ");")
        return "\n".join(lines) + "\n"

    columns = fed * pools + pools * outputs + len(bypass) + pools * qualities
    return columns, model(False), ("mpooling", model, pools, outputs, quality, feeds, cost, price, demand, spec,
                                bypass, cap, qualities)


def mixes(fed, steps):
    """The grid of a pool's shares: each feed's share, steps of 1 / steps."""
    if fed == 2:
        return [(1 - g / steps, g / steps) for g in range(steps + 1)]
    return [(1 - (a + b) / steps, a / steps, b / steps) for a in range(steps + 1) for b in range(steps + 1 - a)]


def mpooling_reference(praxo, made, limit, folder):
    """The least cost over each pool's mix on a grid (a MILP through praxo:
    201 shares of two feeds, the simplex of three in steps of 1/40),
    polished by a local solve of the model in shares from that mix."""
    _, model, pools, outputs, quality, feeds, cost, price, demand, spec, bypass, cap, qualities = made
    fed = len(feeds[0])
    grid = mixes(fed, 200 if fed == 2 else 40)
    lines = []
    objective = []
    for p in range(pools):
        for j in range(outputs):
            for g, t in enumerate(grid):
                mixed_cost = sum(cost[s] * t[i] for i, s in enumerate(feeds[p]))
                objective.append(f"{round(mixed_cost - price[j], 12)}*W{p + 1}_{j + 1}_{g}")
    for s, j in bypass:
        objective.append(f"{cost[s] - price[j]}*Z{s + 1}_{j + 1}")
    lines.append("MIN = " + " + ".join(objective).replace("+ -", "- ") + ";")
    for p in range(pools):
        lines.append(" + ".join(f"B{p + 1}_{g}" for g in range(len(grid))) + " <= 1;")
        for g in range(len(grid)):
            lines.append(" + ".join(f"W{p + 1}_{j + 1}_{g}" for j in range(outputs)) + f" <= {cap}*B{p + 1}_{g};")
            lines.append(f"@BIN( B{p + 1}_{g});")
    for j in range(outputs):
        flows = [f"W{p + 1}_{j + 1}_{g}" for p in range(pools) for g in range(len(grid))]
        direct = [f"Z{s + 1}_{jj + 1}" for s, jj in bypass if jj == j]
        lines.append(" + ".join(flows + direct) + f" <= {demand[j]};")
        for k in range(qualities):
            parts = []
            for p in range(pools):
                for g, t in enumerate(grid):
                    excess = sum(quality[s][k] * t[i] for i, s in enumerate(feeds[p])) - spec[j][k]
                    parts.append(f"{round(excess, 12)}*W{p + 1}_{j + 1}_{g}")
            parts += [f"{round(quality[s][k] - spec[j][k], 12)}*Z{s + 1}_{jj + 1}" for s, jj in bypass if jj == j]
            lines.append(" + ".join(parts).replace("+ -", "- ") + " <= 0;")
    milp = "\n".join(lines) + "\n"
    script = os.path.join(folder, "reference.pxs")
    with open(script, "w") as f:
        f.write(f"SET TERSEO 1\nMODEL:\n{milp}END\nGO\nSOLUTION\nQUIT\n")
    done = measure.run([praxo, script], limit * 10, cwd=folder)
    found = re.findall(r"Objective value:\s+(\S+)", done.output)
    if not found:
        return False
    best = float(found[-1])
    # The mix of each pool with flow, as the start of the local solve.
    shares = {}
    for p in range(pools):
        for g, t in enumerate(grid):
            if re.search(rf"^\s*B{p + 1}_{g}\s+1\.0", done.output, re.MULTILINE):
                shares[p] = t
    if fed == 2:
        start = "".join(f"T{p + 1} = {shares.get(p, (0.5, 0.5))[1]};\n" for p in range(pools))
    else:
        start = "".join(f"T{p + 1}_{i + 1} = {shares.get(p, (1 / 3,) * 3)[i]};\n"
                        for p in range(pools) for i in range(1, fed))
    # From the grid's mix and from the model's own start: a mix between the
    # grid's steps may lie beside another local optimum (seed 2 #6 of
    # mpooling3: -637.5728 from the grid's mix, -641.2941 from the start).
    for init in (f"INIT:\n{start}ENDINIT\n", ""):
        with open(script, "w") as f:
            f.write(f"SET TERSEO 1\nMODEL:\n{model(True)}{init}END\nGO\nQUIT\n")
        done = measure.run([praxo, script], limit, cwd=folder)
        found = re.findall(r"Objective value:\s+(\S+)", done.output)
        if found and "optimal solution found" in done.output:
            best = min(best, float(found[-1]))
    return best


def nestedkinks(rng):
    """Nested kinks beside a convex quadratic at arguments of 5E5-1E7; the
    reference is the least of the pieces: each choice of branch for every
    @ABS, @SMAX and @SMIN (128 of them) makes the objective a convex QP over
    the rows that say the choice holds, solved by the local solve."""
    n = rng.choice((3, 4))
    x = [f"X{i + 1}" for i in range(n)]
    upper = [rng.choice((2e6, 5e6, 1e7)) for _ in range(n)]
    a = [round(rng.uniform(5e5, 0.8 * u), -3) for u in upper]
    c1, c2, c3 = (round(rng.uniform(1e5, 1e6), -3), round(rng.uniform(5e5, 2e6), -3),
                  round(rng.uniform(1e5, 1e6), -3))
    w2, w3 = round(rng.uniform(0.5, 2), 2), round(rng.uniform(0.1, 1), 2)
    q1, q2 = f"{rng.uniform(1, 5) * 1e-7:.3g}", f"{rng.uniform(1, 5) * 1e-7:.3g}"
    s1, s2 = round(rng.uniform(-1e6, 1e6), -3), round(rng.uniform(1e6, 3e6), -3)
    last = x[-1] if n == 4 else x[2]
    square = f"{q1} * ( {x[0]} - {x[1]} + {s1:.0f})^2 + {q2} * ( {x[-1]} - {s2:.0f})^2"
    rows = " + ".join(x) + f" >= {round(sum(upper) * rng.uniform(0.3, 0.6), -3):.0f};\n" + \
        "".join(f"@BND( 0, {v}, {u:.0f});\n" for v, u in zip(x, upper))
    m1 = (f"{x[0]} - {a[0]:.0f}", f"{x[1]} - {a[1]:.0f}")
    text = (f"MIN = @ABS( @SMAX( {m1[0]}, {m1[1]}) - {c1:.0f})"
            f" + {w2} * @SMIN( @ABS( {x[2]} - {a[2]:.0f}), {c2:.0f} + 0.5 * @ABS( {x[1]} - {x[2]}))"
            f" - {w3} * @SMAX( @SMIN( {x[0]}, {last}), {c3:.0f}) + {square};\n" + rows)
    pieces = []
    for b in itertools.product((0, 1), repeat=7):
        inner = m1[b[0]]
        t1 = f"( {inner} - {c1:.0f})"
        u = f"( {x[2]} - {a[2]:.0f})"
        v = f"( {x[1]} - {x[2]})"
        su, sv, s1_ = ("" if b[2] else "-"), ("" if b[3] else "-"), ("" if b[1] else "-")
        au, av = f"{su}{u}", f"{sv}{v}"
        branch2 = (au, f"{c2:.0f} + 0.5 * {av}")
        mins = (x[0], last)
        t3 = (mins[b[5]], f"{c3:.0f}")[b[6]]
        conditions = [f"{m1[b[0]]} >= {m1[1 - b[0]]};", f"{s1_}{t1} >= 0;", f"{au} >= 0;", f"{av} >= 0;",
                      f"{branch2[b[4]]} <= {branch2[1 - b[4]]};", f"{mins[b[5]]} <= {mins[1 - b[5]]};",
                      f"{(mins[b[5]], str(int(c3)))[b[6]]} >= {(mins[b[5]], str(int(c3)))[1 - b[6]]};"]
        objective = f"MIN = {s1_}{t1} + {w2} * ( {branch2[b[4]]}) - {w3} * {t3} + {square};"
        pieces.append(objective + "\n" + "\n".join(conditions) + "\n" + rows)

    def least_piece(praxo, limit, folder):
        script = os.path.join(folder, "pieces.pxs")
        with open(script, "w") as f:
            f.write("SET TERSEO 1\n" + "".join(f"MODEL:\n{p}END\nGO\n" for p in pieces) + "QUIT\n")
        done = measure.run([praxo, script], limit * 20, cwd=folder)
        found = re.findall(r"Global optimal solution found\.\s+Objective value:\s+(\S+)", done.output)
        # Every piece answered: optimal, or infeasible (its branches exclude each other).
        answered = len(found) + len(re.findall(r"Error Code:\s+81\]", done.output))
        return min(float(v) for v in found) if found and answered == len(pieces) else False

    return n, text, least_piece


MAKERS = {"convexqp": convexqp, "poly": poly, "intnl": intnl, "intsmall": intsmall, "pooling": pooling,
          "boxqp": boxqp, "denseqp": denseqp, "denseqp0": denseqp, "tiedqp": tiedqp, "tiedqp0": tiedqp,
          "nonsmooth": nonsmooth, "fits": fits, "products": products, "mpooling": mpooling, "mpooling3": mpooling3,
          "nestedkinks": nestedkinks}
DEFAULT_SETTINGS = ("denseqp0", "tiedqp0")  # their "global" run keeps the default settings
# the default solve's answer must be the reference too (nested kinks: their
# local solve takes every kink in a 0-1 form and is exact)
EXACT_LOCAL = ("nonsmooth", "fits", "nestedkinks")


# ---- Units twins -------------------------------------------------------
# A model of the scalar families written in other units: every row times
# ROWS (both sides), every continuous column V written as (COLUMNS*V) with
# its bounds over COLUMNS, the objective times OBJECTIVE. Its optimum is
# the model's times OBJECTIVE, at the same point (columns over COLUMNS).

UNITS_FAMILIES = ("convexqp", "poly", "intnl", "intsmall", "pooling", "boxqp", "products", "mpooling",
                  "mpooling3")


def number(v):
    """A factor as praxo reads it: 1E-6, 1024, 1E10."""
    if v == int(v) and abs(v) < 1e5:
        return str(int(v))
    mantissa, exponent = f"{v:e}".split("e")
    return f"{float(mantissa):g}" + (f"E{int(exponent)}" if int(exponent) else "")


def units_twin(text, rows=1.0, columns=1.0, objective=1.0):
    names = re.compile(r"(?<![@\w.])([A-Z][A-Z0-9_]*)(?![\w(])")
    integers = set(re.findall(r"@(?:GIN|BIN)\(\s*([A-Z][A-Z0-9_]*)\s*\)", text))
    scaled = lambda part: part if columns == 1.0 else names.sub(  # noqa: E731
        lambda m: m.group(1) if m.group(1) in integers else f"({number(columns)}*{m.group(1)})", part)
    out = []
    for statement in (s.strip() for s in text.split(";")):
        if not statement:
            continue
        bound = re.fullmatch(r"@BND\(\s*(\S+),\s*([A-Z][A-Z0-9_]*),\s*(\S+)\)", statement)
        if bound:
            lo, name, hi = bound.groups()
            if name not in integers and columns != 1.0:
                lo, hi = number(float(lo) / columns), number(float(hi) / columns)
            out.append(f"@BND( {lo}, {name}, {hi});")
        elif statement.startswith("@"):
            out.append(statement + ";")
        elif re.match(r"(MIN|MAX)\s*=", statement):
            sense, expression = statement.split("=", 1)
            expression = scaled(expression.strip())
            out.append(f"{sense.strip()} = " + (expression if objective == 1.0 else
                                                f"{number(objective)}*( {expression})") + ";")
        else:
            relation = re.search(r"<=|>=|=", statement)
            lhs, rhs = scaled(statement[:relation.start()].strip()), scaled(statement[relation.end():].strip())
            if rows != 1.0:
                lhs, rhs = f"{number(rows)}*( {lhs})", f"{number(rows)}*( {rhs})"
            out.append(f"{lhs} {relation.group()} {rhs};")
    return "\n".join(out) + "\n"


def solve(praxo, model, global_solver, limit, folder, lnrise=None):
    script = os.path.join(folder, "model.pxs")
    with open(script, "w") as f:
        f.write("SET TERSEO 1\n")
        if lnrise is not None:
            f.write(f"SET LNRISE {lnrise}\n")
        if global_solver:
            f.write("SET GLOBAL 1\n")
        f.write(f"MODEL:\n{model}END\nGO\nQUIT\n")
    done = measure.run([praxo, script], limit, cwd=folder)
    text = done.output
    found = re.findall(r"Objective value:\s+(\S+)", text)
    status = re.findall(r"^\s*(\S.*solution found\.|No feasible solution found\.|Unbounded solution\.)", text,
                        re.MULTILINE)
    value = float(found[-1]) if found else None
    return done.seconds, value, status[-1] if status else "-"


def reference_value(praxo, reference, limit, folder):
    """A model text's reference is its local solve's objective; None there
    means no answer (not infeasibility), so it is returned as False. A
    multi-quality pool's is computed through praxo (mpooling_reference)."""
    if isinstance(reference, tuple) and reference[0] == "mpooling":
        return mpooling_reference(praxo, reference, limit, folder)
    if isinstance(reference, str):
        _, value, _ = solve(praxo, reference, False, limit, folder)
        return False if value is None else value
    if callable(reference):  # a family's own method
        return reference(praxo, limit, folder)
    return reference


def check_reference(name, reference, local_v, global_v, status, exact_local, faults, unit=1.0):
    """The global answer against the model's reference (a number, or None
    for an infeasible model); the local answer too: where the default solve
    is exact it must be the reference, elsewhere it may stop at a local
    optimum but never below the reference (every such model minimises). A
    local solve may stop short of a verdict on an infeasible model, but it
    may give no value."""
    if reference is False:
        faults.append(f"{name}: the reference model gave no answer")
        return
    if reference is None:
        if status != "No feasible solution found.":
            faults.append(f"{name}: global says {status} of an infeasible model")
        if local_v is not None:
            faults.append(f"{name}: local objective {local_v} of an infeasible model")
        return
    tolerance = GLBOPT * max(abs(unit), abs(reference))
    if status != "Global optimal solution found.":
        faults.append(f"{name}: {status}")
    elif global_v is None or abs(global_v - reference) > tolerance:
        faults.append(f"{name}: global objective {global_v}, the reference {reference}")
    if exact_local and (local_v is None or abs(local_v - reference) > tolerance):
        faults.append(f"{name}: local objective {local_v}, the reference {reference}")
    elif not exact_local and local_v is not None and local_v < reference - tolerance:
        faults.append(f"{name}: local objective {local_v} below the reference {reference}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--praxo", default="build/bin/praxo")
    parser.add_argument("--seed", type=int, default=77)
    parser.add_argument("--count", type=int, default=6, help="models per family")
    parser.add_argument("--family", action="append", choices=FAMILIES)
    parser.add_argument("--limit", type=float, default=30.0, help="seconds a global solve may take")
    parser.add_argument("--lnrise", type=int, choices=(0, 1, 2, 3), help="SET LNRISE N before each run")
    parser.add_argument("--rows", type=float, default=1.0, help="each row times this (a units twin)")
    parser.add_argument("--columns", type=float, default=1.0, help="each continuous column in these units")
    parser.add_argument("--objective", type=float, default=1.0, help="the objective times this")
    args = parser.parse_args()
    praxo = os.path.abspath(args.praxo)
    families = args.family or list(FAMILIES)
    twin = (args.rows, args.columns, args.objective) != (1.0, 1.0, 1.0)
    if twin:
        families = [f for f in families if f in UNITS_FAMILIES]
    rng = random.Random(args.seed)
    faults, ratios = [], []
    lnrise = "" if args.lnrise is None else f"; LNRISE {args.lnrise}"
    print(f"load average {os.getloadavg()[0]:.1f}; seed {args.seed}{lnrise}; "
          f"{measure.build_name(os.path.dirname(os.path.dirname(praxo)))}"
          + (f"; rows x{number(args.rows)}, columns x{number(args.columns)}, objective x{number(args.objective)}"
             if twin else ""))
    print("| family | # | columns | local s | global s | global/local | local objective | global objective |"
          " global status | reference |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|---:|")
    with tempfile.TemporaryDirectory() as folder:
        for family in families:
            for k in range(args.count):
                made = MAKERS[family](rng)
                n, model = made[0], made[1]
                if twin:
                    model = units_twin(model, args.rows, args.columns, args.objective)
                referenced = len(made) > 2
                local_s, local_v, local_status = solve(praxo, model, False, args.limit, folder, args.lnrise)
                global_s, global_v, status = solve(praxo, model, family not in DEFAULT_SETTINGS, args.limit, folder,
                                                   args.lnrise)
                reference = reference_value(praxo, made[2], args.limit, folder) if referenced else None
                if twin and isinstance(reference, float):
                    reference *= args.objective
                ratio = global_s / local_s if global_s and local_s else None
                if ratio:
                    ratios.append(ratio)
                fmt = lambda v, d=3: "-" if v is None or v is False else f"{v:.{d}f}"  # noqa: E731
                shown = "infeasible" if referenced and reference is None else fmt(reference, 6)
                print(f"| {family} | {k + 1} | {n} | {fmt(local_s)} | {fmt(global_s)} | {fmt(ratio, 1)} |"
                      f" {fmt(local_v, 6)} | {fmt(global_v, 6)} | {status} | {shown} |")
                name = f"{family} #{k + 1}"
                if global_s is None:
                    faults.append(f"{name}: no answer within {args.limit:g} s")
                elif referenced:
                    check_reference(name, reference, local_v, global_v, status, family in EXACT_LOCAL, faults,
                                    args.objective)
                elif status == "No feasible solution found." and local_v is None and \
                        local_status == status:
                    pass  # both infeasible
                elif status != "Global optimal solution found.":
                    faults.append(f"{name}: {status}")
                elif local_v is not None and global_v is not None and \
                        global_v > local_v + GLBOPT * max(abs(args.objective), abs(local_v)):
                    faults.append(f"{name}: global {global_v} worse than local {local_v}")
                if faults and faults[-1].startswith(name):
                    with open(os.path.join(folder, f"{family}{k + 1}.pxs"), "w") as f:
                        f.write(model)
                    faults[-1] += "\n" + model
    if ratios:
        print(f"\nmedian global/local {statistics.median(ratios):.1f} over {len(ratios)} models")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
