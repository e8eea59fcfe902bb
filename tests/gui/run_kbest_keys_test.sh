#!/usr/bin/env bash
# A K-best solve typed as a user does (xdotool) under a virtual X server:
# with KBESTS 4, Ctrl+U solves a model of five 0-1 choices; the Command
# Window holds the four result summaries and no solution report (TRACELV 0);
# after each solution the status bar's first pane showed " Solving for next
# best N..." (N = 1 to 4, the solutions found so far);
# the K-Best Solution Selection dialog comes up in front, and Select of the
# first solution writes its report with the model's sizes (5 integer
# variables, 10 nonzeros). After Solver | Picture (Ctrl+K) the run has
# ended: the Solve pane of the status bar is empty and
# Interrupt Solver is off.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_kbest_keys_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
cp "$data/kbest_choice.prx" . || exit 1
printf 'SET ERRDLG 0\nSET STAWIN 0\nSET KBESTS 4\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - kbest_choice"
key_start "$prog" -O "$PWD/kbest_choice.prx"
await "child=Command Window"
show_window "$model"
xdotool key ctrl+u
await "toplevel=K-Best Solution Selection"
await "engine=waiting"
shot kbest_dialog.png
text_of "Command Window" > kbest_report.txt
grep "^pane0_locked=" win.txt > kbest_panes.txt
# The dialog is in front: Enter selects the first solution.
xdotool key Return
await_not "toplevel=K-Best Solution Selection"
await "engine=waiting"
for _ in $(seq 1 $steps); do
  grep -q "Integer variables:" win.txt && break
  sleep 0.2
done
sleep 0.5
cp win.txt after_select.txt
show_window "$model"
xdotool key ctrl+k
await "active=Praxo Matrix Picture - kbest_choice (Unpermuted)"
await "engine=waiting"
await "pane=6,"
await "status_interrupt=off"
cp win.txt after_picture.txt
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
count() { grep -c -- "$1" "$2" 2> /dev/null; }
[ "$(count "Objective value:" kbest_report.txt)" = 4 ] || fail "the report holds $(count "Objective value:" kbest_report.txt) summaries, not 4"
[ "$(count "Reduced Cost" kbest_report.txt)" = 0 ] || fail "the K-best run wrote solution reports at TRACELV 0"
grep -q "K-Best termination cause: Solution limit reached." kbest_report.txt || fail "no termination line"
# After each solution found, the status pane names the next search.
printf ' Solving for next best %s...\n' 1 2 3 4 > panes_expected.txt
sed -n 's/^pane0_locked=\( Solving for next best\)/\1/p' kbest_panes.txt | diff - panes_expected.txt ||
  fail "the status pane did not show \" Solving for next best N...\" after each solution"
grep -q "^|   Integer variables: *5$" after_select.txt || fail "the selected solution's report lacks its 5 integer variables"
grep -q "^|   Total nonzeros: *10$" after_select.txt || fail "the selected solution's report lacks its 10 nonzeros"
if [ $status -ne 0 ]; then
  echo "--- kbest_report.txt"; cat kbest_report.txt; echo "--- after_select.txt"; grep -v "^status_" after_select.txt | head -120
  echo "--- after_picture.txt"; grep -v "^| " after_picture.txt
else
  echo "ok: a K-best solve, its selection and a picture run typed as a user does"
fi
exit $status
