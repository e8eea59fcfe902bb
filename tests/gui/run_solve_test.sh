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
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
cp "$data/knapsack.prx" .
# Errors go into the report instead of a dialog box.
printf 'SET ERRDLG 0\n' > AUTOPX.DAT
shooter=import; command -v import > /dev/null || shooter=""

cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_SOLVE_DIR=$PWD "$1" -O "$PWD/knapsack.prx" > app.log 2>&1 &
pid=$!
# Waits for a file while the program runs (at most 30 seconds).
await() {
  for _ in $(seq 1 150); do
    [ -s "$1" ] && return 0
    kill -0 $pid 2> /dev/null || return 1
    sleep 0.2
  done
  return 1
}
shot() { [ -n "$2" ] && sleep 0.5 && import -window root "$1"; }
await status.txt && shot status_window.png "$2"; touch status.done
await report.txt && shot report_window.png "$2"; touch report.done
await solve_check.txt
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
chmod +x session.sh
timeout -k 5 100 xvfb-run -a -s "-screen 0 1024x768x24" ./session.sh "$prog" "$shooter"
status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$2" "$1" 2> /dev/null || fail "expected \"$2\" in $1"; }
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
if [ $status -ne 0 ]; then
  for f in status.txt report.txt solve_check.txt app.log; do echo "--- $f"; cat $f 2> /dev/null; done
fi
[ $status -eq 0 ] && echo "ok: solved from the menu; $out/status_window.png and $out/report_window.png"
exit $status
