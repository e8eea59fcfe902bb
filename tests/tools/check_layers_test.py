#!/usr/bin/env python3
"""The layer check on small trees: it passes includes that point down and
names each one that points up, across or out of the platform."""

import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_layers.py"


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout


def expect(condition, what):
    if not condition:
        sys.exit("check_layers_test: " + what)


status, out = run({
    "engine/kernel/a.h": "",
    "engine/kernel/a.cpp": '#include "engine/kernel/a.h"\n',
    "engine/solver/s.cpp": '#include "engine/kernel/a.h"\n#include "platform/p/p.h"\n',
    "engine/session/m.cpp": '#  include "engine/solver/s.h"\n',
    "platform/p/p.h": "",
})
expect(status == 0 and "every include points down" in out, "a tree whose includes point down fails:\n" + out)

status, out = run({
    "engine/kernel/a.cpp": '#include "engine/solver/s.h"\n',
    "engine/apivariant/v.cpp": '#include "engine/desktop/d.h"\n',
    "engine/nowhere/n.cpp": '#include "engine/kernel/a.h"\n',
    "engine/compiler/c.cpp": '#include "frontend/shell/x.h"\n',
    "platform/p/p.cpp": '#include "engine/kernel/a.h"\n',
})
expect(status == 1, "upward includes pass:\n" + out)
for line in ("engine/kernel/a.cpp:1: includes engine/solver/s.h: kernel may not include solver",
             "engine/apivariant/v.cpp:1: includes engine/desktop/d.h: apivariant may not include desktop",
             "engine/nowhere/n.cpp:1: includes engine/kernel/a.h: engine/nowhere has no layer",
             "engine/compiler/c.cpp:1: includes frontend/shell/x.h: the engine includes no program above it",
             "platform/p/p.cpp:1: includes engine/kernel/a.h: platform includes only platform",
             "5 include(s) point up or across"):
    expect(line in out, "missing: " + line + "\n" + out)
print("ok")
