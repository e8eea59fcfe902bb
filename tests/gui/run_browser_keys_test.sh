#!/usr/bin/env bash
# The model browser used as a user uses it (xdotool) under a virtual X
# server, checked on the tree that the window shows (its items and their
# captions), not on the data behind it:
#  1. F4 shows the browser ("MODEL:" alone), Ctrl+U solves: the model's
#     objects are in the tree at once, collapsed under "MODEL:"; Expand All
#     of the menu beside the items shows them all;
#  2. List Table of the set S and of the attribute X (their node menus)
#     open the set's and the attribute's table reports; List All of X its
#     list with every number under its column's heading (a zero with four
#     blanks after it, where its E+00 is blanked).
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_browser_keys_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
# No status window: it would take the keys.
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
cp "$data/outline_small.prx" . || exit 1
# The tree of the solved model, every item expanded ("LEVEL CAPTION").
cp "$data/outline_small_tree.txt" expanded.txt || exit 1
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - outline_small"
report="Praxo Report - outline_small"
key_start "$prog" -O "$PWD/outline_small.prx"
await "child=Command Window"
await "engine=waiting"
show_window "$model"
xdotool key F4
await "browser_count=1"
nodes > before.txt
xdotool key ctrl+u
await "active=Solution Report - outline_small"
show_window "$model"
await "browser_count=11"
nodes > after_solve.txt
# Expand All, the first item of the menu beside the items.
right_click_beside
xdotool key Down Return
await_match "^node=3,.*,4$"
nodes > expanded_first.txt
# List Table, the third item of the menus of a set and of an attribute.
right_click_node S
xdotool key Down Down Down Return
await "active=$report"
await "engine=waiting"
text_of "$report" > set_table.txt
show_window "$model"
right_click_node X
xdotool key Down Down Down Return
await_match "^text=$report$"
for _ in $(seq 1 $steps); do [ "$(grep -c "^text=$report$" win.txt)" = 2 ] && break; sleep 0.2; done
await "engine=waiting"
text_of "$report" > both_tables.txt
# List All, the fifth item of the attribute's menu: values, duals, bounds,
# type and class of X, each column under its heading.
show_window "$model"
right_click_node X
xdotool key Down Down Down Down Down Return
for _ in $(seq 1 $steps); do [ "$(grep -c "^text=$report$" win.txt)" = 3 ] && break; sleep 0.2; done
await "engine=waiting"
text_of "$report" | tail -n 3 > list_all.txt
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
same() { diff "$1" "$2" > /dev/null || { fail "$3"; diff "$1" "$2"; }; }
[ "$(cat before.txt 2> /dev/null)" = "0 MODEL:" ] || fail "before the solve the tree is not \"MODEL:\" alone"
[ "$(cat after_solve.txt 2> /dev/null)" = "0 MODEL:" ] || fail "after the solve the tree does not show \"MODEL:\" collapsed"
same expanded_first.txt expanded.txt "Expand All after the solve"
# The set's membership table, then below it the attribute's values.
printf '\n S:\n   A X\n   B X\n' > set_expected.txt
printf '\n S:\n   A X\n   B X\n X:\n   A  3.000000\n   B  1.000000\n' > both_expected.txt
same set_table.txt set_expected.txt "List Table of the set S"
same both_tables.txt both_expected.txt "List Table of the attribute X"
cat > list_all_expected.txt <<'LIST'
 VARIABLE          PRIMAL            DUAL           LOWER           UPPER TYPE CLASS
 X( A)           3.000000   0.0000000       0.0000000           +INFINITY C    L
 X( B)           1.000000   0.0000000       0.0000000           +INFINITY C    L
LIST
same list_all.txt list_all_expected.txt "List All of the attribute X"
key_test_report "the browser's tree after a solve, Expand All and the table and list reports of its nodes"
