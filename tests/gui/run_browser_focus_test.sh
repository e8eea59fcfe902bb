#!/usr/bin/env bash
# The model browser taking the focus after a solve that ran while it was
# hidden, driven as a user does (xdotool) under a virtual X server: a model
# is opened and solved with Ctrl+U (browser hidden), the solver status
# window is closed with its button, F4 shows the browser and a click into it gives it the
# focus. The tree must then hold the solved model's objects (read through
# the window report), and Expand All of the menu beside the items show them
# all, without the model text being touched.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_browser_focus_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'SET ERRDLG 0\n' > AUTOPX.DAT
cp "$data/outline_small.prx" . || exit 1
# The tree of the solved model, every item expanded ("LEVEL CAPTION").
cp "$data/outline_small_tree.txt" expanded.txt || exit 1
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - outline_small"
key_start "$prog" -O "$PWD/outline_small.prx"
await "child=Command Window"
await "engine=waiting"
show_window "$model"
xdotool key ctrl+u
await "active=Solution Report - outline_small"
await "engine=waiting"
await_match "^toplevel=.*Solver Status"
# Without a window manager the report window opened after the solve covers
# the status window: Window | Status Window (Ctrl+2) hides it and brings it
# back on top, where its Close button is clicked (again while it is still
# up: a click before the window is in place on the screen is lost).
status_window=$(grep -m1 "^toplevel=.*Solver Status" win.txt)
xdotool key ctrl+2
await_not "$status_window"
xdotool key ctrl+2
await "$status_window"
for _ in 1 2 3 4 5; do
  grep -qxF "$status_window" win.txt || break
  click_button Close
  for _ in $(seq 1 25); do grep -qxF "$status_window" win.txt || break; sleep 0.2; done
done
await_not "$status_window"
show_window "$model"
xdotool key F4
await "browser_count=1"
nodes > before_focus.txt
# A click into the browser, below its items (again while the tree has not
# changed: a click before the column is in place on the screen is lost).
IFS=, read -r x y w h <<< "$(sed -n 's/^browser=//p' win.txt)"
for _ in 1 2 3 4 5; do
  xdotool mousemove $((x + 20)) $((y + h / 2)) click 1
  for _ in $(seq 1 25); do grep -qxF "browser_count=11" win.txt && break 2; sleep 0.2; done
done
await "browser_count=11"
await "engine=waiting"
nodes > after_focus.txt
# Expand All, the first item of the menu beside the items.
right_click_beside
xdotool key Down Return
await_match "^node=3,.*,4$"
nodes > expanded_after_focus.txt
grep -c "^modified=yes" win.txt > modified.txt
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
[ "$(cat before_focus.txt 2> /dev/null)" = "0 MODEL:" ] || fail "the browser shown is not \"MODEL:\" alone before it has the focus"
[ "$(cat after_focus.txt 2> /dev/null)" = "0 MODEL:" ] || fail "after the focus the tree does not show \"MODEL:\" collapsed"
diff expanded.txt expanded_after_focus.txt > /dev/null || { fail "Expand All after the focus"; diff expanded.txt expanded_after_focus.txt; }
[ "$(cat modified.txt 2> /dev/null)" = "0" ] || fail "the model text was changed"
key_test_report "the browser's tree when it takes the focus after a solve made while it was hidden"
