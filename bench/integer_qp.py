#!/usr/bin/env python3
"""Convex integer quadratic models against the number of columns.

Each model is solved by praxo as a whole process; the table shows its wall
time, the objective and bound praxo reports, its status and the optimum by
dynamic programming over the separable objective and its one row (exact
arithmetic). Families, for each column count n (10..100 by default):
  targets    MIN = sum (X(K) - T(K))^2 + 0.01 sum K X(K), sum X = 44 n / 30,
             0 <= X <= 5 whole, targets 0.5, 1.5, 2.5, 0.4, 1.6, 2.4, 0.45,
             1.55, 2.45 repeated (at n = 30 the optimum is 12.7925);
  knapsack   MIN = sum A(K) (X(K) - T(K))^2, sum W(K) X(K) <= b, 0 <= X <= 8
             whole, seeded weights 1..9, targets and factors.
  blocks     n independent pairs (2n columns): MIN = sum A(P) (U(P) - V(P) -
             D(P))^2 + B(P) U(P), U(P) + V(P) = S(P), 0 <= U, V <= 5 whole;
             the optimum pair by pair;
  rankone    n binaries: MIN = (sum W(K) X(K) - T)^2 + sum C(K) X(K), weights
             1..3, T half a whole number off, C small: the square of a sum
             that takes whole values only; the optimum by dynamic
             programming over the sum's values.
  money      a budget row in money: MIN = x'Cx - r'x, C dense (B B'/4 plus
             a diagonal, B seeded in [-1, 1]), two identical columns,
             1E11 * sum X <= 1.57E13 and one covering row, 0 <= X <= 10
             whole; its reference is the same model with the budget row in
             units of the money (sum X <= 157) solved by praxo (a run whose
             answer the table's time does not count).
  densebin   n binaries: MIN = x'Qx + c'x, Q = L L' + D dense of rank 3
             (L n x 3 of whole numbers in -2..2, D of 0.05-0.15), c in
             halves (ties), sum X = n / 3 and a knapsack row; its reference
             is the same model written as sum Y(T)^2 + (c + D)'X over the
             forms Y = L'X as whole columns (separable squares, exact at
             the root), solved by praxo first;
  pairs      n columns in 0..4: MIN = sum A(K) (X(K) - T(K))^2 plus
             C (X(I) - X(J))^2 over a third of the pairs, sum X fixed; its
             reference is the cbc program on the model over the whole forms
             D = X(I) - X(J) with each square by its secants through the
             whole numbers (exact at integer points);
  denseint   n general integers in 0..3: MIN = x'Qx + c'x + constant, Q =
             B B'/20 + D dense positive definite (B of 0-1, a fifth ones),
             c from seeded targets, a covering row; its reference is the
             cbc program on the model over the whole forms Y = B'X with
             each square by its secants through the whole numbers (exact
             at integer points);
  lowrankbin n binaries: MIN = x'Qx + c'x, Q = F F' + D, F of rank 5 in
             -1..1, D 0.2..1, a cardinality row (n / 4) and a knapsack row;
             its reference is the cbc program on the exact linearization
             of the products of 0-1 columns;
  triples    n coupled triples: MIN = sum A (U - V)^2 + B (V - W)^2 +
             (sum U - T)^2, U + V + W = 4 in 0..4 whole, T half a whole
             number near n / 2; the optimum by dynamic programming over
             sum U;
  covariance n binaries choosing 2n / 15 (20 of 150): MIN = x'Sx, S = F F'
             of rank 2 (singular) in steps of 1e-6, F's first factor
             positive; the optimum by the
             sums F'x reachable with that many columns.
--units runs each model also in other units (each twin a row of its own):
obj1e-6 and obj1e6 scale the objective, col1e6 and col1e-6 add a column
XUNITS = f * X(1) that the objective weighs against X(1) (0 where the row
holds); the optimum scales with the objective.
A run that ends without "Global optimal", one past --limit, or an answer
away from the optimum by more than the relative optimality tolerance
(IPTOLR, 1e-5) is listed under the table and the run exits with status 1.

  bench/integer_qp.py --praxo build/bin/praxo [--sizes 10,20,...]
      [--family NAME]... [--seed N] [--units TWIN]... [--limit SECONDS]
      [--reference-limit SECONDS]
"""
import argparse
import os
import random
import re
import sys
import tempfile
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

FAMILIES = ("targets", "knapsack", "blocks", "rankone", "money", "densebin", "pairs", "denseint", "lowrankbin",
            "triples", "covariance")
IPTOLR = 1e-5
TARGETS = ("0.5", "1.5", "2.5", "0.4", "1.6", "2.4", "0.45", "1.55", "2.45")


def listed(values):
    values = [str(v) for v in values]
    return ",\n    ".join(", ".join(values[i:i + 10]) for i in range(0, len(values), 10))


def targets(n, rng):
    t = [TARGETS[k % 9] for k in range(n)]
    total = round(44 * n / 30)
    model = (f"SETS:\nI /1..{n}/: X, T;\nENDSETS\nDATA:\nT = {listed(t)};\nENDDATA\n"
             "MIN = @SUM( I( K): ( X( K) - T( K))^2 ) + 0.01 * @SUM( I( K): K * X( K));\n"
             f"@SUM( I( K): X( K)) = {total};\n@FOR( I( K): @GIN( X( K)); @BND( 0, X( K), 5));\n")
    terms = [[(x - F(t[k])) ** 2 + F(k + 1, 100) * x for x in range(6)] for k in range(n)]
    return model, optimum(terms, [1] * n, total, True)


def knapsack(n, rng):
    w = [rng.randint(1, 9) for _ in range(n)]
    t = [round(rng.uniform(0, 6), 2) for _ in range(n)]
    a = [round(rng.uniform(0.5, 3), 2) for _ in range(n)]
    b = int(sum(w[k] * t[k] for k in range(n)) * 0.6)
    model = (f"SETS:\nI /1..{n}/: X, T, W, A;\nENDSETS\nDATA:\nT = {listed(t)};\nW = {listed(w)};\n"
             f"A = {listed(a)};\nENDDATA\nMIN = @SUM( I( K): A( K) * ( X( K) - T( K))^2);\n"
             f"@SUM( I( K): W( K) * X( K)) <= {b};\n@FOR( I( K): @GIN( X( K)); @BND( 0, X( K), 8));\n")
    terms = [[F(str(a[k])) * (x - F(str(t[k]))) ** 2 for x in range(9)] for k in range(n)]
    return model, optimum(terms, w, b, False)


def blocks(n, rng):
    a = [round(rng.uniform(0.5, 3), 2) for _ in range(n)]
    b = [round(rng.uniform(-0.3, 0.3), 2) for _ in range(n)]
    d = [round(rng.uniform(-1.5, 1.5), 2) for _ in range(n)]
    total = [rng.randint(1, 9) for _ in range(n)]
    model = (f"SETS:\nP /1..{n}/: U, V, A, B, D, S;\nENDSETS\nDATA:\nA = {listed(a)};\nB = {listed(b)};\n"
             f"D = {listed(d)};\nS = {listed(total)};\nENDDATA\n"
             "MIN = @SUM( P( K): A( K) * ( U( K) - V( K) - D( K))^2 + B( K) * U( K));\n"
             "@FOR( P( K): U( K) + V( K) = S( K); @GIN( U( K)); @GIN( V( K)); @BND( 0, U( K), 5); @BND( 0, V( K), 5));\n")
    best = F(0)
    for k in range(n):
        A, B, D = F(str(a[k])), F(str(b[k])), F(str(d[k]))
        best += min(A * (u - (total[k] - u) - D) ** 2 + B * u
                    for u in range(max(0, total[k] - 5), min(5, total[k]) + 1))
    return model, float(best)


def rankone(n, rng):
    w = [rng.randint(1, 3) for _ in range(n)]
    c = [round(rng.uniform(-0.2, 0.2), 2) for _ in range(n)]
    t = rng.randint(n // 4, n // 2) + 0.5
    model = (f"SETS:\nI /1..{n}/: X, W, C;\nENDSETS\nDATA:\nW = {listed(w)};\nC = {listed(c)};\nENDDATA\n"
             f"MIN = ( @SUM( I( K): W( K) * X( K)) - {t})^2 + @SUM( I( K): C( K) * X( K));\n"
             "@FOR( I( K): @BIN( X( K)));\n")
    # least linear cost for each value of the sum
    least = {0: F(0)}
    for k in range(n):
        following = dict(least)
        for v, cost in least.items():
            u, total = v + w[k], cost + F(str(c[k]))
            if u not in following or total < following[u]:
                following[u] = total
        least = following
    return model, float(min((v - F(str(t))) ** 2 + cost for v, cost in least.items()))
def money(n, rng, unit=1e11):
    """The model with its budget row in money, and as its reference the same
    model in units of the money (a model text: the run solves it)."""
    k = 4
    b = [[round(rng.uniform(-1, 1), 2) for _ in range(k)] for _ in range(n)]
    d = [round(rng.uniform(0.05, 0.3), 2) for _ in range(n)]
    r = [round(rng.uniform(1, 4), 2) for _ in range(n)]
    w = [round(rng.uniform(0.5, 2), 2) for _ in range(n)]
    b[1], d[1], r[1], w[1] = b[0], d[0], r[0], w[0]  # two identical columns
    c = [round(sum(b[i][t] * b[j][t] for t in range(k)) / k, 4) + (d[i] if i == j else 0)
         for i in range(n) for j in range(n)]
    cover = round(0.5 * sum(w), 2)

    def text(u):
        return (f"SETS:\nS /1..{n}/: X, R, W;\nP( S, S): C;\nENDSETS\nDATA:\nR = {listed(r)};\n"
                f"W = {listed(w)};\nC = {listed(c)};\nENDDATA\n"
                "MIN = @SUM( P( I, J): C( I, J) * X( I) * X( J)) - @SUM( S( K): R( K) * X( K));\n"
                f"[BUDGET] @SUM( S( K): {u:G} * X( K)) <= {157 * u:G};\n"
                f"[COVER] @SUM( S( K): W( K) * X( K)) >= {cover};\n"
                "@FOR( S( K): @GIN( X( K)); @BND( 0, X( K), 10));\n")
    return text(unit), text(1)


def densebin(n, rng, rank=3):
    """The dense model, and as its reference the model over the forms L'X
    (a model text: the run solves it)."""
    L = [[rng.randint(-2, 2) for _ in range(rank)] for _ in range(n)]
    d = [rng.choice((0.05, 0.1, 0.15)) for _ in range(n)]
    c = [rng.randint(-8, 4) * 0.5 for _ in range(n)]
    w = [rng.randint(1, 5) for _ in range(n)]
    card, cap = n // 3, int(sum(w) * 0.4)
    q = [round(sum(L[i][t] * L[j][t] for t in range(rank)) + (d[i] if i == j else 0), 2)
         for i in range(n) for j in range(n)]
    rows = f"@SUM( I( K): X( K)) = {card};\n@SUM( I( K): W( K) * X( K)) <= {cap};\n@FOR( I( K): @BIN( X( K)));\n"
    model = (f"SETS:\nI /1..{n}/: X, C, W;\nP( I, I): Q;\nENDSETS\nDATA:\nC = {listed(c)};\nW = {listed(w)};\n"
             f"Q = {listed(q)};\nENDDATA\n"
             "MIN = @SUM( P( A, B): Q( A, B) * X( A) * X( B)) + @SUM( I( K): C( K) * X( K));\n" + rows)
    forms = (f"SETS:\nI /1..{n}/: X, C, W, D;\nR /1..{rank}/: Y;\nM( I, R): L;\nENDSETS\nDATA:\nC = {listed(c)};\n"
             f"W = {listed(w)};\nD = {listed(d)};\nL = {listed([v for row in L for v in row])};\nENDDATA\n"
             "MIN = @SUM( R( S): Y( S)^2) + @SUM( I( K): ( C( K) + D( K)) * X( K));\n"
             "@FOR( R( S): Y( S) = @SUM( I( K): L( K, S) * X( K)); @FREE( Y( S)); @GIN( Y( S)));\n" + rows)
    return model, forms


def pairs(n, rng, top=4):
    a = [round(rng.uniform(0.5, 2.0), 2) for _ in range(n)]
    t = [round(rng.uniform(0, 3), 2) for _ in range(n)]
    links = [(i, j, round(rng.uniform(0.05, 0.5), 2)) for i in range(n) for j in range(i + 1, n) if rng.random() < 1 / 3]
    model = (f"SETS:\nI /1..{n}/: X, A, T;\nL /1..{len(links)}/: P, Q, C;\nENDSETS\nDATA:\nA = {listed(a)};\n"
             f"T = {listed(t)};\nP = {listed([i + 1 for i, _, _ in links])};\nQ = {listed([j + 1 for _, j, _ in links])};\n"
             f"C = {listed([c for _, _, c in links])};\nENDDATA\n"
             "MIN = @SUM( I( K): A( K) * ( X( K) - T( K))^2) + @SUM( L( H): C( H) * ( X( P( H)) - X( Q( H)))^2);\n"
             f"@SUM( I( K): X( K)) = {int(sum(t) * 0.8)};\n@FOR( I( K): @GIN( X( K)); @BND( 0, X( K), {top}));\n")
    # The reference: the cbc program on the model over the whole forms D =
    # X(I) - X(J), each square (X's and D's) by its secants through the
    # whole numbers of its range (exact at integer points).
    rows, objective, bounds = [], [], []
    constant = sum(a[k] * t[k] * t[k] for k in range(n))
    for k in range(n):
        rows += lp_secants(f"x{k}", f"w{k}", 0, top)
        objective += [(a[k], f"w{k}"), (-2 * a[k] * t[k], f"x{k}")]
        bounds.append(f" 0 <= x{k} <= {top}")
    for h, (i, j, c) in enumerate(links):
        rows.append(f" e{h}: d{h} - x{i} + x{j} = 0")
        rows += lp_secants(f"d{h}", f"v{h}", -top, top)
        objective.append((c, f"v{h}"))
        bounds.append(f" -{top} <= d{h} <= {top}")
    rows.append(" total: " + lp_terms([(1, f"x{k}") for k in range(n)]) + f" = {int(sum(t) * 0.8)}")
    bounds.append(" one = 1")
    objective.append((constant, "one"))
    lp = ("Minimize\n obj: " + lp_terms(objective) + "\nSubject To\n" + "\n".join(rows) + "\nBounds\n" +
          "\n".join(bounds) + "\nGenerals\n " + " ".join(f"x{k}" for k in range(n)) + "\nEnd\n")
    return model, ("cbc", lp)


def cbc_optimum(lp_text, folder, limit):
    """The optimum the cbc program proves for a model in LP format; None when
    it proves none within the limit."""
    path = os.path.join(folder, "reference.lp")
    with open(path, "w") as f:
        f.write(lp_text)
    done = measure.run(["cbc", path, "sec", f"{limit:g}", "ratio", "0", "allow", "0", "solve", "quit"], limit + 30,
                       cwd=folder)
    text = done.output or ""
    if not re.search(r"^Result - Optimal solution found", text, re.MULTILINE):
        return None
    value = re.findall(r"^Objective value:\s+(\S+)", text, re.MULTILINE)
    return float(value[-1]) if value else None


def lp_terms(terms):
    """A linear expression in LP format from (coefficient, name) pairs."""
    text = " ".join(f"{'+' if c >= 0 else '-'} {abs(c)!r} {v}" for c, v in terms if c != 0)
    return text or "0 x_zero"


def lp_secants(name, square, lo, hi):
    """Rows square >= the secants of name^2 through the whole numbers lo..hi."""
    return [f" s_{square}_{a - lo}: {square} {lp_terms([(-(2 * a + 1), name)])} >= {-a * (a + 1)}"
            for a in range(lo, hi)]


def denseint(n, rng, top=3):
    """A dense positive definite matrix over general integers: Q = 0.05 B B'
    + D, B n x n of 0-1 (a fifth ones), D 0.05..0.5, c = -2 Q t rounded for
    targets t in 0..top, a covering row. The reference is the cbc program on
    the model over the whole forms Y = B'X (each Y^2 and X^2 by its secants
    through the whole numbers of its range: exact at integer points)."""
    B = [[1 if rng.random() < 0.2 else 0 for _ in range(n)] for _ in range(n)]
    d = [rng.randint(1, 10) * 0.05 for _ in range(n)]
    q = [[F(sum(B[i][t] * B[j][t] for t in range(n)), 20) + (F(str(round(d[i], 2))) if i == j else 0)
          for j in range(n)] for i in range(n)]
    t = [rng.uniform(0, top) for _ in range(n)]
    c = [round(-2 * sum(float(q[i][j]) * t[j] for j in range(n)) + rng.uniform(-0.5, 0.5), 2) for i in range(n)]
    cover = round(0.9 * sum(t))
    # (the constant puts the continuous optimum near 0: the gap is judged
    # beside the objective's own size)
    constant = round(sum(float(q[i][j]) * t[i] * t[j] for i in range(n) for j in range(n)), 2)
    model = (f"SETS:\nI /1..{n}/: X, C;\nP( I, I): Q;\nENDSETS\nDATA:\nC = {listed(c)};\n"
             f"Q = {listed([float(v) for row in q for v in row])};\nENDDATA\n"
             f"MIN = @SUM( P( A, B): Q( A, B) * X( A) * X( B)) + @SUM( I( K): C( K) * X( K)) + {constant};\n"
             f"[COVER] @SUM( I( K): X( K)) >= {cover};\n"
             f"@FOR( I( K): @GIN( X( K)); @BND( 0, X( K), {top}));\n")
    rows, objective = [], []
    for k in range(n):
        rows.append(f" d{k}: y{k} " + lp_terms([(-1, f"x{i}") for i in range(n) if B[i][k]]) + " = 0")
        rows += lp_secants(f"y{k}", f"z{k}", 0, top * sum(B[i][k] for i in range(n)))
        rows += lp_secants(f"x{k}", f"w{k}", 0, top)
        objective += [(0.05, f"z{k}"), (round(d[k], 2), f"w{k}"), (c[k], f"x{k}")]
    rows.append(" cover: " + lp_terms([(1, f"x{k}") for k in range(n)]) + f" >= {cover}")
    bounds = [f" 0 <= x{k} <= {top}" for k in range(n)]
    bounds.append(f" one = 1")
    objective.append((constant, "one"))
    lp = ("Minimize\n obj: " + lp_terms(objective) + "\nSubject To\n" + "\n".join(rows) + "\nBounds\n" +
          "\n".join(bounds) + "\nGenerals\n " + " ".join(f"x{k}" for k in range(n)) + "\nEnd\n")
    return model, ("cbc", lp)


def lowrankbin(n, rng, rank=5):
    """n binaries: Q = F F' + D, F of rank 5 with entries in -1..1 (two
    decimals), D 0.2..1, c in -3..1, a cardinality row and a knapsack row.
    The reference is the cbc program on the exact linearization of the
    products of 0-1 columns (w_i = x_i (Q x)_i by four rows each)."""
    Fm = [[round(rng.uniform(-1, 1), 2) for _ in range(rank)] for _ in range(n)]
    d = [round(rng.uniform(0.2, 1.0), 2) for _ in range(n)]
    c = [round(rng.uniform(-3, 1), 2) for _ in range(n)]
    w = [rng.randint(1, 5) for _ in range(n)]
    card, cap = n // 4, int(sum(w) * 0.3)
    q = [[round(sum(Fm[i][t] * Fm[j][t] for t in range(rank)) + (d[i] if i == j else 0), 4) for j in range(n)]
         for i in range(n)]
    model = (f"SETS:\nI /1..{n}/: X, C, W;\nP( I, I): Q;\nENDSETS\nDATA:\nC = {listed(c)};\nW = {listed(w)};\n"
             f"Q = {listed([v for row in q for v in row])};\nENDDATA\n"
             "MIN = @SUM( P( A, B): Q( A, B) * X( A) * X( B)) + @SUM( I( K): C( K) * X( K));\n"
             f"@SUM( I( K): X( K)) = {card};\n@SUM( I( K): W( K) * X( K)) <= {cap};\n@FOR( I( K): @BIN( X( K)));\n")
    rows, objective = [], []
    for i in range(n):
        others = [(q[i][j], f"x{j}") for j in range(n) if j != i]
        low = sum(min(0.0, v) for v, _ in others)
        high = sum(max(0.0, v) for v, _ in others)
        rows.append(f" l{i}: w{i} {lp_terms([(-low, f'x{i}')])} >= 0")
        rows.append(f" u{i}: w{i} {lp_terms([(-v, x) for v, x in others] + [(-high, f'x{i}')])} >= {-high!r}")
        objective += [(1, f"w{i}"), (round(c[i] + q[i][i], 6), f"x{i}")]
    rows.append(" card: " + lp_terms([(1, f"x{k}") for k in range(n)]) + f" = {card}")
    rows.append(" cap: " + lp_terms([(w[k], f"x{k}") for k in range(n)]) + f" <= {cap}")
    lp = ("Minimize\n obj: " + lp_terms(objective) + "\nSubject To\n" + "\n".join(rows) + "\nBounds\n" +
          "\n".join(f" w{i} free" for i in range(n)) + "\nBinaries\n " +
          " ".join(f"x{k}" for k in range(n)) + "\nEnd\n")
    return model, ("cbc", lp)


def triples(n, rng):
    """n coupled triples: MIN = sum A (U - V)^2 + B (V - W)^2 + (sum U - T)^2,
    U + V + W = 4, each in 0..4 whole; weights mostly 1, T half a whole
    number near n / 2. The optimum by dynamic programming over sum U."""
    a = [rng.choice((1, 1, 1, 2)) for _ in range(n)]
    b = [rng.choice((1, 1, 1, 2)) for _ in range(n)]
    target = n // 2 + rng.randint(-(n // 10), n // 10) + F(1, 2)
    model = (f"SETS:\nK /1..{n}/: U, V, W, A, B;\nENDSETS\nDATA:\nA = {listed(a)};\nB = {listed(b)};\nENDDATA\n"
             f"MIN = @SUM( K( J): A( J) * ( U( J) - V( J))^2 + B( J) * ( V( J) - W( J))^2) + "
             f"( @SUM( K( J): U( J)) - {float(target)})^2;\n"
             "@FOR( K( J): U( J) + V( J) + W( J) = 4; @GIN( U( J)); @GIN( V( J)); @GIN( W( J));\n"
             "    @BND( 0, U( J), 4); @BND( 0, V( J), 4); @BND( 0, W( J), 4));\n")
    least = {0: F(0)}
    for k in range(n):
        cost = {}
        for u in range(5):
            for v in range(5 - u):
                value = a[k] * (u - v) ** 2 + b[k] * (v - (4 - u - v)) ** 2
                cost[u] = min(cost.get(u, value), value)
        following = {}
        for s, v in least.items():
            for u, extra in cost.items():
                if s + u not in following or v + extra < following[s + u]:
                    following[s + u] = v + extra
        least = following
    return model, float(min(v + (s - target) ** 2 for s, v in least.items()))


def covariance(n, rng, rank=2):
    """n binaries choosing n * 2 / 15 (20 of 150): MIN = x' S x, S = F F' of
    rank 2 (singular), F whole numbers times 0.001, the first in 1..9, the
    second in -9..9. The optimum by
    the sums F'x reachable with that many columns (exact: whole numbers)."""
    top = 9
    # (the first factor of one sign, as a market's: a sum of 0 is out of reach)
    Fm = [[rng.randint(1, top)] + [rng.randint(-top, top) for _ in range(rank - 1)] for _ in range(n)]
    card = max(2, round(n * 2 / 15))
    s = [F(1, 10 ** 6) * sum(Fm[i][t] * Fm[j][t] for t in range(rank)) for i in range(n) for j in range(n)]
    model = (f"SETS:\nI /1..{n}/: X;\nP( I, I): S;\nENDSETS\nDATA:\nS = {listed([float(v) for v in s])};\nENDDATA\n"
             "MIN = @SUM( P( A, B): S( A, B) * X( A) * X( B));\n"
             f"@SUM( I( K): X( K)) = {card};\n@FOR( I( K): @BIN( X( K)));\n")
    # reachable (f1, f2) per count, as bits of a whole number
    span = top * card
    width = 2 * span + 1
    reach = [0] * (card + 1)
    reach[0] = 1 << (span * width + span)
    for f1, f2 in Fm:
        shift = f1 * width + f2
        for count in range(card, 0, -1):
            moved = reach[count - 1] << shift if shift >= 0 else reach[count - 1] >> -shift
            reach[count] |= moved
    best = None
    bits = reach[card]
    while bits:
        low = bits & -bits
        at = low.bit_length() - 1
        bits ^= low
        f1, f2 = at // width - span, at % width - span
        value = f1 * f1 + f2 * f2
        best = value if best is None else min(best, value)
    return model, float(F(1, 10 ** 6) * best)


def optimum(terms, weights, limit, exact):
    """The least sum of terms[k][x_k] with sum weights[k] x_k at most limit
    (exactly limit when exact)."""
    best = {0: F(0)}
    for k, term in enumerate(terms):
        following = {}
        for s, v in best.items():
            for x, cost in enumerate(term):
                u = s + weights[k] * x
                if u > limit:
                    break
                if u not in following or v + cost < following[u]:
                    following[u] = v + cost
        best = following
    return float(best[limit] if exact else min(best.values()))


MAKERS = {"targets": targets, "knapsack": knapsack, "blocks": blocks, "rankone": rankone, "money": money,
          "densebin": densebin, "pairs": pairs, "denseint": denseint, "lowrankbin": lowrankbin, "triples": triples,
          "covariance": covariance}
# The size of one step of each family's objective where it is not 1 (the
# check's floor beside an optimum of 0).
OBJECTIVE_UNIT = {"covariance": 1e-6}
UNITS = ("1", "obj1e-6", "obj1e6", "col1e6", "col1e-6")


def in_units(model, units, unit=1.0):
    """The model in other units and the factor of its optimum: the objective
    times 1e-6 or 1e6, or its first integer column also in units of 1e6 or
    1e-6 (a continuous column XUNITS = f * X(1), the objective gaining
    XUNITS / f - X(1) in the objective's unit, which is 0 wherever the row
    holds: a breach of the row within its tolerance beside its own size moves
    the objective by less than the check allows)."""
    if units == "1":
        return model, 1.0
    factor = float(units[3:])
    if units.startswith("obj"):
        text, count = re.subn(r"^MIN = (.*);$", lambda m: f"MIN = {factor:G} * ( {m.group(1)});", model, count=1,
                              flags=re.MULTILINE)
        assert count == 1
        return text, factor
    name = re.search(r"@(?:GIN|BIN)\( (\w+)\(", model).group(1)
    text, count = re.subn(r"^MIN = (.*);$",
                          lambda m: f"MIN = {m.group(1)} + {unit:G} * ( {1 / factor:G} * XUNITS - {name}( 1));",
                          model, count=1, flags=re.MULTILINE)
    assert count == 1
    return text + f"[UNITS] XUNITS = {factor:G} * {name}( 1);\n", 1.0


def solve(praxo, model, limit, folder):
    script = os.path.join(folder, "model.pxs")
    with open(script, "w") as f:
        f.write(f"SET TERSEO 1\nMODEL:\n{model}END\nGO\nQUIT\n")
    done = measure.run([praxo, script], limit, cwd=folder)
    text = done.output
    value = re.findall(r"Objective value:\s+(\S+)", text)
    bound = re.findall(r"Objective bound:\s+(\S+)", text)
    steps = re.findall(r"Extended solver steps:\s+(\d+)", text)
    status = re.findall(r"^\s*(\S.*solution found\.|No feasible solution found\.)", text, re.MULTILINE)
    return (done.seconds, float(value[-1]) if value else None, float(bound[-1]) if bound else None,
            status[-1] if status else "-", int(steps[-1]) if steps else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--praxo", default="build/bin/praxo")
    parser.add_argument("--sizes", default="10,20,30,40,50,60,70,80,90,100")
    parser.add_argument("--family", action="append", choices=FAMILIES)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--units", action="append", choices=UNITS,
                        help="the units twins to run (each family's model in each; default: as written)")
    parser.add_argument("--limit", type=float, default=60.0, help="seconds a solve may take")
    parser.add_argument("--reference-limit", type=float, default=600.0,
                        help="seconds the cbc program may take for a reference")
    args = parser.parse_args()
    praxo = os.path.abspath(args.praxo)
    sizes = [int(v) for v in args.sizes.split(",")]
    faults = []
    print(f"load average {os.getloadavg()[0]:.1f}; seed {args.seed}; "
          f"{measure.build_name(os.path.dirname(os.path.dirname(praxo)))}")
    print("| family | columns | units | seconds | steps | objective | bound | optimum | status |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---|")
    sys.stdout.flush()
    with tempfile.TemporaryDirectory() as folder:
        for family in args.family or FAMILIES:
            rng = random.Random(args.seed)
            for n in sizes:
                model, best = MAKERS[family](n, rng)
                if isinstance(best, tuple):  # a linear model for the cbc program
                    best = cbc_optimum(best[1], folder, args.reference_limit)
                    if best is None:  # (the row is judged by its status alone, as pairs')
                        print(f"(no reference: the cbc program proved no optimum of {family} n={n} "
                              f"in {args.reference_limit:g} s)")
                elif isinstance(best, str):  # a reference model: its answer
                    _, best, _, proof, _ = solve(praxo, best, args.limit, folder)
                    if best is None or proof != "Global optimal solution found.":
                        faults.append(f"{family} n={n}: the reference model has no proven answer")
                        continue
                for units in args.units or ["1"]:
                    text, factor = in_units(model, units, OBJECTIVE_UNIT.get(family, 1.0))
                    optimum = None if best is None else best * factor
                    seconds, value, bound, status, steps = solve(praxo, text, args.limit, folder)
                    fmt = lambda v, d=6: "-" if v is None else f"{v:.{-d}g}" if d < 0 else f"{v:.{d}f}"  # noqa: E731
                    print(f"| {family} | {n} | {units} | {fmt(seconds, 3)} | {'-' if steps is None else steps} | "
                          f"{fmt(value, -7)} | {fmt(bound, -7)} | {fmt(optimum, -7)} | {status} |")
                    sys.stdout.flush()
                    name = f"{family} n={n} units {units}"
                    floor = OBJECTIVE_UNIT.get(family, 1.0) * factor
                    if seconds is None:
                        faults.append(f"{name}: no answer within {args.limit:g} s")
                    elif status != "Global optimal solution found.":
                        faults.append(f"{name}: {status}")
                    elif optimum is not None and (value is None or
                                                  abs(value - optimum) > IPTOLR * max(floor, abs(optimum))):
                        faults.append(f"{name}: {value} against the optimum {optimum}")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
