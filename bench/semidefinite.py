#!/usr/bin/env python3
"""Semidefinite models of growing order, each answer checked by duality.

The model of order n: a dense n x n matrix X of free columns held positive
semidefinite (@POSD), unit diagonal bounds X(i, i) <= 1 as rows, and the
largest sum of C(i, j) * X(i, j) over the whole matrix, with C's entries
drawn from {-1, 0, 1, 2} (seeded). Its answer is checked without trusting the
solver: X symmetric, within its bounds and positive semidefinite (Cholesky
of X + eps I); the diagonal rows' dual prices y nonnegative and Diag(y) - S
positive semidefinite, S the symmetric part of C, so that sum(y) bounds every
feasible X's objective from above (weak duality); the objective, <C, X> and
sum(y) equal within 1e-6 relative. The table shows the wall time of the
whole praxo process, the objective and the duality gap.

  bench/semidefinite.py --praxo build/bin/praxo [--seed N] [--order N]...
      [--limit SECONDS]
"""
import argparse
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402


def model(n, seed):
    rng = random.Random(seed * 1000 + n)
    c = [[rng.choice((-1, 0, 1, 2)) for _ in range(n)] for _ in range(n)]
    data = " ".join(str(v) for row in c for v in row)
    text = (f"MODEL:\nSETS:\nS /1..{n}/;\nM( S, S): C, X;\nENDSETS\nDATA:\nC = {data};\nENDDATA\n"
            "MAX = @SUM( M( I, J): C( I, J) * X( I, J));\n@FOR( S( I): [D] X( I, I) <= 1);\n"
            "@FOR( M: @FREE( X));\n@POSD( X);\nEND\nGO\nQUIT\n")
    return c, text


def semidefinite(m, eps):
    """Whether m + eps I has a Cholesky factor."""
    n = len(m)
    low = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            v = m[i][j] + (eps if i == j else 0.0) - sum(low[i][k] * low[j][k] for k in range(j))
            if i == j:
                if v <= 0.0:
                    return False
                low[i][i] = v ** 0.5
            else:
                low[i][j] = v / low[j][j]
    return True


def check(n, c, output):
    """The faults of an answer (empty when it stands) and its objective."""
    found = re.findall(r"Objective value:\s+(\S+)", output)
    if "Global optimal solution found." not in output or not found:
        return ["no optimum reported"], None
    objective = float(found[-1])
    x = [[None] * n for _ in range(n)]
    for i, j, v in re.findall(r"^\s*X\( (\d+), (\d+)\)\s+(\S+)", output, re.MULTILINE):
        x[int(i) - 1][int(j) - 1] = float(v)
    y = [None] * n
    for i, v in re.findall(r"^\s*D\( (\d+)\)\s+\S+\s+(\S+)", output, re.MULTILINE):
        y[int(i) - 1] = float(v)
    if any(v is None for row in x for v in row) or any(v is None for v in y):
        return ["values missing from the report"], objective
    faults = []
    scale = 1.0 + abs(objective)
    eps = 1e-6 * scale / n
    if any(abs(x[i][j] - x[j][i]) > 1e-6 for i in range(n) for j in range(i)):
        faults.append("X not symmetric")
    if any(x[i][i] > 1.0 + 1e-6 for i in range(n)):
        faults.append("a diagonal bound broken")
    if not semidefinite(x, 1e-6):
        faults.append("X not positive semidefinite")
    if any(v < -1e-7 * scale for v in y):
        faults.append("a negative dual price on a <= row of a maximum")
    dual = [[(y[i] if i == j else 0.0) - (c[i][j] + c[j][i]) / 2.0 for j in range(n)] for i in range(n)]
    if not semidefinite(dual, eps):
        faults.append("the dual prices bound nothing (Diag(y) - S not semidefinite)")
    value = sum(c[i][j] * x[i][j] for i in range(n) for j in range(n))
    bound = sum(y) + n * eps
    if abs(value - objective) > 1e-6 * scale:
        faults.append(f"<C, X> = {value:.9g} is not the objective")
    if abs(bound - objective) > 2e-6 * scale:
        faults.append(f"sum(y) = {sum(y):.9g} leaves a gap")
    return faults, objective


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--praxo", default="build/bin/praxo")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--order", type=int, action="append")
    parser.add_argument("--limit", type=float, default=10.0)
    args = parser.parse_args()
    orders = args.order or [10, 20, 40, 60, 80]
    praxo = os.path.abspath(args.praxo)
    bad = 0
    print(f"{'order':>5} {'columns':>7} {'seconds':>8} {'objective':>14} {'gap':>9}  verdict")
    with tempfile.TemporaryDirectory() as folder:
        for n in orders:
            c, text = model(n, args.seed)
            script = os.path.join(folder, "model.pxs")
            with open(script, "w") as f:
                f.write(text)
            done = measure.run([praxo, script], args.limit * 3, cwd=folder)
            faults, objective = check(n, c, done.output)
            if done.seconds > args.limit:
                faults.append(f"slower than {args.limit:g} s")
            gap = "-"
            if objective is not None:
                y = [float(v) for _, v in sorted(
                    (int(i), v) for i, v in re.findall(r"^\s*D\( (\d+)\)\s+\S+\s+(\S+)", done.output, re.MULTILINE))]
                gap = f"{abs(sum(y) - objective) / (1.0 + abs(objective)):.1e}"
            shown = "-" if objective is None else f"{objective:.7g}"
            print(f"{n:>5} {n * n:>7} {done.seconds:>8.2f} {shown:>14} {gap:>9}  {'; '.join(faults) or 'right'}")
            bad += bool(faults)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
