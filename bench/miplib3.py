#!/usr/bin/env python3
"""The integer models of MIPLIB 3 through PRAXO against the cbc program.

For every model of the set (../shared/testdata/miplib3, the hard ones marked
"*" in its optimal-objectives.txt left out) both sides read the same MPS file
and are timed as whole processes from launch to exit:
  ours  praxo running RMPS file, GO (the import, generation and solve);
  cbc   the cbc program: cbc file -solve -quit (its default strategy).
Each model runs --runs paired rounds, the two sides back to back and in
alternating order; the ratio is the median of the rounds' own ratios, so a
burst of load on a shared machine hits a round, not one side. The load
average is printed beside every model, and so is the ratio of processor
seconds (user and system), which a loaded
machine disturbs less. Both sides must reach the set's
optimum (1e-6 relative); any difference is listed and the run exits with
status 1. The target: ours at most 1.0x cbc on every model that cbc solves in
under --limit seconds (5 minutes); a model cbc does not solve in that time is
shown and left out of the target.
"""
import argparse
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TARGET = 1.0


def timed(command, limit, env):
    """Runs a command; returns (wall seconds, processor seconds, output), or
    (None, None, output) when it outlives the limit."""
    with tempfile.TemporaryFile(mode="w+") as out:
        start = time.monotonic()
        proc = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                                start_new_session=True)
        while True:
            pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                seconds, cpu = time.monotonic() - start, usage.ru_utime + usage.ru_stime
                break
            if time.monotonic() - start > limit:
                os.killpg(proc.pid, signal.SIGKILL)
                os.wait4(proc.pid, 0)
                seconds = cpu = None
                break
            time.sleep(0.002)
        proc.returncode = 0  # reaped above
        out.seek(0)
        return seconds, cpu, out.read()


def objective(pattern, text):
    found = re.findall(pattern, text, re.MULTILINE)
    try:
        return float(found[-1]) if found else None
    except ValueError:
        return None


def agrees(value, optimum):
    return value is not None and abs(value - optimum) <= 1e-6 * max(1.0, abs(optimum))


def median(values):
    values = sorted(values)
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--praxo", required=True, help="the praxo program")
    parser.add_argument("--data", required=True, help="the miplib3 folder (NAME.mps.gz, optimal-objectives.txt)")
    parser.add_argument("--out", required=True, help="folder for the unpacked models and miplib3.md")
    parser.add_argument("--runs", type=int, default=3, help="paired rounds per model (the median counts)")
    parser.add_argument("--limit", type=float, default=300, help="seconds of cbc within which a model counts")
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

    header = "| model | optimum | cbc s | ours s | ours/cbc | target | met | cpu ours/cbc | load |"
    lines = [header, "|---|---:|---:|---:|---:|---:|---|---:|---:|"]
    print(header, flush=True)
    disagreements, missed, met = [], [], []
    for name in names:
        if name not in optima:
            sys.exit(f"bench: no model {name} in the set")
        mps = os.path.join(folder, name + ".mps")
        with gzip.open(os.path.join(args.data, name + ".mps.gz"), "rb") as packed, open(mps, "wb") as plain:
            shutil.copyfileobj(packed, plain)
        script = os.path.join(folder, name + ".pxs")
        with open(script, "w") as f:
            f.write(f"RMPS {mps}\nSET PRECIS 12\nTERSE\nGO\nQUIT\n")
        load = os.getloadavg()[0]
        ours_times, cbc_times, ratios, cpu_ratios = [], [], [], []
        out_of_target = False
        for round_number in range(args.runs):
            sides = ["ours", "cbc"] if round_number % 2 == 0 else ["cbc", "ours"]
            seconds, processor = {}, {}
            for side in sides:
                if side == "ours":
                    t, cpu, text = timed([args.praxo, script], 2 * args.limit, env)
                    value = objective(r"^\s*Objective value:\s*(\S+)", text)
                else:
                    t, cpu, text = timed(["cbc", mps, "-solve", "-quit"], args.limit, env)
                    value = objective(r"^Objective value:\s*(\S+)", text)
                seconds[side], processor[side] = t, cpu
                if t is not None and not agrees(value, optima[name]):
                    disagreements.append(f"{name}: {side} ended at {value}, the optimum is {optima[name]}")
            if seconds["cbc"] is None:
                out_of_target = True
                break
            cbc_times.append(seconds["cbc"])
            if seconds["ours"] is not None:
                ours_times.append(seconds["ours"])
                ratios.append(seconds["ours"] / seconds["cbc"])
                cpu_ratios.append(processor["ours"] / max(processor["cbc"], 1e-3))
        if out_of_target:
            row = f"| {name} | {optima[name]:.10g} | > {args.limit:g} | - | - | - | not counted | - | {load:.1f} |"
        else:
            ratio = median(ratios) if len(ratios) == len(cbc_times) else None
            ok = ratio is not None and ratio <= TARGET
            (met if ok else missed).append(name)
            ours = f"{median(ours_times):.2f}" if ours_times else f"> {2 * args.limit:g}"
            shown = f"{ratio:.2f}" if ratio is not None else "-"
            cpu = f"{median(cpu_ratios):.2f}" if cpu_ratios else "-"
            row = (f"| {name} | {optima[name]:.10g} | {median(cbc_times):.2f} | {ours} | {shown} | {TARGET:.1f} | "
                   f"{'yes' if ok else 'no'} | {cpu} | {load:.1f} |")
        lines.append(row)
        print(row, flush=True)
    summary = f"ours at most {TARGET:.1f}x cbc on {len(met)} of {len(met) + len(missed)} models"
    if missed:
        summary += "; not on " + ", ".join(missed)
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
