#!/usr/bin/env bash
# Solver | Debug (Ctrl+D) under a virtual X server: praxo-gui opens an
# infeasible model, runs the model debugger from the menu, and the report
# window "Praxo Debug Report" holds the sufficient and necessary rows.
# Exit 77 (skipped) without xvfb-run.
#   run_debug_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
export PRAXO_GUI_SOLVE_COMMAND=debug
MENU_SOLVE_SETUP=$'SET TERSEO 1\n'
menu_solve_run "$prog" "$data" "$out" debug_rows.prx 30 no
[ -s report.txt ] || fail "no report window after the run"
head -1 report.txt | grep -q "^Praxo Debug Report" || fail "the report window is not the debug report"
# The window's text has CR LF line ends.
tr -d '\r' < report.txt > report_lines.txt
expect report_lines.txt " Constraints and bounds that cause an infeasibility:"
expect report_lines.txt " Sufficient Rows:"
expect report_lines.txt " (Dropping any sufficient row will make the model feasible.)"
expect report_lines.txt "   R1"
expect report_lines.txt " Necessary Rows:"
grep -qxE "   R[23]" report_lines.txt || fail "neither R2 nor R3 is in the report"
menu_solve_finish "debugged from the menu"
