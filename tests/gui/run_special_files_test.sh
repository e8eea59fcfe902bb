#!/usr/bin/env bash
# Names that are no regular file, given to the desktop program as a user
# gives them (xdotool) under a virtual X server, read through the window
# report: none of them may hold the program, each is refused with error 1006
# saying what it is.
#  1. praxo-gui fifo.prx (a pipe nobody writes): the error, then the window;
#  2. File Open (Ctrl+O) of /dev/zero (a device): the error, the dialog stays;
#  3. Take Commands (F11) with a folder's name goes into the folder; with
#     the pipe's name: the error;
#  4. Read Model from Range (Ctrl+Alt+R) of a pipe named like a workbook;
#  5. File Open of /proc/self/pagemap (size 0, endless): refused at the
#     read limit;
#  6. Log Output (F9) into the pipe: error 1005 at once.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_special_files_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
mkfifo fifo.prx fifo.xlsx || exit 1
mkdir sub
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
here=$PWD
error="toplevel=PRAXO Error Message"
# refused DIALOG NAME WHAT: NAME typed into DIALOG is refused as WHAT; the
# dialog stays until Cancel.
refused() {
  await "toplevel=$1"
  type_text "$2"
  click_button Open
  await "$error"
  await "edit=Could not open file: $2 ($3, not a file)"
  click_button OK
  await_not "$error"
  grep -qxF "toplevel=$1" win.txt || fail "$1 did not stay after $2 was refused"
  click_button Cancel
  await_not "toplevel=$1"
  await "engine=waiting"
}
key_start "$prog" fifo.prx
await "$error"
await "edit=Could not open file: fifo.prx (a pipe (FIFO), not a file)"
click_button OK
await_not "$error"
await "child=Command Window"
await "engine=waiting"
await_not "$error"
xdotool key ctrl+o
refused "File Open..." /dev/zero "a device"
xdotool key F11
await "toplevel=Take Commands..."
type_text sub
click_button Open
await "folder=$here/sub"
click_button Cancel
await_not "toplevel=Take Commands..."
await "engine=waiting"
xdotool key F11
refused "Take Commands..." "$here/fifo.prx" "a pipe (FIFO)"
xdotool key ctrl+alt+r
refused "Excel workbook for import..." "$here/fifo.xlsx" "a pipe (FIFO)"
# A kernel file that says it is empty and never ends is read no further
# than the limit.
xdotool key ctrl+o
await "toplevel=File Open..."
type_text /proc/self/pagemap
click_button Open
await "$error"
await "edit=Could not open file: /proc/self/pagemap (a file of unknown size, longer than 16 MiB)"
click_button OK
await_not "$error"
await "engine=waiting"
# Log Output into the pipe nobody reads: error 1005 at once.
xdotool key F9
await "toplevel=Log Output..."
type_text "$here/fifo.prx"
click_button Save
for _ in $(seq 1 $steps); do
  grep -q "already exists\.$" win.txt && { click_button Yes; break; }
  grep -qxF "$error" win.txt && break
  sleep 0.2
done
await "$error"
await "edit=Unable to open the LOG file."
click_button OK
await_not "$error"
await "engine=waiting"
echo done > done.txt
key_finish
exit $status
INNER
key_test_session "$prog"
[ -f done.txt ] || { echo "FAIL: the session did not end"; status=1; }
key_test_report "a pipe, a device, a folder and an endless kernel file refused by the desktop program without waiting"
