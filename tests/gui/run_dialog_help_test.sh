#!/usr/bin/env bash
# Help of the program's dialogs, used as a user uses them (xdotool) under a
# virtual X server:
#  1. Solver | Options (Ctrl+I): Help (Alt+H) opens the topic of the page
#     shown, Interface first; after Ctrl+PageDown the General Solver page's;
#  2. Solver | Export | MPS Format...: the program's own save dialog titled
#     "Export MPS File..." with the MPS filter; its Help button opens the
#     export topic; Cancel writes nothing and opens no report.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_dialog_help_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'MODEL:\nMAX = 2*X + 3*Y;\nX + Y <= 4;\nX + 3*Y <= 6;\nEND\n' > m.prx
# No status window: it would take the keys.
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - m"
key_start "$prog" -O "$PWD/m.prx"
await "child=Command Window"
await "engine=waiting"
show_window "$model"
xdotool key ctrl+i
await "toplevel=Praxo Options"
xdotool key alt+h
await "help_page=options.htm#interface"
await "html=Options"
shot options_help.png
xdotool key Escape
await_not "html=Options"
xdotool key ctrl+Next alt+h
await "help_page=options.htm#general"
await "html=Options"
xdotool key Escape
await_not "html=Options"
xdotool key Escape
await_not "toplevel=Praxo Options"
await "engine=waiting"
show_window "$model"
xdotool key alt+s
await "menu=Solver"
xdotool key e Return
await "toplevel=Export MPS File..."
await_match "^button=[0-9]+,[0-9]+,Save$"
await_match "^button=[0-9]+,[0-9]+,Help$"
shot export_dialog.png
click_button Help
await "help_page=solver.htm#export"
await "html=Solving models"
xdotool key Escape
await_not "html=Solving models"
click_button Cancel
await_not "toplevel=Export MPS File..."
await "engine=waiting"
cp win.txt after_cancel.txt
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
ls ./*.mps ./*.MPS > /dev/null 2>&1 && fail "Cancel wrote a file"
grep -q "^child=Generated Model Report" after_cancel.txt 2> /dev/null && fail "Cancel ran the export"
key_test_report "Help of the options pages and the Export MPS File dialog"
