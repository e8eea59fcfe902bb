#!/usr/bin/env bash
# Edit | Find and Edit | Replace typed as a user does (xdotool) under a
# virtual X server: Ctrl+F opens the dialog titled "Find", the word typed
# and Enter select its first place in the model; Ctrl+H opens "Replace",
# Replace All (Alt+A) puts the second word in every place of the first;
# the toolbar's Find button, clicked, opens "Find" too.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_find_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'MODEL:\nMAX = 2*APPLE + 3*PEAR;\nAPPLE + PEAR <= 4;\nAPPLE + 3*PEAR <= 6;\nEND\n' > m.prx
printf 'MODEL:\nMAX = 2*APPLE + 3*PLUM;\nAPPLE + PLUM <= 4;\nAPPLE + 3*PLUM <= 6;\nEND\n' > replaced.prx
printf 'SET ERRDLG 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - m"
key_start "$prog" -O "$PWD/m.prx"
await "child=Command Window"
show_window "$model"
xdotool key ctrl+Home ctrl+f
await "toplevel=Find"
xdotool type PEAR
xdotool key Return
await "selection=PEAR"
shot find.png
xdotool key Escape
await_not "toplevel=Find"
xdotool key ctrl+h
await "toplevel=Replace"
xdotool key ctrl+a
xdotool type PEAR
xdotool key Tab
xdotool type PLUM
xdotool key alt+a
for _ in $(seq 1 $steps); do text_of "$model" | diff -q - replaced.prx > /dev/null && break; sleep 0.2; done
shot replace.png
text_of "$model" | diff - replaced.prx || fail "Replace All did not put PLUM for every PEAR"
xdotool key Escape
await_not "toplevel=Replace"
# The toolbar's Find button opens Find as Ctrl+F does.
at=$(sed -n 's/^tool=\([0-9]*,[0-9]*\),Find$/\1/p' win.txt)
[ -n "$at" ] || fail "no Find button on the toolbar"
xdotool mousemove "${at%,*}" "${at#*,}" click 1
await "toplevel=Find"
shot find_button.png
xdotool type PLUM
xdotool key Return
await "selection=PLUM"
key_finish
exit $status
INNER
key_test_session "$prog"
key_test_report "Find and Replace typed as a user does"
