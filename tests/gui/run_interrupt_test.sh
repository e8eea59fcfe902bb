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
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
cp "$data/market_share.prx" .
# Errors go into the report instead of a dialog box.
printf 'SET ERRDLG 0\n' > AUTOPX.DAT
shooter=import; command -v import > /dev/null || shooter=""

cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_INTERRUPT=1 PRAXO_GUI_SOLVE_DIR=$PWD \
  "$1" -O "$PWD/market_share.prx" > app.log 2>&1 &
pid=$!
# Waits for a file while the program runs (at most 60 seconds).
await() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && return 0
    kill -0 $pid 2> /dev/null || return 1
    sleep 0.2
  done
  return 1
}
shot() { [ -n "$2" ] && sleep 0.5 && import -window root "$1"; }
await status.txt; touch status.done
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
[ -s report.txt ] || fail "the run did not end after the interrupt"
expect solve_check.txt "interrupt_pressed=yes"
expect report.txt "Solution Report - market_share"
grep -q "Error Code: *73\]" report.txt || fail "the report does not show the interrupt (error 73)"
grep -q "^  Feasible solution found." report.txt || fail "the report shows no feasible solution"
grep -q "Global optimal solution found." report.txt && fail "the report claims the global optimum"
if [ -n "$shooter" ]; then
  [ -s report_window.png ] || fail "no screenshot of the report window"
fi
if [ $status -ne 0 ]; then
  for f in status.txt report.txt solve_check.txt app.log; do echo "--- $f"; cat $f 2> /dev/null; done
fi
[ $status -eq 0 ] && echo "ok: the Interrupt button stopped the solve; $out/report_window.png"
exit $status
