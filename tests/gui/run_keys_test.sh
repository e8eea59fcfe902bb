#!/usr/bin/env bash
# The menu's accelerators in a model window under a virtual X server, typed
# through the X server with the caret in the editor: Ctrl+T opens Go To
# Line, Ctrl+L the View Formulation of Look, Ctrl+U solves (also with the
# whole text selected), Ctrl+D runs Debug; none of them changes the model's
# text. Then a letter typed and deleted, and Ctrl+S: the saved file holds
# exactly the window's lines, each ended by a line feed (no NUL byte).
# Pictures of the screen are left in the output folder.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_keys_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'MODEL:\nMAX = 2*X + 3*Y;\nX + Y <= 4;\nX + 3*Y <= 6;\nEND\n' > m.prx
cp m.prx original.prx
# No status window: it would take the keys (without a window manager the
# keyboard goes to the window under the pointer).
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - m"
same_text() { text_of "$model" | diff -q - original.prx > /dev/null || fail "$1 changed the model's text"; }
key_start "$prog" -O "$PWD/m.prx"
await "child=Command Window"
await "engine=waiting"
show_window "$model"
# Each key, the window it opens, and Escape closes a dialog.
xdotool key ctrl+t
await "toplevel=Go To Line" && shot ctrl_t.png
xdotool key Escape; await_not "toplevel=Go To Line"
same_text Ctrl+T
xdotool key ctrl+l
await "toplevel=View Formulation" && shot ctrl_l.png
xdotool key Escape; await_not "toplevel=View Formulation"
same_text Ctrl+L
# Select All, then Solve: no lower case, a report.
xdotool key ctrl+a ctrl+u
await "active=Solution Report - m" && shot ctrl_u.png
same_text Ctrl+U
show_window "$model"
xdotool key ctrl+d
await "active=Praxo Debug Report - m"
same_text Ctrl+D
show_window "$model"
xdotool key ctrl+End
xdotool type x
await "modified=yes"
xdotool key BackSpace ctrl+s
await "modified=no"
cmp -s m.prx original.prx || { fail "the saved file differs from the window's text"; od -c m.prx | tail -3; }
key_finish
exit $status
INNER
key_test_session "$prog"
key_test_report "the menu's keys in a model window, and the saved file"
