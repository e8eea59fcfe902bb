#!/usr/bin/env python3
"""Keeps the README's tour true: for each sample script it shows, the script
block must be the sample's text and every line of the output block after it
must come out of praxo, in that order ("..." stands for lines left out).

Usage: readme_examples.py PRAXO README"""

import pathlib
import re
import subprocess
import sys
import tempfile

SAMPLE_LINK = re.compile(r"\[samples/(\w+\.pxs)\]")
SHOWS_TIME = ("Elapsed runtime seconds",)  # differs from run to run


def blocks_after(lines, start, count):
    """The first `count` fenced blocks after line `start`."""
    found, i = [], start
    while len(found) < count and i < len(lines):
        if lines[i].rstrip() == "```":
            end = lines.index("```", i + 1)
            found.append(lines[i + 1:end])
            i = end + 1
        else:
            i += 1
    return found


def main():
    praxo, readme = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    lines = readme.read_text().split("\n")
    failures, checked = [], set()
    for number, line in enumerate(lines):
        match = SAMPLE_LINK.search(line)
        if not match or match.group(1) in checked:
            continue
        name = match.group(1)
        checked.add(name)
        sample = readme.parent / "samples" / name
        script, shown = blocks_after(lines, number + 1, 2)
        text = sample.read_text().split("\n")
        if not all(l in text for l in script):
            failures.append(f"{name}: the script shown is not the sample's text")
        with tempfile.TemporaryDirectory() as scratch:
            run = subprocess.run([str(praxo), str(sample)], cwd=scratch, capture_output=True, text=True, timeout=120)
        out = run.stdout.split("\n")
        at = 0
        for want in shown:
            if want == "..." or any(t in want for t in SHOWS_TIME):
                continue
            try:
                at = out.index(want, at) + 1
            except ValueError:
                failures.append(f"{name}: README shows a line praxo does not print there: {want!r}")
                break
    if not checked:
        failures.append("no sample script found in the README")
    for failure in failures:
        print(failure)
    print(f"{len(checked)} sample(s), {len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
