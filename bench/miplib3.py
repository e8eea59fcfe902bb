#!/usr/bin/env python3
"""The integer models of MIPLIB 3 through PRAXO against the cbc program.

For every model of the set (../shared/testdata/miplib3, the hard ones marked
"*" in its optimal-objectives.txt left out) both sides read the same MPS file
and are timed as whole processes from launch to exit:
  ours  praxo running RMPS file, GO (the import, generation and solve);
  cbc   the cbc program: cbc file -solve -quit (its default strategy).
The table runs --runs interleaved rounds (each round runs every model once),
each model's pair back to back, the two sides in alternating order; the
ratio is the median of the rounds' own ratios, with their spread, so a
burst of load on a shared machine hits a round, not one side. The load
average is printed beside every model, and so is the ratio of processor
seconds (user and system), which a loaded
machine disturbs less. Each side's search is shown by its nodes and simplex
iterations ("same" when both agree: then the two sides did the same work and
any difference in time is the wrapper's), and the processor time per simplex
iteration, ours/cbc, compares the work of searches that took different paths. Both sides must reach the set's
optimum (1e-6 relative); any difference is listed and the run exits with
status 1. The target: ours at most 1.0x cbc on every model that cbc solves in
--shortest (5) to --limit seconds (5 minutes); shorter models are shown
without a target, and a model cbc does not solve within the limit is shown
and left out. With --cpus the pairs of a round run side by side, each pair
pinned to one core of the list (both of its sides on the same core).
"""
import argparse
import concurrent.futures
import gzip
import os
import queue
import re
import shutil
import subprocess
import sys

import measure

TARGET = 1.0


def timed(command, limit, env):
    """Runs a command; returns (wall seconds, processor seconds, output), or
    (None, None, output) when it outlives the limit (bench/measure.py: a
    blocking wait on the child and a monotonic clock)."""
    done = measure.run(command, limit, env=env)
    return done.seconds, done.cpu, done.output


def objective(pattern, text):
    found = re.findall(pattern, text, re.MULTILINE)
    try:
        return float(found[-1]) if found else None
    except ValueError:
        return None


def count(pattern, text):
    """The last whole number the pattern's group matches in the text, or None."""
    found = re.findall(pattern, text, re.MULTILINE)
    return int(found[-1]) if found else None


# Each side's search: its nodes and simplex iterations as the program prints them.
SEARCH = {"ours": (r"^\s*Extended solver steps:\s*(\d+)", r"^\s*Total solver iterations:\s*(\d+)"),
          "cbc": (r"^Enumerated nodes:\s*(\d+)", r"^Total iterations:\s*(\d+)")}


def agrees(value, optimum):
    return value is not None and abs(value - optimum) <= 1e-6 * max(1.0, abs(optimum))


def median(values):
    values = sorted(values)
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def search_columns(search):
    """The nodes and the iterations of both sides' last search as table cells
    ("same" when the two searches agree in both)."""
    if not search or None in search["ours"] + search["cbc"]:
        return "-", "-"
    if search["ours"] == search["cbc"]:
        return f"same ({search['ours'][0]:,})", f"same ({search['ours'][1]:,})"
    return tuple(f"{search['ours'][k]:,} / {search['cbc'][k]:,}" for k in range(2))


def fmt_seconds(seconds):
    return "-" if seconds is None else f"{seconds:.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--praxo", required=True, help="the praxo program")
    parser.add_argument("--data", required=True, help="the miplib3 folder (NAME.mps.gz, optimal-objectives.txt)")
    parser.add_argument("--out", required=True, help="folder for the unpacked models and miplib3.md")
    parser.add_argument("--runs", type=int, default=3, help="paired rounds per model (the median counts)")
    parser.add_argument("--limit", type=float, default=300, help="seconds of cbc within which a model counts")
    parser.add_argument("--shortest", type=float, default=5,
                        help="cbc seconds from which a model is held to the target (shorter ones are shown)")
    parser.add_argument("--cpus", type=lambda text: [int(c) for c in text.split(",")], default=None,
                        help="run the pairs of a round side by side, each pinned to one of these cores (e.g. 2,3,4,5)")
    parser.add_argument("names", nargs="*", help="only these models")
    args = parser.parse_args()
    if shutil.which("cbc") is None:
        sys.exit("bench: the cbc program is missing (scripts/setup.sh --bench installs it)")

    optima = {}
    with open(os.path.join(args.data, "optimal-objectives.txt")) as f:
        for line in f:
            fields = line.split()
            if line.startswith("#") or len(fields) < 2:
                continue
            if len(fields) > 2 and fields[2] == "*" and fields[0] not in args.names:
                continue
            optima[fields[0]] = float(fields[1])
    names = args.names or sorted(optima)
    folder = os.path.join(args.out, "miplib3")
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")

    scripts, mps_files = {}, {}
    for name in names:
        if name not in optima:
            sys.exit(f"bench: no model {name} in the set")
        mps = os.path.join(folder, name + ".mps")
        with gzip.open(os.path.join(args.data, name + ".mps.gz"), "rb") as packed, open(mps, "wb") as plain:
            shutil.copyfileobj(packed, plain)
        script = os.path.join(folder, name + ".pxs")
        with open(script, "w") as f:
            f.write(f"RMPS {mps}\nSET PRECIS 12\nTERSE\nGO\nQUIT\n")
        scripts[name], mps_files[name] = script, mps

    build = measure.build_name(os.path.dirname(os.path.dirname(os.path.abspath(args.praxo))))  # before the runs
    # Interleaved rounds: every round runs every model once, so a model's
    # rounds lie minutes apart and a burst of load hits one round of it.
    results = {name: {"ours": [], "cbc": [], "ratios": [], "cpu": [], "per_iteration": [], "search": {}, "loads": [],
                      "out": False} for name in names}
    disagreements = []
    cores = queue.Queue()
    for core in args.cpus or [None]:
        cores.put(core)

    def pair(name, round_number):
        """One model's pair, back to back on one core, in this round's order."""
        core = cores.get()
        try:
            pin = ["taskset", "-c", str(core)] if core is not None else []
            load = os.getloadavg()[0]
            sides = ["ours", "cbc"] if round_number % 2 == 0 else ["cbc", "ours"]
            seconds, processor, search, wrong = {}, {}, {}, []
            for side in sides:
                if side == "ours":
                    t, cpu, text = timed(pin + [args.praxo, scripts[name]], 2 * args.limit, env)
                    value = objective(r"^\s*Objective value:\s*(\S+)", text)
                else:
                    t, cpu, text = timed(pin + ["cbc", mps_files[name], "-solve", "-quit"], args.limit, env)
                    value = objective(r"^Objective value:\s*(\S+)", text)
                seconds[side], processor[side] = t, cpu
                search[side] = tuple(count(pattern, text) for pattern in SEARCH[side])
                if t is not None and not agrees(value, optima[name]):
                    wrong.append(f"{name}: {side} ended at {value}, the optimum is {optima[name]}")
            return name, load, seconds, processor, search, wrong
        finally:
            cores.put(core)

    # Interleaved rounds: every round runs every model once, so a model's
    # rounds lie minutes apart and a burst of load hits one round of it.
    # With --cpus, the pairs of a round run side by side, each pinned to a
    # core of its own (both sides of a pair on the same core).
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=len(args.cpus or [None]))
    try:
        for round_number in range(max(1, args.runs)):
            print(f"round {round_number + 1} of {args.runs} (load {os.getloadavg()[0]:.1f})", flush=True)
            running = [pool.submit(pair, name, round_number) for name in names if not results[name]["out"]]
            for done in concurrent.futures.as_completed(running):
                name, load, seconds, processor, search, wrong = done.result()
                result = results[name]
                result["loads"].append(load)
                disagreements += wrong
                if seconds["cbc"] is None:
                    result["out"] = True
                    continue
                result["cbc"].append(seconds["cbc"])
                if seconds["ours"] is not None:
                    result["ours"].append(seconds["ours"])
                    result["ratios"].append(seconds["ours"] / seconds["cbc"])
                    result["cpu"].append(processor["ours"] / max(processor["cbc"], 1e-3))
                    result["search"] = search
                    iterations = [search[side][1] for side in ("ours", "cbc")]
                    if all(iterations):
                        result["per_iteration"].append(
                            (processor["ours"] / iterations[0]) / max(processor["cbc"] / iterations[1], 1e-12))
                print(f"  {name}: cbc {seconds['cbc']:.2f} s, ours {fmt_seconds(seconds['ours'])} s", flush=True)
    except KeyboardInterrupt:
        # The pairs under way run in sessions of their own: end them too.
        pool.shutdown(wait=False, cancel_futures=True)
        measure.stop_all()
        sys.exit("bench: interrupted")
    pool.shutdown()

    header = ("| model | optimum | cbc s | ours s | ours/cbc | spread | rounds | target | met | "
              "cpu ours/cbc | nodes ours / cbc | iterations ours / cbc | cpu per iteration ours/cbc | load |")
    lines = [f"build: {build}; {args.runs} interleaved rounds, the two sides in alternating order", "",
             header, "|---|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|"]
    missed, met, short_missed, short_met = [], [], [], []
    for name in names:
        result = results[name]
        loads = result["loads"]
        load = f"{min(loads):.1f}-{max(loads):.1f}" if loads else "-"
        if result["out"]:
            row = (f"| {name} | {optima[name]:.10g} | > {args.limit:g} | - | - | - | - | - | not counted | - | - | - | "
                   f"- | {load} |")
        else:
            ratios = result["ratios"]
            ratio = median(ratios) if len(ratios) == len(result["cbc"]) else None
            ok = ratio is not None and ratio <= TARGET
            in_window = median(result["cbc"]) >= args.shortest
            if in_window:
                (met if ok else missed).append(name)
            else:
                (short_met if ok else short_missed).append(name)
            ours = f"{median(result['ours']):.2f}" if result["ours"] else f"> {2 * args.limit:g}"
            shown = f"{ratio:.2f}" if ratio is not None else "-"
            ranged = f"{min(ratios):.2f}-{max(ratios):.2f}" if ratios else "-"
            cpu = f"{median(result['cpu']):.2f}" if result["cpu"] else "-"
            nodes, iterations = search_columns(result["search"])
            per_iteration = f"{median(result['per_iteration']):.2f}" if result["per_iteration"] else "-"
            row = (f"| {name} | {optima[name]:.10g} | {median(result['cbc']):.2f} | {ours} | {shown} | {ranged} | "
                   f"{len(ratios)} | {f'{TARGET:.1f}' if in_window else '-'} | {'yes' if ok else 'no'} | {cpu} | {nodes} | "
                   f"{iterations} | {per_iteration} | {load} |")
        lines.append(row)
    print("\n".join(lines))
    summary = (f"models cbc solves in {args.shortest:g} s to {args.limit:g} s (the target): ours at most "
               f"{TARGET:.1f}x cbc on {len(met)} of {len(met) + len(missed)}")
    if missed:
        summary += "; not on " + ", ".join(missed)
    summary += (f"\nmodels cbc solves in under {args.shortest:g} s (no target): ours at most {TARGET:.1f}x on "
                f"{len(short_met)} of {len(short_met) + len(short_missed)}")
    if short_missed:
        summary += "; not on " + ", ".join(short_missed)
    lines += ["", summary]
    print(summary)
    if disagreements:
        lines += ["", "THE SYSTEMS DISAGREE:"] + disagreements
        print("THE SYSTEMS DISAGREE:\n" + "\n".join(disagreements))
    target = os.path.join(args.out, "miplib3.md")
    with open(target + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(target + ".tmp", target)
    sys.exit(1 if disagreements else 0)


if __name__ == "__main__":
    main()
