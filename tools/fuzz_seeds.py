#!/usr/bin/env python3
"""Seeds one fuzz target's corpus: tools/fuzz_seeds.py TARGET DIR PRAXO.

Model texts come from the end-to-end cases and the samples (the lines from
MODEL: to END, or from MAX/MIN to END for the classic syntax), command input
from the whole case scripts, model files from the cases, tests/testdata
(netlib and miplib3 files up to 64 KiB) and the MPS, LP and MPI files praxo
writes for the cases' models, data files from the cases' text files."""
import gzip
import hashlib
import os
import pathlib
import subprocess
import sys
import tempfile

target, out_dir, praxo = sys.argv[1], pathlib.Path(sys.argv[2]), os.path.abspath(sys.argv[3])
root = pathlib.Path(__file__).resolve().parent.parent
cases = sorted((root / "tests/e2e/cases").glob("*")) + sorted((root / "samples").glob("*"))
testdata = root / "tests/testdata"
LIMIT = 64 * 1024


def put(data):
    if isinstance(data, str):
        data = data.encode("latin-1", "replace")
    if 0 < len(data) <= LIMIT:
        (out_dir / hashlib.sha1(data).hexdigest()).write_bytes(data)


def scripts():
    return [p for p in cases if p.suffix == ".pxs"]


def blocks(start):
    """Lines from a line starting a block (start(line) true) to its END."""
    for p in scripts():
        lines = p.read_text("latin-1").splitlines()
        i = 0
        while i < len(lines):
            if start(lines[i]):
                j = i + 1
                while j < len(lines) and lines[j].strip().upper() != "END":
                    j += 1
                yield lines, i, j
                i = j
            i += 1


def model_texts():
    for lines, i, j in blocks(lambda s: s.strip().upper() == "MODEL:"):
        yield "\n".join(lines[i + 1:j]) + "\n"


def small_testdata(suffix):
    if not testdata.is_dir():
        return
    for p in sorted(testdata.rglob("*" + suffix + ".gz")):
        if p.stat().st_size <= LIMIT:
            data = gzip.decompress(p.read_bytes())
            if len(data) <= LIMIT:
                yield data


def written_files(command, suffix):
    """The cases' models written by praxo with command (SMPS, SLPF, SMPI)."""
    if not os.access(praxo, os.X_OK):
        return
    with tempfile.TemporaryDirectory() as tmp:
        for n, text in enumerate(model_texts()):
            name = f"m{n}{suffix}"
            script = f"MODEL:\n{text}END\n{command} {name}\nQUIT\n"
            try:
                subprocess.run([praxo], input=script.encode("latin-1", "replace"), cwd=tmp,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
            except subprocess.TimeoutExpired:
                continue
            f = pathlib.Path(tmp) / name
            if f.exists():
                yield f.read_bytes()


if target == "model":
    for text in model_texts():
        put(text)
elif target == "classic":
    for lines, i, j in blocks(lambda s: s.strip().upper().startswith(("MAX ", "MIN "))):
        put("\n".join(lines[i:j])[4:] + "\n")
    put("2X + 3Y\nST\nX + Y < 4\nX - Y > -2\nEND\nINT X\n")
elif target == "commands":
    for p in scripts():
        put(p.read_bytes())
elif target in ("mps", "lp", "mpi"):
    suffix = "." + target
    for p in cases:
        if p.suffix == suffix:
            put(p.read_bytes())
    if target == "mps":
        for data in small_testdata(".mps"):
            put(data)
    for data in written_files({"mps": "SMPS", "lp": "SLPF", "mpi": "SMPI"}[target], suffix):
        put(data)
elif target == "textdata":
    for p in cases:
        if p.suffix == ".txt" and "HMODEL" not in p.read_text("latin-1"):
            put(p.read_bytes())
    put("A 1 2\nB 3 4\nC 5 6\n~\nA A 1\nB C 2\n")
elif target == "config":
    put("! PRAXO Custom Configuration Data:\nITRSLW=  9\nCUTOFF=  0.10000000E-06\n")
    put("! PRAXO Custom Configuration Data:\nTIMLIM=  60\nXSOLVR=  1 CLP\nHURDLE=  0.50000000E+01\n")
    for p in cases:
        if p.suffix == ".env":
            put(p.read_bytes())
elif target == "hidden":
    for p in cases:
        if p.suffix == ".txt":
            lines = p.read_text("latin-1").splitlines()
            if lines and lines[0].strip() == "HMODEL2:":
                put("\n".join(line for line in lines[1:] if line.strip() != "END") + "\n")
else:
    sys.exit(f"fuzz_seeds: unknown target {target}")
print(f"fuzz_seeds: {len(list(out_dir.iterdir()))} seeds for {target}")
