#!/usr/bin/env bash
# A model file holding a zero byte (NUL) on its line 3, opened under a
# virtual X server: a window could show its text only up to that byte, and a
# save would then write less than the file holds, so the program refuses it
# with the engine's message 49 (file and line), opens no window and leaves
# the file as it was. A file in the format a plain save is specified to write
# (the text followed by one NUL, its last line without a line end) opens
# whole. Exit 77 (skipped) without xvfb-run or xdotool.
#   run_nul_file_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'MODEL:\nMAX = X;\nX <= 3;\0 X <= 5;\nEND\n' > cut.prx
cp cut.prx cut.original
printf 'MODEL:\nMAX = 2*X + 3*Y;\nX + Y <= 4;\nEND\0' > saved.prx
printf 'MODEL:\nMAX = 2*X + 3*Y;\nX + Y <= 4;\nEND\n' > saved.text
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
here=$PWD
error="toplevel=PRAXO Error Message"
key_start "$prog" -O "$here/cut.prx"
await "$error"
await "edit=Error reading file:"
await "edit=    $here/cut.prx"
await "edit=A zero byte (NUL) on line number: 3"
click_button OK
await_not "$error"
await "child=Command Window"
await "engine=waiting"
grep -q "^child=.* - cut$" win.txt && fail "a window shows the file cut at its zero byte"
cmp -s cut.prx cut.original || fail "the file was changed"
# The saved format opens whole.
xdotool key ctrl+o
await "toplevel=File Open..."
type_text "$here/saved.prx"
click_button Open
await_not "toplevel=File Open..."
model="Praxo Model (Text Only) - saved"
show_window "$model"
text_of "$model" > shown.txt
diff shown.txt saved.text > /dev/null || fail "the window does not show the whole text: $(cat shown.txt)"
echo done > done.txt
key_finish
exit $status
INNER
key_test_session "$prog"
[ -f done.txt ] || { echo "FAIL: the session did not end"; status=1; }
key_test_report "a model file with a zero byte refused with the engine's message; the saved format opens whole"
