#!/usr/bin/env bash
# A chart of one kind in praxo-gui under a virtual X server: the model's CALC
# section draws it when the model is solved from the Solver menu; the chart
# window "Praxo Chart - <model>" draws and comes to the front, and the
# program saves the screen as chart_window.png, which must show the chart's
# colour (COLOUR: red, green or blue). Exit 77 (skipped) without xvfb-run.
#   run_chart_shot_test.sh PRAXO_GUI DATA_DIR OUT_DIR MODEL.prx COLOUR
set -u
prog=$1 data=$2 out=$3 model=$4 colour=$5
pixels=$(realpath "$(dirname "$0")/../e2e/cases/chart_pixels.py")
export PRAXO_GUI_CHART_SHOT=1 MENU_SOLVE_CHART_SHOT=yes
. "$(dirname "$0")/menu_solve_session.sh"
menu_solve_run "$prog" "$data" "$out" "$model" 30 no
expect solve_check.txt "chart_title=Praxo Chart - ${model%.prx}"
expect solve_check.txt "chart_drawn=yes"
expect chart.txt "Praxo Chart - ${model%.prx}"
if [ -s chart_window.png ]; then
  python3 "$pixels" chart_window.png screen=0,0,1024,768 > chart_window.txt 2>&1
  grep -q "^screen .*: .*\b$colour\b" chart_window.txt || fail "no $colour in chart_window.png: $(cat chart_window.txt)"
else
  fail "no screenshot chart_window.png"
fi
menu_solve_finish "the ${model%.prx} window drew its chart (screenshot chart_window.png)"
