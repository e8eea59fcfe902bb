#!/usr/bin/env bash
# A chart from a CALC section under a virtual X server: praxo-gui solves a
# model with @CHARTBAR from the Solver menu; a chart window titled
# "Praxo Chart - chart_bar" opens and draws the chart. Exit 77 (skipped)
# without xvfb-run.
#   run_chart_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
menu_solve_run "$prog" "$data" "$out" chart_bar.prx 30 no
expect solve_check.txt "chart_title=Praxo Chart - chart_bar"
expect solve_check.txt "chart_drawn=yes"
menu_solve_finish "a chart window opened for the model's bar chart"
