#!/usr/bin/env bash
# Eight kinds of chart under a virtual X server: praxo-gui solves a model
# whose CALC section draws a bar, stacked-bar, line, pie, curve, surface,
# radar and contour chart; each chart window is brought to the front and a
# screenshot of it is saved (chart_shot_N.png) and checked for the chart's
# colours. Exit 77 (skipped) without xvfb-run.
#   run_chart_types_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
cases=$(realpath "$(dirname "$0")/../e2e/cases")  # chart_pixels.py reads PNG files
. "$(dirname "$0")/menu_solve_session.sh"
export PRAXO_GUI_CHART_SHOTS=1
menu_solve_run "$prog" "$data" "$out" chart_types.prx 60 no
for n in 1 2 3 4 5 6 7 8; do
  grep -q "^chart_shot_$n=Praxo Chart - chart_types [0-9]*x[0-9]* ok$" solve_check.txt ||
    fail "no screenshot $n of a chart window"
done
[ "$(grep -c '^chart_drawn=yes$' solve_check.txt)" = 8 ] || fail "not all eight charts were drawn"
# The screenshots differ (each window came to the front), and each shows its
# chart: mostly not blank, with the first data
# colour (red) and, for the colour scales, blue.
PYTHONPATH=$cases python3 - > shots.txt <<'PY'
from chart_pixels import read_png as pixels
import hashlib
shots = [open('chart_shot_%d.png' % n, 'rb').read() for n in range(1, 9)]
print('distinct:', 'yes' if len(set(hashlib.md5(s).hexdigest() for s in shots)) == 8 else 'no')
kinds = ['bar', 'stacked bar', 'line', 'pie', 'curve', 'surface', 'radar', 'contour']
for n, kind in enumerate(kinds, 1):
    try:
        w, h, bpp, rows = pixels('chart_shot_%d.png' % n)
    except Exception as e:
        print(kind, 'unreadable', e)
        continue
    red = blue = plain = 0
    for line in rows:
        for x in range(0, w * bpp, bpp):
            r, g, b = line[x], line[x + 1], line[x + 2]
            if r > 180 and g < 110 and b < 110: red += 1
            elif b > 180 and r < 110 and g < 140: blue += 1
            if max(r, g, b) - min(r, g, b) < 12: plain += 1
    scale = kind in ('surface', 'contour')
    ok = red > 200 and (blue > 200 or not scale) and plain < w * h
    print(kind, 'ok' if ok else 'not shown (red %d, blue %d, plain %d of %d)' % (red, blue, plain, w * h))
PY
expect shots.txt "distinct: yes"
for kind in "bar" "stacked bar" "line" "pie" "curve" "surface" "radar" "contour"; do
  expect shots.txt "$kind ok"
done
menu_solve_finish "eight chart windows shown and photographed"
