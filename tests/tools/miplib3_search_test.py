#!/usr/bin/env python3
"""The MIPLIB 3 benchmark reads each side's search (nodes and simplex
iterations) from the programs' own closing lines, and tells equal searches
from different ones."""

import pathlib
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import miplib3  # noqa: E402

OURS = """  Global optimal solution found.
 Objective value:                             7.59898500000
  Extended solver steps:                           20472
  Total solver iterations:                        130445
"""
CBC = """Cbc0001I Search completed - best objective 7.598985, took 133512 iterations and 20823 nodes (9.03 seconds)
Objective value:                7.59898500
Enumerated nodes:               20823
Total iterations:               133512
"""


def expect(condition, what):
    if not condition:
        sys.exit("miplib3_search_test: " + what)


def search(side, text):
    return tuple(miplib3.count(pattern, text) for pattern in miplib3.SEARCH[side])


ours, cbc = search("ours", OURS), search("cbc", CBC)
expect(ours == (20472, 130445), f"ours read as {ours}")
expect(cbc == (20823, 133512), f"cbc read as {cbc}")
expect(miplib3.search_columns({"ours": ours, "cbc": cbc}) == ("20,472 / 20,823", "130,445 / 133,512"),
       "different searches are shown side by side")
expect(miplib3.search_columns({"ours": cbc, "cbc": cbc}) == ("same (20,823)", "same (133,512)"),
       "equal searches are shown as the same")
# A side that printed no search (cut off at the limit) leaves the cells empty.
expect(miplib3.search_columns({"ours": search("ours", "killed"), "cbc": cbc}) == ("-", "-"), "a missing search")
expect(miplib3.search_columns({}) == ("-", "-"), "no pair run")
print("miplib3_search_test: passed")
