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
A global answer worse than the local one (beyond the global solver's
relative optimality tolerance, GLBOPT 1e-5), a global
solve that ends without "Global optimal", or one slower than --limit is
listed under the table and the run exits with status 1.

  bench/global_small.py --praxo build/bin/praxo [--seed N] [--count N]
      [--family NAME]... [--limit SECONDS]
"""
import argparse
import os
import random
import re
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

FAMILIES = ("convexqp", "poly", "intnl")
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


MAKERS = {"convexqp": convexqp, "poly": poly, "intnl": intnl}


def solve(praxo, model, global_solver, limit, folder):
    script = os.path.join(folder, "model.pxs")
    with open(script, "w") as f:
        f.write("SET TERSEO 1\n")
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--praxo", default="build/bin/praxo")
    parser.add_argument("--seed", type=int, default=77)
    parser.add_argument("--count", type=int, default=6, help="models per family")
    parser.add_argument("--family", action="append", choices=FAMILIES)
    parser.add_argument("--limit", type=float, default=30.0, help="seconds a global solve may take")
    args = parser.parse_args()
    praxo = os.path.abspath(args.praxo)
    families = args.family or list(FAMILIES)
    rng = random.Random(args.seed)
    faults, ratios = [], []
    print(f"load average {os.getloadavg()[0]:.1f}; seed {args.seed}; {measure.build_name(os.path.dirname(os.path.dirname(praxo)))}")
    print("| family | # | columns | local s | global s | global/local | local objective | global objective |"
          " global status |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    with tempfile.TemporaryDirectory() as folder:
        for family in families:
            for k in range(args.count):
                n, model = MAKERS[family](rng)
                local_s, local_v, local_status = solve(praxo, model, False, args.limit, folder)
                global_s, global_v, status = solve(praxo, model, True, args.limit, folder)
                ratio = global_s / local_s if global_s and local_s else None
                if ratio:
                    ratios.append(ratio)
                fmt = lambda v, d=3: "-" if v is None else f"{v:.{d}f}"  # noqa: E731
                print(f"| {family} | {k + 1} | {n} | {fmt(local_s)} | {fmt(global_s)} | {fmt(ratio, 1)} |"
                      f" {fmt(local_v, 6)} | {fmt(global_v, 6)} | {status} |")
                name = f"{family} #{k + 1}"
                if global_s is None:
                    faults.append(f"{name}: no answer within {args.limit:g} s")
                elif status == "No feasible solution found." and local_v is None and \
                        local_status == status:
                    pass  # both infeasible
                elif status != "Global optimal solution found.":
                    faults.append(f"{name}: {status}")
                elif local_v is not None and global_v is not None and \
                        global_v > local_v + GLBOPT * max(1.0, abs(local_v)):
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
