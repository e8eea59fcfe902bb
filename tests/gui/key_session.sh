# Shared by the tests that drive praxo-gui through the X server as a user
# does, with keys (xdotool), under a virtual X server (source
# it inside the session that xvfb-run starts). The program describes what it
# shows in win.txt (PRAXO_GUI_WINDOWS_FILE); every wait is a bounded poll
# for a line of that file, never a fixed delay.
#   key_start PRAXO_GUI ARGS...   starts the program (pid in $app)
#   await LINE / await_not LINE   waits for a whole line of win.txt (or its end)
#   text_of TITLE                 the text of the window titled TITLE
#   shot NAME.png                 a picture of the screen
status=0
# The first failure ends the session (what follows would wait in vain).
fail() { echo "FAIL: $1"; status=1; key_finish; exit 1; }
steps=$((300 * ${PRAXO_TEST_SLOWDOWN:-1}))

key_start() {
  local prog=$1; shift
  PRAXO_GUI_WINDOWS_FILE=$PWD/win.txt "$prog" "$@" > app.log 2>&1 &
  app=$!
}
await() {
  for _ in $(seq 1 $steps); do
    grep -qxF -- "$1" win.txt 2> /dev/null && return 0
    kill -0 $app 2> /dev/null || break
    sleep 0.2
  done
  fail "never shown: $1"; return 1
}
await_not() {
  for _ in $(seq 1 $steps); do
    grep -qxF -- "$1" win.txt 2> /dev/null || return 0
    sleep 0.2
  done
  fail "still shown: $1"; return 1
}
# The text of a window: the "| " lines after "text=TITLE" (or "html=TITLE").
text_of() {
  awk -v head="$1" '/^(text|html)=/ { on = ($0 == "text=" head || $0 == "html=" head); next }
                    on && /^\| / { print substr($0, 3) } on && !/^\| / { on = 0 }' win.txt
}
shot() {
  echo "$PWD/$1" > win.txt.shot
  for _ in $(seq 1 $steps); do [ -e win.txt.shot ] || return 0; sleep 0.2; done
}
# Window | Previous (Ctrl+B) until the window titled TITLE is shown. Only
# keys are sent: without a window manager the X server gives the keyboard
# to the window under the pointer, which stays on the main window.
show_window() {
  for _ in 1 2 3 4 5 6 7 8; do
    await "engine=waiting" || return 1
    grep -qxF "active=$1" win.txt && return 0
    xdotool key ctrl+b
    for _ in $(seq 1 25); do grep -qxF "active=$1" win.txt && return 0; sleep 0.2; done
  done
  fail "never shown: active=$1"; return 1
}
key_finish() {
  kill $app 2> /dev/null
  wait $app 2> /dev/null
}
