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
             nonconvex objective and one or two rows;
  nonsmooth  models with @ABS, @SMAX and @SMIN in rows and objectives
             (kinks in rows, inside @EXP, concave cost curves of 5-8 items,
             an infeasible integer row), each against its known optimum
             (worked out by hand, or by enumerating the vertices);
  fits       least-absolute-deviation fits of 100-200 points and minimax
             fits of 60-120 points written with @ABS and @MAX, against the
             same fit written by hand as a linear program.
A family whose models carry a reference (nonsmooth, fits) has each answer,
global and local, checked against it as well.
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

FAMILIES = ("convexqp", "poly", "intnl", "nonsmooth", "fits")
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


# Nonsmooth models at GLOBAL 1 with their optima; a maker of this family
# returns (columns, text, optimum), the optimum None for an infeasible model.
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
    import itertools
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


def nonsmooth(rng, _count=[0]):
    k = _count[0]
    _count[0] += 1
    if k < len(NONSMOOTH_FIXED):
        return NONSMOOTH_FIXED[k]
    return concave_costs(rng, rng.randint(5, 8))


def fit_points(rng, count):
    a, b, noise = rng.uniform(-2, 2), rng.uniform(0.5, 3), rng.uniform(1, 4)
    return [(round(i / 10, 2), round(a + b * i / 10 + rng.uniform(-noise, noise), 3)) for i in range(1, count + 1)]


def fits(rng, _count=[0]):
    """A fit with @ABS (least absolute deviations) or @MAX (minimax); its
    reference is the same fit written by hand as a linear program."""
    k = _count[0]
    _count[0] += 1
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


MAKERS = {"convexqp": convexqp, "poly": poly, "intnl": intnl, "nonsmooth": nonsmooth, "fits": fits}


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


def check_reference(praxo, name, reference, local_v, global_v, status, limit, folder, faults):
    """The global answer against the model's reference: a known optimum
    (None: infeasible), or a model text whose local solve gives it; the
    local answer too where it has one (a local solve may stop short of a
    verdict on an infeasible model, but no value it gives may differ)."""
    if isinstance(reference, str):
        _, reference, _ = solve(praxo, reference, False, limit, folder)
        if reference is None:
            faults.append(f"{name}: the reference model gave no answer")
            return
    if reference is None:
        if status != "No feasible solution found.":
            faults.append(f"{name}: global says {status} of an infeasible model")
        if local_v is not None:
            faults.append(f"{name}: local objective {local_v} of an infeasible model")
        return
    if status != "Global optimal solution found.":
        faults.append(f"{name}: {status}")
    for side, value in (("local", local_v), ("global", global_v)):
        if value is None or abs(value - reference) > 1e-6 * max(1.0, abs(reference)):
            faults.append(f"{name}: {side} objective {value}, the reference {reference}")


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
                made = MAKERS[family](rng)
                n, model = made[0], made[1]
                local_s, local_v, local_status = solve(praxo, model, False, args.limit, folder)
                global_s, global_v, status = solve(praxo, model, True, args.limit, folder)
                name = f"{family} #{k + 1}"
                if len(made) > 2:
                    check_reference(praxo, name, made[2], local_v, global_v, status, args.limit, folder, faults)
                ratio = global_s / local_s if global_s and local_s else None
                if ratio:
                    ratios.append(ratio)
                fmt = lambda v, d=3: "-" if v is None else f"{v:.{d}f}"  # noqa: E731
                print(f"| {family} | {k + 1} | {n} | {fmt(local_s)} | {fmt(global_s)} | {fmt(ratio, 1)} |"
                      f" {fmt(local_v, 6)} | {fmt(global_v, 6)} | {status} |")
                if global_s is None:
                    faults.append(f"{name}: no answer within {args.limit:g} s")
                elif len(made) > 2:
                    pass  # checked against its reference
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
