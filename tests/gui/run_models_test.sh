#!/usr/bin/env bash
# Solver | Generate | Explicit Deteq and Scenario (index 2) under a virtual X
# server: praxo-gui opens the newsvendor, a stochastic program, and each run
# opens its report window with the derived model's text. Exit 77 (skipped)
# without xvfb-run.
#   run_models_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
MENU_SOLVE_SETUP=$'SET TERSEO 1\n'
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
all=0
for run in deteq scenario:2; do
  status=0
  export PRAXO_GUI_SOLVE_COMMAND=$run
  dir="$out/${run%%:*}"
  ( menu_solve_run "$prog" "$data" "$dir" newsvendor.prx 30 no ) || true
  cd "$dir" || exit 1
  [ -s report.txt ] || fail "$run: no report window after the run"
  # The window's text has CR LF line ends.
  tr -d '\r' < report.txt > report_lines.txt
  if [ "$run" = deteq ]; then
    expect report_lines.txt "Generated Deteq Model Report - newsvendor"
    expect report_lines.txt " [_1] MAX= 1.5 * S_SC1 - X_SC1 + 1.5 * S_SC2;"
    expect report_lines.txt " [_3_SC2] S_SC2 <= 3;"
  else
    expect report_lines.txt "Generated Scenario Model Report - newsvendor"
    expect report_lines.txt " TITLE Scenario 2;"
    expect report_lines.txt " [_1] MAX= 3 * S_SC2 - X_SC2;"
    expect report_lines.txt " [_3_SC2] S_SC2 <= 3;"
  fi
  if [ $status -ne 0 ]; then
    all=1
    for f in report.txt app.log; do echo "--- $run $f"; cat $f 2> /dev/null; done
  fi
done
[ $all -eq 0 ] && echo "ok: the deterministic equivalent and scenario 2 from the menu"
exit $all
