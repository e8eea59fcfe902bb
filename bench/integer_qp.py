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
             C (X(I) - X(J))^2 over a third of the pairs, sum X fixed; no
             independent reference (the optimum column shows "-"; only the
             status and the time are judged).
A run that ends without "Global optimal", one past --limit, or an answer
away from the optimum by more than the relative optimality tolerance
(IPTOLR, 1e-5) is listed under the table and the run exits with status 1.

  bench/integer_qp.py --praxo build/bin/praxo [--sizes 10,20,...]
      [--family NAME]... [--seed N] [--limit SECONDS]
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

FAMILIES = ("targets", "knapsack", "blocks", "rankone", "money", "densebin", "pairs")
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
    return model, None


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
          "densebin": densebin, "pairs": pairs}


def solve(praxo, model, limit, folder):
    script = os.path.join(folder, "model.pxs")
    with open(script, "w") as f:
        f.write(f"SET TERSEO 1\nMODEL:\n{model}END\nGO\nQUIT\n")
    done = measure.run([praxo, script], limit, cwd=folder)
    text = done.output
    value = re.findall(r"Objective value:\s+(\S+)", text)
    bound = re.findall(r"Objective bound:\s+(\S+)", text)
    status = re.findall(r"^\s*(\S.*solution found\.|No feasible solution found\.)", text, re.MULTILINE)
    return (done.seconds, float(value[-1]) if value else None, float(bound[-1]) if bound else None,
            status[-1] if status else "-")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--praxo", default="build/bin/praxo")
    parser.add_argument("--sizes", default="10,20,30,40,50,60,70,80,90,100")
    parser.add_argument("--family", action="append", choices=FAMILIES)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--limit", type=float, default=60.0, help="seconds a solve may take")
    args = parser.parse_args()
    praxo = os.path.abspath(args.praxo)
    sizes = [int(v) for v in args.sizes.split(",")]
    faults = []
    print(f"load average {os.getloadavg()[0]:.1f}; seed {args.seed}; "
          f"{measure.build_name(os.path.dirname(os.path.dirname(praxo)))}")
    print("| family | columns | seconds | objective | bound | optimum | status |")
    print("|---|---:|---:|---:|---:|---:|---|")
    with tempfile.TemporaryDirectory() as folder:
        for family in args.family or FAMILIES:
            rng = random.Random(args.seed)
            for n in sizes:
                model, best = MAKERS[family](n, rng)
                if isinstance(best, str):  # a reference model: its answer
                    _, best, _, proof = solve(praxo, best, args.limit, folder)
                    if best is None or proof != "Global optimal solution found.":
                        faults.append(f"{family} n={n}: the reference model has no proven answer")
                        continue
                seconds, value, bound, status = solve(praxo, model, args.limit, folder)
                fmt = lambda v, d=6: "-" if v is None else f"{v:.{d}f}"  # noqa: E731
                print(f"| {family} | {n} | {fmt(seconds, 3)} | {fmt(value)} | {fmt(bound)} | {fmt(best)} | {status} |")
                name = f"{family} n={n}"
                if seconds is None:
                    faults.append(f"{name}: no answer within {args.limit:g} s")
                elif status != "Global optimal solution found.":
                    faults.append(f"{name}: {status}")
                elif best is not None and (value is None or abs(value - best) > IPTOLR * max(1.0, abs(best))):
                    faults.append(f"{name}: {value} against the optimum {best}")
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
