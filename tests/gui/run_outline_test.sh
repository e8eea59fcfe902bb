#!/usr/bin/env bash
# The model browser under a virtual X server: praxo-gui opens a small model,
# shows the browser column (only "MODEL:" before any generation), solves the
# model from the Solver menu and runs the browser's Grid Primal, List All
# and Solution commands (PRAXO_GUI_OUTLINE_CHECK), writing what the tree and
# the new windows show. Exit 77 (skipped) without xvfb-run.
#   run_outline_test.sh PRAXO_GUI DATA_DIR OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 data=$2 out=$3
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
cp "$data/outline_small.prx" .
printf 'SET ERRDLG 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_OUTLINE_CHECK=$PWD/check.txt "$1" -O "$PWD/outline_small.prx" > app.log 2>&1 &
pid=$!
for _ in $(seq 1 $((300 * ${PRAXO_TEST_SLOWDOWN:-1}))); do
  [ -s check.txt ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
command -v import > /dev/null && [ -s check.txt ] && import -window root screen.png
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
chmod +x session.sh
bounded $((100 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$prog"
status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$1" check.txt 2> /dev/null || fail "expected \"$1\" in check.txt"; }
[ -s check.txt ] || fail "no report of the outline check"
expect "browser_shown=yes"
expect 'before=MODEL:\n'
expect "can_run=1"
expect "look_kept=yes"
expect 'after_solve=MODEL:\n  SETS:\n    S\n      W\n      X\n  ROWS:\n    CAP\n    <UNNAMED ROWS>\n      1\n      3\n      4\n'
expect 'source_selection=MODEL:\n'
expect "select_x=yes"
expect "x_kind=7"
expect "grid_title=Grid Report - X"
expect "grid_captions=VARIABLE/fits,PRIMAL/fits"
expect "grid_cells=X( A),3,X( B),1"
expect "list_title=Praxo Report - outline_small"
expect "list_caret=0"
expect "list_has_cap=yes"
expect "solution_title=Solution Report - outline_small"
expect "busy_error=1003,no window"
# The reports leave the status window and line width items as they were.
before=$(sed -n 's/^items_before=//p' check.txt)
[ -n "$before" ] || fail "no engine items before the reports"
expect "items_after_grid=$before"
expect "items_after_list=$before"
if [ $status -ne 0 ]; then
  cat check.txt app.log 2> /dev/null
else
  echo "ok: the model browser with its grid and list reports"
fi
exit $status
