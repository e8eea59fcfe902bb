#!/usr/bin/env bash
# Save As and the folder of the program's file dialogs, used as a user uses
# them (xdotool) under a virtual X server and read through the window report
# (title, folder, listed names, name box, buttons):
#  1. F5 in a model window opens the program's own dialog "File Save As ..."
#     with a Help button, in the model's folder with the model listed and
#     its name in the name box; a name typed without an extension is saved
#     with the kind's own (.prx), and the window takes the new name;
#  2. F5 again: Help opens the Save As topic; Save on that existing name
#     asks before replacing it; No leaves the dialog up (Cancel then saves
#     nothing: error 1016);
#  3. Save As into a folder that does not exist shows error 1016 alone;
#  4. a workbook path typed into a folder that does not exist is refused
#     (error 1006); the next workbook dialog shows the last good folder, not
#     a folder "*" with nothing in it.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_save_as_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
printf 'MODEL:\nMAX = X;\nX <= 3;\nEND\n' > m.prx
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
here=$PWD
dialog="toplevel=File Save As ..."
key_start "$prog" -O "$here/m.prx"
await "child=Command Window"
await "engine=waiting"
show_window "Praxo Model (Text Only) - m"
xdotool key F5
await "$dialog"
await "folder=$here"
await "edit=m.prx"
cp win.txt first.txt
# A name without an extension.
type_text saved
click_button Save
await_not "$dialog"
await "active=Praxo Model (Text Only) - saved"
await "engine=waiting"
# Again, onto the file just written: a question first.
xdotool key F5
await "$dialog"
await "edit=saved.prx"
# Its Help: the Save As topic.
click_button Help
await "help_page=files.htm#saveas"
await_match "^html="
xdotool key Escape
for _ in $(seq 1 $steps); do grep -q "^html=" win.txt || break; sleep 0.2; done
click_button Save
await_match "^label=[0-9]+,[0-9]+,.*saved\.prx already exists\.$"
cp win.txt question.txt
click_button No
for _ in $(seq 1 $steps); do grep -q "already exists\.$" win.txt || break; sleep 0.2; done
await "engine=waiting"
grep -qxF "$dialog" win.txt && echo yes > asked_dialog_kept.txt
click_button Cancel
await_not "$dialog"
# A Save As that saved nothing ends with error 1016.
await "toplevel=PRAXO Error Message"
await "edit=Could not save file."
click_button OK
await_not "toplevel=PRAXO Error Message"
await "engine=waiting"
# Save As into a folder that is not there: the one message 1016, no other
# box before it.
xdotool key F5
await "$dialog"
type_text /no/such/folder/lost.prx
click_button Save
await_not "$dialog"
await "toplevel=PRAXO Error Message"
await "edit=Could not save file."
grep "^toplevel=" win.txt > save_failed_boxes.txt
click_button OK
await_not "toplevel=PRAXO Error Message"
await "engine=waiting"
# A workbook in a folder that is not there.
workbook="toplevel=Excel workbook for import..."
xdotool key ctrl+alt+r
await "$workbook"
type_text /no/such/folder/book.xlsx
click_button Open
await "toplevel=PRAXO Error Message"
click_button OK
await_not "toplevel=PRAXO Error Message"
await "engine=waiting"
xdotool key ctrl+alt+r
await "$workbook"
await_match "^folder="
sleep 0.5
grep "^folder=\|^file=" win.txt > next_folder.txt
click_button Cancel
await_not "$workbook"
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
has() { grep -qxF -- "$2" "$1" 2> /dev/null || fail "$3"; }
grep -q "^button=.*,Help$" first.txt 2> /dev/null || fail "the Save As dialog has no Help button"
has first.txt "file=m.prx" "the model is not listed in its folder"
[ -f saved.prx ] || fail "a name typed without an extension was not saved as saved.prx"
grep -q "^X <= 3;" saved.prx 2> /dev/null || fail "saved.prx does not hold the model"
grep -q "^label=.*Do you want to replace it?$" question.txt 2> /dev/null || fail "the question does not ask to replace"
[ "$(cat asked_dialog_kept.txt 2> /dev/null)" = yes ] || fail "No closed the Save As dialog"
[ "$(grep -cv "^toplevel=Praxo\( \|$\)" save_failed_boxes.txt 2> /dev/null)" = 1 ] ||
  fail "a failed save showed another box besides error 1016: $(cat save_failed_boxes.txt 2> /dev/null)"
has next_folder.txt "folder=$PWD" "after a wrong folder the next dialog does not show the last good one"
has next_folder.txt "file=.." "after a wrong folder the next dialog lists nothing"
key_test_report "Save As through the program's own dialog, and the last good folder after a wrong one"
