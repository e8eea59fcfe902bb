"""Writes generated files, or with --check verifies the checked-in copies.

Every generator in tools/ ends with emit(): the data file is the source of
truth, and a stale checked-in copy is reported (exit 1) instead of rewritten
when --check is given.
"""
import pathlib
import sys


def emit(outputs, script):
    """outputs: {path: text}. Writes them, or checks them under --check."""
    outputs = {pathlib.Path(p): text for p, text in outputs.items()}
    if "--check" in sys.argv[1:]:
        stale = [p for p, text in outputs.items()
                 if not p.exists() or p.read_text(encoding="utf-8") != text]
        for p in stale:
            print(f"{p} is out of date: run tools/{script}", file=sys.stderr)
        sys.exit(1 if stale else 0)
    for p, text in outputs.items():
        p.write_text(text, encoding="utf-8")


def tsv_rows(path, columns, tool):
    """Yields (where, cells) for each data row of a tab-separated table whose
    first row names the columns; blank lines and # comments are skipped and
    a malformed row ends the tool with its message."""
    path = pathlib.Path(path)
    header_seen = False
    for lineno, raw in enumerate(path.read_text().splitlines(), 1):
        if not raw.strip() or raw.startswith("#"):
            continue
        cells = raw.split("\t")
        where = f"{path.name}:{lineno}"
        if len(cells) != len(columns):
            sys.exit(f"{tool}: {where}: a row has {len(columns)} cells, found {len(cells)}")
        if not header_seen:
            if cells != list(columns):
                sys.exit(f"{tool}: {where}: the first row names the columns")
            header_seen = True
            continue
        yield where, cells
