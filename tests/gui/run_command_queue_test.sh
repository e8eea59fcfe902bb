#!/usr/bin/env bash
# Every line entered into the Command Window reaches the engine, in order,
# under a virtual X server:
#  1. a model typed without waiting for the engine: MODEL:, a line of 1,004
#     characters (MAX= Y+Y+...+Y, taken in two pieces), then at once
#     "; Y <= 1;", END and GO: the objective is 500 (a lost "; Y <= 1;" gives
#     an unbounded model);
#  2. a whole model of five lines pasted at once (copied from a model window
#     with Ctrl+A, Ctrl+C; Ctrl+V in the Command Window), then GO typed: the
#     objective is 3 (MAX = X + Y; X <= 2; Y <= 1;);
#  3. SET GLOBAL 1, SET TIMLIM 4, TERSE and GO typed one after another while
#     each prints: all four reach the engine (the objective 3 again).
# The engine keeps every line entered while it is busy; no step waits for
# time to pass. Exit 77 (skipped) without xvfb-run or xdotool.
#   run_command_queue_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
printf 'MODEL:\nMAX = X + Y;\nX <= 2;\nY <= 1;\nEND\n' > pasted.prx
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
cw() { text_of "Command Window"; }
# The caret to the end of the Command Window's text.
into_command_window() {
  xdotool key ctrl+1
  await "active=Command Window"
  IFS=, read -r x y w h <<< "$(sed -n 's/^editor=//p' win.txt)"
  xdotool mousemove $((x + 50)) $((y + 50)) click 1
  xdotool key ctrl+End
}
# Waits for the n-th objective value in the Command Window.
objective() {
  for _ in $(seq 1 $steps); do
    [ "$(cw | grep -c '^ Objective value: ')" -ge "$1" ] && return 0
    cw | grep -q "Unbounded\|Error Code" && break
    sleep 0.2
  done
  cw > command_window.txt
  fail "no objective number $1: $(grep -A2 'Unbounded\|Error Code' command_window.txt | head -6)"
}
key_start "$prog" -O "$PWD/pasted.prx"
await "child=Command Window"
await "engine=waiting"
into_command_window
long="MAX= Y"
for _ in $(seq 2 500); do long+="+Y"; done
[ ${#long} -eq 1004 ] || fail "the long line has ${#long} characters"
xdotool type "MODEL:"
xdotool key Return
xdotool type "$long"
xdotool key Return
xdotool type "; Y <= 1;"
xdotool key Return
xdotool type "END"
xdotool key Return
xdotool type "GO"
xdotool key Return
objective 1
# A whole model pasted at once.
show_window "Praxo Model (Text Only) - pasted"
xdotool key ctrl+a ctrl+c
into_command_window
xdotool key ctrl+v
# The engine took the five lines: its command prompt follows them.
for _ in $(seq 1 $steps); do
  [ "$(cw | tail -2 | head -1)" = "END" ] && cw | tail -1 | grep -qE '^: *$' && break
  sleep 0.2
done
[ "$(cw | tail -2 | head -1)" = "END" ] || fail "the pasted lines were not all taken: $(cw | tail -6)"
xdotool type "GO"
xdotool key Return
objective 2
# Commands whose output (a SET table, the report) comes while the next ones
# are typed: every key stays in the input line.
for command in "SET GLOBAL 1" "SET TIMLIM 4" "TERSE" "GO"; do
  xdotool type "$command"
  xdotool key Return
done
objective 3
cw > command_window.txt
key_finish
values=$(grep '^ Objective value: ' command_window.txt | awk '{print $3}' | tr '\n' ' ')
[ "$values" = "500.0000 3.000000 3.000000 " ] || fail "objectives $values, not 500, 3 and 3"
grep -q '^ *TIMLIM  *0  *4$' command_window.txt || fail "TIMLIM was not set: $(grep -A3 'Parameter' command_window.txt)"
grep -q "Error Code" command_window.txt && fail "an error: $(grep -A2 'Error Code' command_window.txt)"
exit $status
INNER
key_test_session "$prog"
key_test_report "lines typed at once after a long line, and lines pasted together, all reach the engine in order"
