#!/usr/bin/env python3
"""Checks that the engine's layers point one way.

Every folder of engine/ has a rank in LAYERS below (lowest first). A file may
include headers of its own folder and of folders with a lower rank; folders of
one rank do not include each other. Since every include points down, the
folders form no circle. Beside the engine: platform/ includes nothing of
engine/, frontend/ or api/; engine/ includes nothing of frontend/ or api/.

A lower layer that must reach a higher one offers a hook (a function pointer
or a small table of them) that the higher layer registers at start-up.

Usage: tools/check_layers.py [--root DIR] [FOLDER ...]
With folders named, only includes made by files of those folders are checked.
Exit status 0 when every checked include points down, 1 otherwise.
"""

import argparse
import pathlib
import re
import sys

# Lowest first; one entry may hold several folders of one rank.
LAYERS = [
    ["kernel"],      # state record, memory, console, errors, names, parameters
    ["solverlib"],   # the calls into the solver library and their status codes
    ["compiler"],    # model text to instruction list
    ["executor"],    # runs instruction lists: CALC, procedures, rows
    ["generator"],   # rows and columns of a model, loaded into the library
    ["reports"],     # solution reports, queries, charts
    ["modelfiles"],  # model files in and out, formulation reports
    ["datalinks"],   # spreadsheets, databases, text files, memory, R
    # The solve driver ends a solve by printing its reports, writing model
    # files and running the model's output links, so it sits above them.
    ["solver"],
    ["commands"],    # SET, ALTER, HELP and the other commands' bodies
    ["session"],     # command loop, dispatch, main routine; registers hooks
    ["apivariant", "desktop"],  # the two builds' own console and exports
    ["apilibrary"],  # the callable-API engine library's start-up: its console
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"((engine|platform|frontend|api)/([^/"]+)/[^"]*)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc"}


def rank_of(folder):
    for rank, folders in enumerate(LAYERS):
        if folder in folders:
            return rank
    return None


def check_file(path, rel, problems):
    top, folder = rel.parts[0], rel.parts[1] if len(rel.parts) > 2 else ""
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target, target_top, target_folder = match.groups()
        where = f"{rel}:{number}: includes {target}"
        if top == "platform" and target_top != "platform":
            problems.append(f"{where}: platform includes only platform")
        elif top == "engine" and target_top in ("frontend", "api"):
            problems.append(f"{where}: the engine includes no program above it")
        elif top == "engine" and target_top == "engine" and target_folder != folder:
            mine, theirs = rank_of(folder), rank_of(target_folder)
            if mine is None or theirs is None:
                unknown = folder if mine is None else target_folder
                problems.append(f"{where}: engine/{unknown} has no layer in {pathlib.Path(__file__).name}")
            elif theirs >= mine:
                problems.append(f"{where}: {folder} may not include {target_folder} (not below it)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args()
    problems = []
    for top in ("engine", "platform"):
        for path in sorted((args.root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            rel = path.relative_to(args.root)
            if args.folders and (len(rel.parts) < 3 or rel.parts[1] not in args.folders):
                continue
            check_file(path, rel, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) point up or across")
        return 1
    print("every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
