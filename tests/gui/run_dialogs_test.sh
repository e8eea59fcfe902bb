#!/usr/bin/env bash
# The K-best and Solution dialogs under a virtual X server. praxo-gui solves a
# model with five stored solutions from the Solver menu (KBESTS 5) and drives
# the dialogs through their controls (PRAXO_GUI_DIALOGS_CHECK):
#  - K-Best Solution Selection lists the five solutions, N/A without a
#    tradeoff variable; View of solutions 2 and 5 as text opens two reports;
#    View while the engine is busy is refused with error 1003;
#  - Solver | Solution charts "A B : C D" as four objects in two groups and
#    a histogram of Z; an upper bound 3x and a bin count -3 are refused;
#  - the older @CHART of a second model's CALC section draws a histogram.
# Pictures of the K-best dialog and the charts are left in the output folder.
# Exit 77 (skipped) without xvfb-run.
#   run_dialogs_test.sh PRAXO_GUI DATA_DIR OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 data=$2 out=$3
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$2" "$1" 2> /dev/null || fail "expected \"$2\" in $1"; }
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
cp "$data/kbest_choice.prx" .
printf 'SET ERRDLG 0\nSET KBESTS 5\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1 steps=$2
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_DIALOGS_CHECK=$PWD/check.txt "$prog" -O "$PWD/kbest_choice.prx" > app.log 2>&1 &
pid=$!
for _ in $(seq 1 "$steps"); do
  [ -s check.txt ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
chmod +x session.sh
bounded $((100 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$prog" \
  $((300 * ${PRAXO_TEST_SLOWDOWN:-1}))
c=check.txt
expect $c "kbest_shown=yes"
expect $c "kbest_count=5"
expect $c "kbest_plain_line1= 1                 5           N/A"
expect $c "kbest_plain_line5= 5                 1           N/A"
expect $c "kbest_view_enabled=1"
expect $c "kbest_select_enabled=0"
expect $c "kbest_view_while_busy=1003"
expect $c "kbest_busy_held=1"
expect $c "kbest_report_titles=[Solution Report - kbest_choice - Solution 2][Solution Report - kbest_choice - Solution 5]"
expect $c "kbest_taken=B"
expect $c "kbest_taken=E"
expect $c "kbest_busy_after=0"
expect $c "dialog_bar_bins_enabled=0"
expect $c "dialog_histo_bins_enabled=1"
expect $c "dialog_nonzero_enabled=0"
expect $c "groups_objects=4"
expect $c "groups_groups=2"
expect $c "groups_legends=[ A B][ C D]"
expect $c "groups_drawn=yes"
expect $c "histo_values=10"
expect $c "histo_legends=[Histogram of  Z (N=10)]"
expect $c "histo_drawn=yes"
expect $c "upper_message=Input a number or 'None' for an upper bound."
expect $c "upper_still_open=yes"
expect $c "bins_message=Input a non-negative integer for bin count.  Input 0 to let Praxo decide."
expect $c "bins_still_open=yes"
expect $c "bins_kept=0"
expect $c "charts_after_refusal=2"
expect $c "classic_values=10"
expect $c "classic_title=Classic"
expect $c "classic_legend=Histogram of  W (N=10)"
expect $c "done=yes"
if [ $status -ne 0 ]; then
  for f in check.txt app.log; do echo "--- $f"; cat $f 2> /dev/null; done
else
  echo "ok: the K-best and Solution dialogs"
fi
exit $status
