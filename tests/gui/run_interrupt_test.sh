#!/usr/bin/env bash
# Interrupting a long solve under a virtual X server: praxo-gui opens a
# market-sharing model that branch and bound needs a very long time for,
# runs Solver | Solve and presses the status window's Interrupt button once
# the solver reports iterations (PRAXO_GUI_INTERRUPT). Checks: the run ends,
# the report window shows the interrupt (error 73) and a solution that is
# not the global optimum. Screenshot: gui_interrupt/report_window.png.
# Exit 77 (skipped) without xvfb-run.
#   run_interrupt_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
export PRAXO_GUI_INTERRUPT=1
menu_solve_run "$prog" "$data" "$out" market_share.prx 60 no
[ -s report.txt ] || fail "the run did not end after the interrupt"
expect solve_check.txt "interrupt_pressed=yes"
expect report.txt "Solution Report - market_share"
grep -q "Error Code: *73\]" report.txt || fail "the report does not show the interrupt (error 73)"
grep -q "^  Feasible solution found." report.txt || fail "the report shows no feasible solution"
grep -q "Global optimal solution found." report.txt && fail "the report claims the global optimum"
if [ -n "$shooter" ]; then
  [ -s report_window.png ] || fail "no screenshot of the report window"
fi
menu_solve_finish "the Interrupt button stopped the solve; $out/report_window.png"
