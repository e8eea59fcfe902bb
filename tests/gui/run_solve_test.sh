#!/usr/bin/env bash
# Solving from the Solver menu under a virtual X server: praxo-gui opens a
# model, runs Solver | Solve, and the script takes screenshots of the solver
# status window during the run (gui_solve/status_window.png) and of the
# report window after it (gui_solve/report_window.png). Checks: the status
# window was shown with the model's sizes, a "Solution Report" window holds
# the solve's report, the model window is coloured, and the calc-section
# interrupt answer "Interrupt Solver but continue Calc script" makes the next
# poll return 4. Exit 77 (skipped) without xvfb-run.
#   run_solve_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
menu_solve_run "$prog" "$data" "$out" knapsack.prx 30 yes
[ -s status.txt ] || fail "no status report during the run"
expect status.txt "shown=yes"
expect status.txt "title=Praxo 19.0 Solver Status [knapsack]"
# The sizes and class of the model that was solved.
expect status.txt "129=6"
expect status.txt "133=6"
expect status.txt "136=2"
expect status.txt "147=12"
expect status.txt "154=PILP"
[ -s report.txt ] || fail "no report window after the run"
expect report.txt "Solution Report - knapsack"
grep -q "^  Global optimal solution found." report.txt || fail "the report shows no solve status"
grep -q "TAKE( FAN) *1.000000" report.txt || fail "the report shows no solution"
expect solve_check.txt "style_max=1"
expect solve_check.txt "style_sum=1"
expect solve_check.txt "style_comment=2"
expect solve_check.txt "style_comment_end=2"
expect solve_check.txt "style_name=0"
expect solve_check.txt "style_number=0"
expect solve_check.txt "poll=4"
if [ -n "$shooter" ]; then
  [ -s status_window.png ] || fail "no screenshot of the status window"
  [ -s report_window.png ] || fail "no screenshot of the report window"
fi
menu_solve_finish "solved from the menu; $out/status_window.png and $out/report_window.png"
