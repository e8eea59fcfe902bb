#!/usr/bin/env bash
# A model typed into the Command Window (Ctrl+1) under a virtual X server,
# one line of it 1,004 characters long (MAX= Y+Y+...+Y, 500 terms): the
# engine gets the line whole, as from every other input, and GO finds the
# objective 500 (a line cut to the first 800 characters gives 397). The
# window shows the typed line whole. Pictures of the screen are left in the
# output folder. Exit 77 (skipped) without xvfb-run or xdotool.
#   run_command_line_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
cw() { text_of "Command Window"; }
# Types a line and Enter, then waits until the engine took it: the line
# stands in the window, followed by the engine's next prompt.
type_line() {
  xdotool type "$1"
  xdotool key Return
  for _ in $(seq 1 $steps); do
    if cw | tail -1 | grep -qE '^[:?] *$' && cw | grep -qF -- "$1"; then return 0; fi
    sleep 0.2
  done
  shot not_taken.png
  fail "the line was not taken: ${1:0:40}"
}
key_start "$prog"
await "child=Command Window"
# The splash takes the keys until a key closes it.
await "splash=shown"
for _ in $(seq 1 $steps); do
  grep -qxF splash=shown win.txt || break
  xdotool key shift
  sleep 0.2
done
await_not "splash=shown"
await "engine=waiting"
xdotool key ctrl+1
await "active=Command Window"
# The caret into the window's text, at its end.
IFS=, read -r x y w h <<< "$(sed -n 's/^editor=//p' win.txt)"
xdotool mousemove $((x + 50)) $((y + 50)) click 1
xdotool key ctrl+End
long="MAX= Y"
for _ in $(seq 2 500); do long+="+Y"; done
[ ${#long} -eq 1004 ] || fail "the long line has ${#long} characters"
type_line "MODEL:"
type_line "$long"
type_line "; Y <= 1;"
type_line "END"
type_line "GO"
await_match "^\| +Objective value: "
shot solved.png
cw > command_window.txt
key_finish
grep -qxF "? $long" command_window.txt || fail "the window does not show the typed line whole"
grep -qE "^ Objective value: +500\.0000$" command_window.txt ||
  fail "not the objective of the whole line: $(grep 'Objective value' command_window.txt)"
grep -q "Error Code" command_window.txt && fail "an error: $(grep -A2 'Error Code' command_window.txt)"
exit $status
INNER
key_test_session "$prog"
key_test_report "a 1,004-character line typed into the Command Window reaches the engine whole"
