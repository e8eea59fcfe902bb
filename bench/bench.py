#!/usr/bin/env python3
"""The benchmark's driver (bench/run calls it after building the programs).

First the start-up: a model of three rows solved by `praxo` and by `glpsol`,
paired. Then for every model family and size it writes the data and the
models, then times, every one as a whole process from its launch to its exit
(the median of --runs paired rounds, each round running every system once),
with the peak memory and the processor time of the finished process from GNU
time (processor seconds / wall seconds = the cores it used):
  ours     `praxo` on the model followed by STATS (compile + generate + load
           into the solver library) and QUIT, one thread;
  glpsol   `glpsol --check` on the equivalent MathProg model (translation only);
  floor    bench/floor: the same matrix built directly through CLP's API, with
           OpenMP and BLAS held to one thread as ours is;
  solves   `clp`/`cbc` on the written MPS file, the floor's own solve, and
           our GO (bench/export_mps --go: the library's solve calls timed
           inside the same run) for sizes up to the family's solve limit.
bench/export_mps (through the callable library) writes our loaded model as
MPS once per size, untimed, for the counts and the clp/cbc solves.
From 3 x 10^5 nonzeros on, our generation also runs with 4 threads against 1
(at least 5 pairs). The p-median model's coefficients are checked against
glpsol's: its LP relaxation (clp on our MPS file against `glpsol --nomip`) up
to --relax-nonzeros, and its optimum where both solve it. The run checks that every side builds the same model
(rows, columns, nonzeros) and reaches the same optimum, and fails loudly
(exit status 1, the differences listed) when they differ.
It prints one table, then the speed and memory figures beside their targets with the
load average at each, writes results.csv, targets.md and, with gnuplot,
seconds.png.
"""
import argparse
import csv
import os
import re
import subprocess
import sys
import tempfile
import time

import models
import measure

MEMORY_MB = 12000     # the engine's work array limit for the benchmark runs
RUN_LIMIT = 300       # seconds for any one program run
MIP_SECONDS = 60      # time limit of the cbc, glpsol and our MIP solves
THREAD_PAIRS = 5      # at least this many 1-thread / 4-thread pairs per size
THREADS_FROM = 3e5    # thread speed-up from this many nonzeros on
STARTUP_PAIRS = 21    # praxo / glpsol pairs of the start-up row
SINGLE_THREAD = {"OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1"}


def run_with_peak(command, env=None, cwd=None, with_cpu=False):
    """Runs a command; returns (wall seconds, peak resident bytes, exit code,
    output), or (None, None, -1, "timeout") after RUN_LIMIT; with_cpu adds the
    processor seconds (user + system) of the finished process. The wall time
    is a blocking wait's (bench/measure.py). Peak and processor time come from
    GNU time, which forks the command from a small process: a child started
    from this (large) Python process would count its memory too."""
    with tempfile.NamedTemporaryFile(mode="r") as peak:
        done = measure.run(["/usr/bin/time", "-q", "-f", "%M %U %S", "-o", peak.name] + command, RUN_LIMIT,
                            env=env, cwd=cwd)
        if done.seconds is None:
            return (None, None, -1, "timeout") + ((None,) if with_cpu else ())
        fields = peak.read().split()
    usage = fields[-3:] if len(fields) >= 3 else None  # GNU time notes a failed command on a line before
    result = (done.seconds, int(usage[0]) * 1024 if usage else None, done.returncode, done.output)
    return result + ((float(usage[1]) + float(usage[2]) if usage else None,) if with_cpu else ())


def run_bare(command, env=None, cwd=None):
    """Runs a command without GNU time in between (the start-up row, where
    GNU time's own launch would be a large share of a short run): (wall
    seconds, exit code, output), seconds None after RUN_LIMIT."""
    done = measure.run(command, RUN_LIMIT, env=env, cwd=cwd)
    return done.seconds, done.returncode, done.output


def in_turn(round_number, sides):
    """The sides of a paired round in the round's order: every other round
    runs them the other way round, so no side always goes first."""
    return list(sides) if round_number % 2 == 0 else list(reversed(sides))


def write_config(praxo, folder, threads, loopop=1):
    """A PRAXO.CNF with the memory limit, thread count and loop optimisation; returns its path."""
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "freeze.pxs")
    with open(script, "w") as f:
        f.write(f"SET MXMEMB {MEMORY_MB}\nSET NTHRDS {threads}\nSET LOOPOP {loopop}\nFREEZE\nQUIT\n")
    subprocess.run([praxo, script], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    path = os.path.join(folder, "PRAXO.CNF")
    if not os.path.exists(path):
        sys.exit(f"bench: no {path} written")
    return path


def engine_env(config):
    env = dict(os.environ)
    env["PRAXO_19_CNF_FILE"] = config
    env["OPENBLAS_NUM_THREADS"] = "1"  # the BLAS the library links must not spin threads of its own
    return env


def spread(values):
    """(lowest, highest, count) of the values that are there, for the
    targets table beside each median; None when there are none."""
    values = [v for v in values if v is not None]
    return (min(values), max(values), len(values)) if values else None


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    m = len(values) // 2
    return values[m] if len(values) % 2 else (values[m - 1] + values[m]) / 2


def ours_generate(praxo, script, config):
    """`praxo` on the model with STATS and QUIT (compile + generate + load) as
    a whole process, launch to exit: {"seconds", "peak", "cpu"}, or None."""
    seconds, peak, rc, out, cpu = run_with_peak([praxo, script], env=engine_env(config), with_cpu=True)
    if seconds is None or rc != 0 or "Error Code" in out:
        print(f"  praxo failed on {script} (exit status {rc}): {out.strip()[-300:]}", file=sys.stderr)
        return None
    return {"seconds": seconds, "peak": peak, "cpu": cpu}


def ours_export(tools, script, mps, config):
    """The loaded model written as MPS through the callable library (untimed):
    {"export" (the writer's seconds), "rows", "columns", "nonzeros"}, or None."""
    _, _, rc, out = run_with_peak([tools["export"], script, mps], env=engine_env(config))
    last = out.strip().splitlines()[-1].split() if out.strip() else []
    if rc != 0 or len(last) != 6:
        print(f"  export_mps failed on {script}: {out.strip()[-300:]}", file=sys.stderr)
        return None
    export = float(last[2])
    return {"export": export if export >= 0 else None, "rows": int(last[3]), "columns": int(last[4]),
            "nonzeros": int(last[5])}


def ours_solve(tools, script, config):
    """Our whole GO run in one process: {"seconds" (launch to the end of the
    script), "generation" (launch to the loaded model), "solve" (inside the
    library's solve calls), "objective"}, or None while GO does not solve."""
    launched = time.time()
    seconds, _, rc, out = run_with_peak([tools["export"], "--go", script], env=engine_env(config))
    last = out.strip().splitlines()[-1].split() if out.strip() else []
    if seconds is None or rc != 0 or len(last) != 4:
        print(f"  our GO failed on {script} (exit status {rc}): {out.strip()[-300:]}", file=sys.stderr)
        return None
    end_at, loaded_at, solve, objective = (float(v) for v in last)
    return {"seconds": end_at - launched, "generation": loaded_at - launched, "solve": solve,
            "objective": objective}


def glpsol(model):
    """glpsol --check as a whole process: (seconds, peak bytes, rows without the
    objective row, columns, nonzeros of the matrix with the objective row)."""
    seconds, peak, rc, out = run_with_peak(["glpsol", "--check", "-m", model])
    if rc != 0:
        print(f"  glpsol failed on {model}: {out.strip()[-300:]}", file=sys.stderr)
        return None
    def count(label):
        found = re.search(label + r"\s*=\s*(\d+)", out)
        return int(found.group(1)) if found else None
    rows = count(r"Number of rows")
    return {"seconds": seconds, "peak": peak, "rows": rows - 1 if rows else None,
            "columns": count(r"Number of columns"), "nonzeros": count(r"Number of non-zeros \(matrix\)")}


def glpsol_solve(model, relaxation):
    """glpsol's own solve of the MathProg model: the objective of its LP
    relaxation (--nomip) or of the MIP (time-limited), None when it found
    none in time."""
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.txt")
        command = ["glpsol", "-m", model, "-o", report] + (["--nomip"] if relaxation else
                                                           ["--tmlim", str(MIP_SECONDS)])
        _, _, rc, _ = run_with_peak(command)
        text = open(report).read() if os.path.exists(report) else ""
    status = re.search(r"^Status:\s+(.*)$", text, re.M)
    found = re.search(r"^Objective:\s+\S+\s+=\s+(-?[0-9.eE+-]+)", text, re.M)
    # "OPTIMAL" or "INTEGER OPTIMAL"; not "INTEGER NON-OPTIMAL" (stopped at the time limit).
    if rc != 0 or not status or "OPTIMAL" not in status.group(1) or "NON-" in status.group(1) or not found:
        return None
    return float(found.group(1))


def startup(praxo, folder, pairs):
    """The start-up row: a linear model of three rows solved by praxo and by
    glpsol, each as a whole process, paired. Returns {"ours_s", "glpsol_s",
    "ratio", "load", "ours_objective", "glpsol_objective"} (medians)."""
    os.makedirs(folder, exist_ok=True)
    pxs, mod = os.path.join(folder, "tiny.pxs"), os.path.join(folder, "tiny.mod")
    with open(pxs, "w") as f:
        f.write("MODEL:\nMAX = X + Y;\nX + 2 * Y <= 4;\n3 * X + Y <= 6;\nX + Y <= 3;\nEND\nTERSE\nGO\nQUIT\n")
    with open(mod, "w") as f:
        f.write("var x >= 0;\nvar y >= 0;\nmaximize z: x + y;\ns.t. a: x + 2 * y <= 4;\n"
                "s.t. b: 3 * x + y <= 6;\ns.t. c: x + y <= 3;\nsolve;\nend;\n")
    load = os.getloadavg()[0]
    ours, glp, ratios = [], [], []
    ours_obj = glp_obj = None
    commands = {"ours": [praxo, pxs], "glpsol": ["glpsol", "-m", mod]}
    for round_number in range(pairs):
        done = {side: run_bare(commands[side], cwd=folder) for side in in_turn(round_number, commands)}
        (a, rc_a, out_a), (b, rc_b, out_b) = done["ours"], done["glpsol"]
        if rc_a != 0 or rc_b != 0 or a is None or b is None:
            continue
        ours.append(a)
        glp.append(b)
        ratios.append(a / b)
        found = re.search(r"Objective value:\s+(-?[0-9.eE+-]+)", out_a)
        ours_obj = float(found.group(1)) if found else None
        found = re.findall(r"obj =\s+(-?[0-9.eE+-]+)", out_b)  # the simplex log's last line
        glp_obj = float(found[-1]) if found and "OPTIMAL" in out_b else None
    return {"ours_s": median(ours), "glpsol_s": median(glp), "ratio": median(ratios), "ratio_spread": spread(ratios), "load": load,
            "ours_objective": ours_obj, "glpsol_objective": glp_obj}


def floor(tools, data, solve=False):
    """The floor as a whole process, one thread: {"seconds", "cpu", "rows",
    "columns", "nonzeros", "solve", "objective"}."""
    command = [tools["floor"], data] + (["--solve"] if solve else [])
    seconds, peak, rc, out, cpu = run_with_peak(command, env=dict(os.environ, **SINGLE_THREAD), with_cpu=True)
    if rc != 0:
        print(f"  floor failed on {data}: {out.strip()[-300:]}", file=sys.stderr)
        return None
    f = out.strip().splitlines()[-1].split()
    return {"seconds": seconds, "cpu": cpu, "rows": int(f[0]), "columns": int(f[1]), "nonzeros": int(f[2]),
            "solve": float(f[4]), "objective": float(f[5]) if solve and int(f[6]) == 0 else None}


def coin_solve(kind, mps):
    """Wall seconds of clp (LP) or cbc (MIP, time-limited) on the MPS file, and its objective."""
    if kind == "LP":
        command = ["clp", mps, "-solve", "-quit"]
    else:
        command = ["cbc", mps, "-sec", str(MIP_SECONDS), "-threads", "1", "-solve", "-quit"]
    seconds, _, rc, out = run_with_peak(command)
    if rc != 0 or seconds is None:
        return None, None
    found = re.findall(r"[Oo]bjective[ a-z]*?[:]?\s+(-?[0-9.eE+-]+)", out)
    try:
        return seconds, float(found[-1]) if found else None
    except ValueError:
        return seconds, None


def fmt(value, digits=3):
    if value is None:
        return "-"
    if isinstance(value, float):
        return f"{value:.{digits}f}"
    return str(value)


def ratio(a, b):
    return a / b if a is not None and b not in (None, 0) else None


def same_value(a, b, tolerance=1e-6):
    return a is not None and b is not None and abs(a - b) <= tolerance * max(1.0, abs(a), abs(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="built tree (bin/praxo, lib/)")
    parser.add_argument("--tools", required=True, help="folder with export_mps and floor")
    parser.add_argument("--out", required=True, help="folder for the models, results.csv and seconds.png")
    parser.add_argument("--quick", action="store_true", help="the two smallest sizes only")
    parser.add_argument("--family", action="append", help="only these families (transport, pmedian, balance, network)")
    parser.add_argument("--max-nonzeros", type=float, default=None, help="only sizes up to this many nonzeros")
    parser.add_argument("--min-nonzeros", type=float, default=None, help="only sizes from this many nonzeros")
    parser.add_argument("--runs", type=int, default=3, help="paired runs per cell (the median counts; at least 3)")
    parser.add_argument("--solve-nonzeros", type=float, default=2.1e6,
                        help="solve (clp/cbc and ours) only up to this many nonzeros (LP); MIPs up to 1/40 of it")
    parser.add_argument("--relax-nonzeros", type=float, default=1.1e5,
                        help="compare the MIP family's LP relaxation with glpsol's up to this many nonzeros")
    args = parser.parse_args()
    args.build, args.tools, args.out = (os.path.abspath(p) for p in (args.build, args.tools, args.out))
    runs = max(3, args.runs)

    praxo = os.path.join(args.build, "bin", "praxo")
    tools = {"export": os.path.join(args.tools, "export_mps"), "floor": os.path.join(args.tools, "floor")}
    work = os.path.join(args.out, "work")
    os.makedirs(work, exist_ok=True)
    config1 = write_config(praxo, os.path.join(work, "threads1"), 1)
    config4 = write_config(praxo, os.path.join(work, "threads4"), 4)
    config_noloop = write_config(praxo, os.path.join(work, "loopop0"), 1, loopop=0)

    rows = []
    problems = []  # the two sides disagree: the run fails
    header = ["family", "kind", "n", "nonzeros", "ours_s", "glpsol_s", "floor_s", "glpsol_over_ours",
              "ours_over_floor", "ours_cores", "floor_cores", "ours_bytes_per_nz", "glpsol_bytes_per_nz",
              "ours_4threads_s", "thread_speedup", "ours_4threads_bytes_per_nz", "thread_load", "mps_export_s",
              "coin_solve_s", "coin_objective", "floor_objective", "ours_solve_s", "ours_library_solve_s",
              "ours_objective", "solve_overhead", "relaxation_ours", "relaxation_glpsol", "glpsol_objective",
              "ours_loopop0_s", "loopop_speedup", "load_average"]
    started = time.monotonic()
    build = measure.build_name(args.build)  # the commit the runs measure, not the one at their end
    print(f"start-up: a model of three rows, praxo against glpsol (load {os.getloadavg()[0]:.1f})", flush=True)
    start = startup(praxo, os.path.join(work, "startup"), STARTUP_PAIRS)
    if not same_value(start["ours_objective"], start["glpsol_objective"]):
        problems.append(f"start-up model: our objective {start['ours_objective']}, "
                        f"glpsol's {start['glpsol_objective']}")
    for family in models.FAMILIES:
        if args.family and family.name not in args.family:
            continue
        sizes = family.sizes()[:2] if args.quick else family.sizes()
        if args.max_nonzeros:
            sizes = [n for n in sizes if family.nonzeros(n) <= args.max_nonzeros] or sizes[:1]
        if args.min_nonzeros:
            sizes = [n for n in sizes if family.nonzeros(n) >= args.min_nonzeros] or sizes[-1:]
        for n in sizes:
            nz = family.nonzeros(n)
            base = os.path.join(work, f"{family.name}-{n}")
            data = family.data(n)
            model_text = family.praxo(n, data)
            with open(base + ".gen.pxs", "w") as f:
                f.write(model_text)
            with open(base + ".stats.pxs", "w") as f:
                f.write(model_text + "STATS\nQUIT\n")
            with open(base + ".go.pxs", "w") as f:
                # The summary only: a solution report of a million variables is no solver overhead.
                f.write("SET TERSEO 1\n")
                f.write(f"SET TIMLIM {MIP_SECONDS}\n" if family.kind == "MIP" else "")
                f.write(model_text + "GO\nQUIT\n")
            with open(base + ".floor", "w") as f:
                f.write(family.floor_data(n, data))
            mod = None
            if family.has_mathprog:
                mod = base + ".mod"
                with open(mod, "w") as f:
                    f.write(family.mathprog(n, data))
            del data, model_text

            load = os.getloadavg()[0]
            print(f"{family.name} n={n} ({nz} nonzeros, load {load:.1f})", flush=True)
            mps = base + ".mps"
            exported = ours_export(tools, base + ".gen.pxs", mps, config1)
            if family.compare_loopop and exported:
                if ours_export(tools, base + ".gen.pxs", base + ".noloop.mps", config_noloop) and \
                        os.path.exists(mps) and os.path.exists(base + ".noloop.mps"):
                    with open(mps, "rb") as a, open(base + ".noloop.mps", "rb") as b:
                        if a.read() != b.read():
                            problems.append(f"{family.name} n={n}: LOOPOP 0 and 1 write different models")
                if os.path.exists(base + ".noloop.mps"):
                    os.remove(base + ".noloop.mps")
            ours, glp, flr, noloop = [], [], [], []
            # Paired runs: each round runs every system once, back to back, so a
            # burst of load on the shared machine hits the round, not one system.
            # Every other round runs them in the opposite order.
            sides = {"ours": lambda: ours.append(ours_generate(praxo, base + ".stats.pxs", config1)),
                     "floor": lambda: flr.append(floor(tools, base + ".floor"))}
            if mod:
                sides["glpsol"] = lambda: glp.append(glpsol(mod))
            if family.compare_loopop:
                sides["loopop0"] = lambda: noloop.append(ours_generate(praxo, base + ".stats.pxs", config_noloop))
            for round_number in range(runs):
                for side in in_turn(round_number, sides):
                    sides[side]()
            pairs = lambda *sides: [t for t in zip(*sides) if all(t)]
            shape = lambda r: (r["rows"], r["columns"], r["nonzeros"])
            first = lambda side: next((r for r in side if r), None)
            if exported and first(glp) and shape(exported) != shape(first(glp)):
                problems.append(f"{family.name} n={n}: ours builds rows/columns/nonzeros {shape(exported)}, "
                                f"glpsol {shape(first(glp))}")
            if exported and first(flr) and shape(exported) != shape(first(flr)):
                problems.append(f"{family.name} n={n}: ours builds rows/columns/nonzeros {shape(exported)}, "
                                f"the floor {shape(first(flr))}")
            ours_s = median(r["seconds"] for r in ours if r)
            glp_s = median(r["seconds"] for r in glp if r)
            floor_s = median(r["seconds"] for r in flr if r)
            threads4 = speedup = peak4 = thread_load = speedup_spread = None
            peaks4 = []
            if nz >= THREADS_FROM:
                thread_load = os.getloadavg()[0]
                one_four = []
                configs = {1: config1, 4: config4}
                for round_number in range(max(THREAD_PAIRS, runs)):
                    done = {t: ours_generate(praxo, base + ".stats.pxs", configs[t])
                            for t in in_turn(round_number, configs)}
                    one_four.append((done[1], done[4]))
                one_four = pairs(*zip(*one_four)) if one_four else []
                threads4 = median(b["seconds"] for _, b in one_four)
                speedups = [a["seconds"] / b["seconds"] for a, b in one_four]
                speedup, speedup_spread = median(speedups), spread(speedups)
                peaks4 = [b["peak"] / nz for _, b in one_four if b["peak"]]
                peak4 = median(b["peak"] for _, b in one_four)
                thread_load = (thread_load + os.getloadavg()[0]) / 2
            limit = args.solve_nonzeros if family.kind == "LP" else args.solve_nonzeros / 40
            coin_s = coin_obj = floor_obj = go = relax_ours = relax_glp = glp_opt = None
            export = exported["export"] if exported else None
            if family.kind == "MIP" and mod and nz <= args.relax_nonzeros and export is not None:
                # The coefficients, not only the counts: our loaded model's LP
                # relaxation (clp ignores the integer marks of our MPS file)
                # against glpsol's relaxation of its own translation.
                _, relax_ours = coin_solve("LP", mps)
                relax_glp = glpsol_solve(mod, relaxation=True)
                if not same_value(relax_ours, relax_glp):
                    problems.append(f"{family.name} n={n}: our LP relaxation {relax_ours}, glpsol's {relax_glp}")
            if nz <= limit:
                # Not the NLP family: the clp program's quadratic path returns a
                # wrong "optimal" value on balance at n = 100.
                if family.kind in ("LP", "MIP") and export is not None and os.path.exists(mps):
                    coin_s, coin_obj = coin_solve(family.kind, mps)
                go = ours_solve(tools, base + ".go.pxs", config1)
                solved = floor(tools, base + ".floor", solve=True)
                floor_obj = solved["objective"] if solved else None
                ours_obj = go["objective"] if go else None
                # The floor solves the same numbers through its own matrix: the
                # independent check. A MIP's floor value is its LP relaxation,
                # a bound below the optimum.
                if family.kind == "MIP":
                    if not same_value(ours_obj, coin_obj):
                        problems.append(f"{family.name} n={n}: our objective {ours_obj}, cbc on our MPS {coin_obj}")
                    if ours_obj is None or floor_obj is None or ours_obj < floor_obj - 1e-6 * max(1, abs(floor_obj)):
                        problems.append(f"{family.name} n={n}: our objective {ours_obj} below the floor's LP "
                                        f"relaxation {floor_obj}")
                    if mod:
                        glp_opt = glpsol_solve(mod, relaxation=False)
                        if glp_opt is not None and not same_value(ours_obj, glp_opt):
                            problems.append(f"{family.name} n={n}: our optimum {ours_obj}, glpsol's {glp_opt}")
                else:
                    if not same_value(ours_obj, floor_obj):
                        problems.append(f"{family.name} n={n}: our objective {ours_obj}, the floor's {floor_obj}")
                    if coin_s is not None and not same_value(ours_obj, coin_obj):
                        problems.append(f"{family.name} n={n}: our objective {ours_obj}, clp on our MPS {coin_obj}")
            if os.path.exists(mps):
                os.remove(mps)
            overhead = None
            if go is not None and go["solve"] > 0:
                overhead = (go["seconds"] - go["generation"] - go["solve"]) / go["solve"]
            ours_peak = median(r["peak"] for r in ours if r)
            glp_peak = median(r["peak"] for r in glp if r)
            cores = lambda side: median([r["cpu"] / r["seconds"] for r in side if r and r["cpu"] is not None])
            glp_over_ours = [g["seconds"] / o["seconds"] for o, g in pairs(ours, glp)]
            ours_over_floor = [o["seconds"] / f["seconds"] for o, f in pairs(ours, flr)]
            rows.append({
                "family": family.name, "kind": family.kind, "n": n, "nonzeros": nz,
                "ours_s": ours_s, "glpsol_s": glp_s, "floor_s": floor_s,
                "glpsol_over_ours": median(glp_over_ours), "ours_over_floor": median(ours_over_floor),
                "spread": {"glpsol_over_ours": spread(glp_over_ours), "ours_over_floor": spread(ours_over_floor),
                           "thread_speedup": speedup_spread,
                           "ours_bytes_per_nz": spread([r["peak"] / nz for r in ours if r and r["peak"]]),
                           "ours_4threads_bytes_per_nz": spread(peaks4)},
                "ours_cores": cores(ours), "floor_cores": cores(flr),
                "ours_bytes_per_nz": ratio(ours_peak, nz), "glpsol_bytes_per_nz": ratio(glp_peak, nz),
                "ours_4threads_s": threads4, "thread_speedup": speedup,
                "ours_4threads_bytes_per_nz": ratio(peak4, nz), "thread_load": thread_load,
                "mps_export_s": export, "coin_solve_s": coin_s, "coin_objective": coin_obj,
                "floor_objective": floor_obj, "ours_solve_s": go["seconds"] if go else None,
                "ours_library_solve_s": go["solve"] if go else None,
                "ours_objective": go["objective"] if go else None, "solve_overhead": overhead,
                "relaxation_ours": relax_ours, "relaxation_glpsol": relax_glp, "glpsol_objective": glp_opt,
                "ours_loopop0_s": median(r["seconds"] for r in noloop if r),
                "loopop_speedup": median([b["seconds"] / a["seconds"] for a, b in pairs(ours, noloop)]),
                "load_average": load,
            })
            for path in (base + ".floor", mod):
                if path and os.path.exists(path) and nz > 1e5:
                    os.remove(path)  # the large inputs can be written again
    elapsed = time.monotonic() - started

    csv_path = os.path.join(args.out, "results.csv")
    with open(csv_path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=header)
        writer.writeheader()
        for r in rows:
            writer.writerow({k: ("" if r[k] is None else (f"{r[k]:.6g}" if isinstance(r[k], float) else r[k]))
                             for k in header})

    columns = [("family", 9, 0), ("n", 4, 0), ("nonzeros", 8, 0), ("ours_s", 7, 3), ("glpsol_s", 8, 3),
               ("floor_s", 7, 3), ("glpsol_over_ours", 6, 2), ("ours_over_floor", 6, 1), ("ours_cores", 5, 2),
               ("floor_cores", 5, 2), ("ours_bytes_per_nz", 6, 0), ("glpsol_bytes_per_nz", 6, 0),
               ("thread_speedup", 6, 2), ("ours_4threads_bytes_per_nz", 6, 0), ("thread_load", 5, 1),
               ("mps_export_s", 6, 2), ("coin_solve_s", 7, 2), ("ours_solve_s", 7, 2),
               ("ours_library_solve_s", 7, 2), ("solve_overhead", 6, 2), ("ours_objective", 10, 4),
               ("relaxation_ours", 10, 4), ("relaxation_glpsol", 10, 4), ("glpsol_objective", 10, 4),
               ("ours_loopop0_s", 7, 3), ("loopop_speedup", 6, 2), ("load_average", 5, 1)]
    titles = {"family": "family", "n": "n", "nonzeros": "nonzeros", "ours_s": "ours s", "glpsol_s": "glpsol s",
              "floor_s": "floor s", "glpsol_over_ours": "glp/us", "ours_over_floor": "us/flr",
              "ours_cores": "us cores", "floor_cores": "flr cores",
              "ours_bytes_per_nz": "B/nz", "glpsol_bytes_per_nz": "glpB/nz", "thread_speedup": "1t/4t",
              "ours_4threads_bytes_per_nz": "B/nz 4t", "thread_load": "4t load",
              "mps_export_s": "mps s", "coin_solve_s": "coin s", "ours_solve_s": "our GO",
              "ours_library_solve_s": "lib solve", "solve_overhead": "ovh", "ours_objective": "objective",
              "relaxation_ours": "our relax", "relaxation_glpsol": "glp relax", "glpsol_objective": "glp opt",
              "ours_loopop0_s": "LOOPOP 0 s", "loopop_speedup": "lp0/lp1",
              "load_average": "load"}
    lines = ["| " + " | ".join(titles[c] for c, _, _ in columns) + " |",
             "|" + "|".join("---:" if c != "family" else "---" for c, _, _ in columns) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(fmt(r[c], d) if isinstance(r[c], float) else fmt(r[c])
                                       for c, _, d in columns) + " |")
    table = "\n".join(lines)
    print()
    print(table)
    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write(table + "\n")
    targets = f"build: {build}\n\n" + targets_table(start, rows)
    print()
    print(targets)
    with open(os.path.join(args.out, "targets.md"), "w") as f:
        f.write(targets + "\n")
    print(f"\nbench: {len(rows)} rows in {elapsed:.0f} s, medians of {runs} paired runs; {csv_path}")
    plot(rows, args.out)
    if problems:
        print("\nbench: THE SYSTEMS DISAGREE:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        sys.exit(1)


def targets_table(start, rows):
    """The speed and memory figures beside their targets, each with the load average at
    its measurement; "-" where this run did not measure the size."""
    def at(family, nonzeros):
        found = [r for r in rows if r["family"] == family and 0.9 * nonzeros <= r["nonzeros"] <= 1.1 * nonzeros]
        return found[0] if found else None

    lines = ["| figure | median | spread (pairs) | target | met | load |", "|---|---:|---:|---:|---|---:|"]

    def line(figure, value, target, met, load, digits=2, values=None):
        shown = "-" if value is None else f"{value:.{digits}f}"
        verdict = "-" if value is None else ("yes" if met(value) else "no")
        ranged = "-" if not values else f"{values[0]:.{digits}f}-{values[1]:.{digits}f} ({values[2]})"
        lines.append(f"| {figure} | {shown} | {ranged} | {target} | {verdict} | {fmt(load, 1)} |")

    def spread_of(r, key):
        return r["spread"][key] if r else None

    line(f"start-up, a model of 3 rows: praxo / glpsol (ms: {fmt_ms(start['ours_s'])} / "
         f"{fmt_ms(start['glpsol_s'])})", start["ratio"], "<= 2", lambda v: v <= 2, start["load"],
         values=start["ratio_spread"])
    for family in ("transport", "pmedian"):
        r = at(family, 1e6)
        line(f"generation at 10^6 nonzeros, {family}: glpsol --check / praxo", r and r["glpsol_over_ours"],
             ">= 5", lambda v: v >= 5, r and r["load_average"], values=spread_of(r, "glpsol_over_ours"))
    for family in ("transport", "pmedian"):
        r = at(family, 1e6)
        line(f"the same, {family}: praxo / CLP floor (cores {fmt(r and r['ours_cores'], 2)} / "
             f"{fmt(r and r['floor_cores'], 2)})", r and r["ours_over_floor"], "<= 1.5", lambda v: v <= 1.5,
             r and r["load_average"], values=spread_of(r, "ours_over_floor"))
    for family in ("transport", "pmedian"):
        for size in (1e6, 2e6):
            r = at(family, size)
            line(f"4 threads against 1, {family}, {size:.0e} nonzeros", r and r["thread_speedup"], ">= 2.5",
                 lambda v: v >= 2.5, r and r["thread_load"], values=spread_of(r, "thread_speedup"))
    for family in ("transport", "pmedian"):
        r = at(family, 1e6)
        line(f"peak memory of the praxo process per nonzero, {family}, 1 thread", r and r["ours_bytes_per_nz"],
             "<= 200", lambda v: v <= 200, r and r["load_average"], digits=0,
             values=spread_of(r, "ours_bytes_per_nz"))
        line(f"the same, 4 threads", r and r["ours_4threads_bytes_per_nz"], "<= 200", lambda v: v <= 200,
             r and r["thread_load"], digits=0, values=spread_of(r, "ours_4threads_bytes_per_nz"))
    return "\n".join(lines)


def fmt_ms(seconds):
    return "-" if seconds is None else f"{1000 * seconds:.0f}"


def plot(rows, out):
    """seconds.png: seconds against nonzeros, log-log, one curve per family and system."""
    if subprocess.run(["sh", "-c", "command -v gnuplot"], stdout=subprocess.DEVNULL).returncode != 0:
        print("bench: gnuplot not found, no plot")
        return
    series = []
    for family in models.FAMILIES:
        for key, label in (("ours_s", "PRAXO"), ("glpsol_s", "glpsol"), ("floor_s", "CLP floor")):
            points = [(r["nonzeros"], r[key]) for r in rows if r["family"] == family.name and r[key]]
            if not points:
                continue
            path = os.path.join(out, "work", f"plot-{family.name}-{key}.dat")
            with open(path, "w") as f:
                f.writelines(f"{x} {y}\n" for x, y in points)
            series.append((path, f"{family.name} {label}"))
    if not series:
        return
    png = os.path.join(out, "seconds.png")
    plots = ", ".join(f"'{p}' using 1:2 with linespoints title '{t}'" for p, t in series)
    script = f"""set terminal pngcairo size 900,600
set output '{png}'
set logscale xy
set xlabel 'nonzeros'
set ylabel 'seconds (compile + generate + load; glpsol --check; CLP API floor)'
set key left top
set grid
plot {plots}
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=False)
    print(f"bench: {png}")


if __name__ == "__main__":
    main()
