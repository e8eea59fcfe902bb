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
