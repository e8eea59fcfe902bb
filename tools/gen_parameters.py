#!/usr/bin/env python3
"""Generate engine/kernel/parameter_table.inc from engine/kernel/data/parameters.tsv.

The TSV holds one row per engine parameter (number, keyword, kind, the integer
and real default/minimum/maximum columns, description). The generated files are
parameter_names.inc (the keywords back to back, 139 x 6 characters) and
parameter_table.inc, the initializer list of PARAMETER_TABLE (engine/kernel/parameters.h), each entry
with pointers to its working fields in PRXTYPE, so that the copy routines, SET,
the configuration file and the options sheet all walk the same table.

The script checks the rules the engine relies on before writing anything:
numbers run 1..139 without gaps, keywords are six upper-case characters and
unique, the unused columns of each kind hold their fixed values, and every
working field named exists in engine/kernel/parameter_fields.inc with the right
type.

Usage: tools/gen_parameters.py [--check]
  --check  compare with the checked-in file instead of writing it (exit 1 on a difference).
"""
import pathlib
import re
import sys

from generated import emit

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "engine/kernel/data/parameters.tsv"
FIELDS = ROOT / "engine/kernel/parameter_fields.inc"
OUTPUT = ROOT / "engine/kernel/parameter_table.inc"
NAMES_OUTPUT = ROOT / "engine/kernel/parameter_names.inc"

COUNT = 139
KINDS = {"special": 0, "integer": 1, "real": 2}
# Special parameters whose integer column is a set flag with its own field.
FLAG_FIELDS = {"HURDLE": "HURDLEON", "HRDLMS": "HRDLMSON"}


def fail(msg):
    sys.exit(f"gen_parameters: {msg}")


def parse_int(text, where):
    if text == "none":
        return -1
    try:
        return int(text)
    except ValueError:
        fail(f"{where}: not an integer: {text!r}")


def parse_real(text, where):
    """Returns the C++ literal for a real cell (kept as written, so the
    compiler rounds it to the nearest double exactly once)."""
    if text == "none":
        return "-1.0"
    try:
        float(text)
    except ValueError:
        fail(f"{where}: not a number: {text!r}")
    lit = text
    if not re.search(r"[.eE]", lit):
        lit += ".0"
    return lit


def read_fields():
    ints, reals = set(), set()
    for line in FIELDS.read_text().splitlines():
        m = re.match(r"\s*(int32_t|double)\s+([A-Z0-9_]+);", line)
        if m:
            (ints if m.group(1) == "int32_t" else reals).add(m.group(2))
    return ints, reals


def read_rows():
    rows = []
    for lineno, line in enumerate(DATA.read_text().splitlines(), 1):
        if not line or line.startswith("#") or line.startswith("number\t"):
            continue
        cells = line.split("\t")
        if len(cells) != 10:
            fail(f"line {lineno}: expected 10 columns, found {len(cells)}")
        rows.append((lineno, cells))
    return rows


def build():
    int_fields, real_fields = read_fields()
    rows = read_rows()
    if len(rows) != COUNT:
        fail(f"expected {COUNT} parameters, found {len(rows)}")
    seen = set()
    keywords = []
    entries = []
    for expect, (lineno, cells) in enumerate(rows, 1):
        num, kw, kind, idf, imn, imx, rdf, rmn, rmx, desc = cells
        where = f"line {lineno} ({kw})"
        if int(num) != expect:
            fail(f"{where}: number {num}, expected {expect}")
        if not re.fullmatch(r"[A-Z0-9]{6}", kw) or kw in seen:
            fail(f"{where}: bad or repeated keyword")
        seen.add(kw)
        keywords.append(kw)
        if kind not in KINDS:
            fail(f"{where}: unknown kind {kind!r}")
        if '"' in desc or "\\" in desc:
            fail(f"{where}: description holds a quote or backslash")
        k = expect
        ivals = [parse_int(c, where) for c in (idf, imn, imx)]
        rvals = [parse_real(c, where) for c in (rdf, rmn, rmx)]

        # Unused columns hold fixed values that the options sheet receives.
        if kind == "real" and ivals != [0, 0, 0]:
            fail(f"{where}: a real parameter's integer columns must be 0")
        if kind == "integer":
            if float(rvals[0]) != 0.0 or float(rvals[1]) != 0.0:
                fail(f"{where}: an integer parameter's real default and minimum must be 0")
            want = 0.0 if k <= 109 else -1.0
            if float(rvals[2]) != want:
                fail(f"{where}: an integer parameter's real maximum must be {want}")

        if kind == "integer":
            ifield, rfield = kw, None
        elif kind == "real":
            ifield, rfield = None, kw
        elif kw in FLAG_FIELDS:
            ifield, rfield = FLAG_FIELDS[kw], kw
        elif kw == "XSOLVR":
            ifield, rfield = kw, None
        else:
            fail(f"{where}: unknown special parameter")
        if ifield and ifield not in int_fields:
            fail(f"{where}: no int32_t working field {ifield} in {FIELDS.name}")
        if rfield and rfield not in real_fields:
            fail(f"{where}: no double working field {rfield} in {FIELDS.name}")

        ip = f"&PRXTYPE::{ifield}" if ifield else "nullptr"
        rp = f"&PRXTYPE::{rfield}" if rfield else "nullptr"
        entries.append(
            f'    {{"{kw}", {KINDS[kind]}, {ivals[0]}, {ivals[1]}, {ivals[2]}, '
            f'{rvals[0]}, {rvals[1]}, {rvals[2]}, "{desc}", {ip}, {rp}}},  // {k}'
        )
    out = [
        "// Generated by tools/gen_parameters.py from engine/kernel/data/parameters.tsv.",
        "// Do not edit: change the data file and run the script again.",
        "// Entries: keyword, kind, integer default/minimum/maximum, real",
        "// default/minimum/maximum (maximum -1 = none), description, working fields.",
        '    {"      ", 0, 0, 0, 0, 0.0, 0.0, 0.0, "", nullptr, nullptr},  // 0: not a parameter',
    ]
    names = [
        "// Generated by tools/gen_parameters.py from engine/kernel/data/parameters.tsv.",
        "// The keywords back to back: keyword k at characters 6k-5..6k.",
    ]
    for i in range(0, len(keywords), 10):
        names.append('    "' + "".join(keywords[i:i + 10]) + '"')
    return {
        OUTPUT: "\n".join(out + entries) + "\n",
        NAMES_OUTPUT: "\n".join(names) + "\n",
    }


def main():
    emit(build(), "gen_parameters.py")

if __name__ == "__main__":
    main()
