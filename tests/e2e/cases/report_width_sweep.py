#!/usr/bin/env python3
"""Report lines that fill the page: the sweep of report_width_sweep.pxs.

Each run sets LINLEN (and SEPCHR) and writes, for sets of several name widths
and attribute counts, a list report (a CALC @TEXT file, an output operation
after the solve, and @TEXT() diverted to a file) and @TABLE displays of two-
and three-dimensional attributes (an output operation). Read back, every file
must give the names and values the model computed, no line wider than the
columns the console writes (LINLEN - 1) unless it holds a single field wider
than that, written whole; with a separator (SEPCHR) each record is one line
of any width. A CALC @TABLE writes to the screen: the case's
expected output shows the issue's own report there.

  report_width_sweep.py --pxs   prints the case's script
  report_width_sweep.py         checks the files in the current folder
"""
import re
import sys

# (LINLEN, SEPCHR, list sets as (name width, attribute count),
#  tables as (row name width, column name width, row dimensions)).
# Widths are picked so that lines fill the page exactly, one column less
# and one more: 1 + n + 16 k columns for a list line, 3 + label + m W for a
# table line (W: the wider of a column name and a value, here 14 with its
# sign, plus 2).
RUNS = [
    (85, 0, [(4, 5), (3, 5), (5, 5), (20, 4), (19, 4), (36, 3), (37, 3), (52, 2), (64, 1)],
     [(2, 2, 1), (18, 2, 1), (17, 2, 1), (19, 2, 1), (16, 20, 1), (8, 3, 2), (16, 3, 2)]),
    (64, 0, [(15, 3), (14, 3), (31, 2), (47, 1), (64, 1)], [(13, 2, 1), (12, 2, 1), (14, 2, 1)]),
    (100, 0, [(19, 5), (3, 6), (35, 4)], [(17, 2, 1), (33, 2, 1)]),
    (85, 2, [(4, 5), (20, 4), (64, 1)], [(18, 2, 1)]),
]
MEMBERS = 3  # rows of each list set and of each table dimension
COLUMNS = 6  # members of each table's column set


def name(prefix, width, i):
    return prefix + str(i).rjust(width - len(prefix), "0")


def value(i, j, k=0):
    """The value of member i (1-based) in column j: 8 digits, signs mixed."""
    v = 1.0e7 + 1234567.0 * i + 100000.0 * j + 3.0e6 * k
    return -v if (i + j + k) % 3 == 0 else v


def pxs():
    out = ["! Report lines that fill the page are written whole, and read back they give",
           "! the values computed: list reports, output operations and @TABLE over a",
           "! sweep of name widths and attribute counts (report_width_sweep.py)."]
    for r, (linlen, sepchr, lists, tables) in enumerate(RUNS, 1):
        out += ["SET LINLEN %d" % linlen, "SET SEPCHR %d" % sepchr, "MODEL:", "SETS:"]
        for s, (n, k) in enumerate(lists, 1):
            members = " ".join(name("L", n, i) for i in range(1, MEMBERS + 1))
            attrs = ", ".join("X%d_%d" % (s, j) for j in range(1, k + 1))
            out.append(" S%d /%s/: %s;" % (s, members, attrs))
        for t, (f, g, dims) in enumerate(tables, 1):
            rows = " ".join(name("R", f, i) for i in range(1, MEMBERS + 1))
            cols = " ".join(name("C", g, i) for i in range(1, COLUMNS + 1))
            out.append(" RS%d /%s/; CS%d /%s/;" % (t, rows, t, cols))
            over = ", ".join(["RS%d" % t] * dims + ["CS%d" % t])
            out.append(" RC%d(%s): T%d;" % (t, over, t))
        out += ["ENDSETS", "DATA:"]
        for s, (n, k) in enumerate(lists, 1):
            for j in range(1, k + 1):
                out.append(" X%d_%d = %s;" % (s, j, " ".join("%.1f" % value(i, j) for i in range(1, MEMBERS + 1))))
        for t, (f, g, dims) in enumerate(tables, 1):
            cells = []
            for a in range(1, MEMBERS + 1):
                for b in range(1, (MEMBERS if dims == 2 else 1) + 1):
                    for c in range(1, COLUMNS + 1):
                        cells.append("%.1f" % value(a, c, b if dims == 2 else 0))
            out.append(" T%d = %s;" % (t, " ".join(cells)))
        for s, (n, k) in enumerate(lists, 1):
            attrs = ", ".join("X%d_%d" % (s, j) for j in range(1, k + 1))
            out.append(" @TEXT('O%d_%d.txt') = S%d, %s;" % (r, s, s, attrs))
        for t in range(1, len(tables) + 1):
            out.append(" @TEXT('T%d_%d.txt') = @TABLE(T%d);" % (r, t, t))
        out += ["ENDDATA", "CALC:"]
        for s, (n, k) in enumerate(lists, 1):
            attrs = ", ".join("X%d_%d" % (s, j) for j in range(1, k + 1))
            out.append(" @TEXT('L%d_%d.txt') = S%d, %s;" % (r, s, s, attrs))
            out.append(" @DIVERT('D%d_%d.txt'); @TEXT() = S%d, %s; @DIVERT();" % (r, s, s, attrs))
        out += ["ENDCALC", "END", "TERSE", "GO"]
    # The issue's own report on the screen, at the default width.
    out += ["SET LINLEN 85", "SET SEPCHR 0", "MODEL:",
            "SETS: P /P001 P002 P003/: CAP, COST, PRICE, MAKE, REVENUE;",
            " PLANT /PLANT01 PLANT02/; M /M1..M6/; PM(PLANT, M): OUT; ENDSETS",
            "DATA: CAP = 1 2 3; COST = 4 5 6; PRICE = 7 8 9; MAKE = 1 1 1; REVENUE = 1e7 1.5e7 2.5e7;",
            " OUT = 1.3e7 2.3e7 3.3e7 4.3e7 5.3e7 6.1e7 1.4e7 2.4e7 3.4e7 4.4e7 5.4e7 7.4e7; ENDDATA",
            "CALC: @TEXT() = P, CAP, COST, PRICE, MAKE, REVENUE; @TABLE(OUT); ENDCALC",
            "END", "TERSE", "GO", "QUIT"]
    return "\n".join(out) + "\n"


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def same(got, want):
    return got is not None and abs(got - want) <= 1e-6 * abs(want)


def check_lines(path, linlen):
    with open(path) as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    wide = [len(l) for l in lines if len(l) > linlen - 1 and len(l.split()) > 1]
    return lines, ("a line of %d columns" % wide[0]) if wide else None


def check_list(path, linlen, sepchr, s, n, k):
    lines, fault = check_lines(path, linlen)
    if sepchr > 0:
        # Separated fields: one line per record, however wide.
        if len(lines) != MEMBERS:
            return "%d lines for %d records" % (len(lines), MEMBERS)
        fault = None
    if fault:
        return fault
    tokens = [t for t in re.split(r"[\s,]+", "\n".join(lines)) if t]
    want = []
    for i in range(1, MEMBERS + 1):
        want.append(name("L", n, i))
        want += [value(i, j) for j in range(1, k + 1)]
    if len(tokens) != len(want):
        return "%d fields for %d" % (len(tokens), len(want))
    for got, w in zip(tokens, want):
        if isinstance(w, str) and got != w or not isinstance(w, str) and not same(number(got), w):
            return "%s for %s" % (got, w)
    return None


def check_table(path, linlen, f, g, dims):
    lines, fault = check_lines(path, linlen)
    if fault:
        return fault
    seen = {}
    blocks, block = [], []
    for line in lines + [""]:
        if line.strip():
            block.append(line.split())
        elif block:
            blocks.append(block)
            block = []
    for block in blocks:
        heads = block[0]
        for row in block[1:]:
            labels, cells = row[:dims], row[dims:]
            if len(cells) != len(heads):
                return "%d cells under %d headings" % (len(cells), len(heads))
            for head, cell in zip(heads, cells):
                seen[tuple(labels) + (head,)] = number(cell)
    want = {}
    for a in range(1, MEMBERS + 1):
        for b in range(1, (MEMBERS if dims == 2 else 1) + 1):
            labels = (name("R", f, a),) + ((name("R", f, b),) if dims == 2 else ())
            for c in range(1, COLUMNS + 1):
                want[labels + (name("C", g, c),)] = value(a, c, b if dims == 2 else 0)
    if set(seen) != set(want):
        return "cells %s" % sorted(set(seen) ^ set(want))[:2]
    for key, w in want.items():
        if not same(seen[key], w):
            return "%s for %s at %s" % (seen[key], w, key)
    return None


def check():
    for r, (linlen, sepchr, lists, tables) in enumerate(RUNS, 1):
        for s, (n, k) in enumerate(lists, 1):
            for kind in "OLD":
                path = "%s%d_%d.txt" % (kind, r, s)
                print("%-9s LINLEN %3d names %2d values %d: %s" %
                      (path, linlen, n, k, check_list(path, linlen, sepchr, s, n, k) or "as computed"))
        for t, (f, g, dims) in enumerate(tables, 1):
            for kind in "T":
                path = "%s%d_%d.txt" % (kind, r, t)
                print("%-9s LINLEN %3d rows %2d x %d columns %2d: %s" %
                      (path, linlen, f, dims, g, check_table(path, linlen, f, g, dims) or "as computed"))


if __name__ == "__main__":
    if sys.argv[1:] == ["--pxs"]:
        sys.stdout.write(pxs())
    else:
        check()
