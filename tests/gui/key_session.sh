# Shared by the tests that drive praxo-gui through the X server as a user
# does, with keys (xdotool), under a virtual X server (source
# it inside the session that xvfb-run starts). The program describes what it
# shows in win.txt (PRAXO_GUI_WINDOWS_FILE); every wait is a bounded poll
# for a line of that file, never a fixed delay.
#   key_start PRAXO_GUI ARGS...   starts the program (pid in $app)
#   await LINE / await_not LINE   waits for a whole line of win.txt (or its end)
#   text_of TITLE                 the text of the window titled TITLE
#   shot NAME.png                 a picture of the screen
#   await_match REGEX             waits for a line of win.txt that matches
#   nodes                         the browser's shown items: "LEVEL CAPTION"
#   right_click_node CAPTION      the popup menu of the browser's item (once
#                                 it is open)
#   right_click_beside            the popup menu of the browser's free space
#   click_button LABEL            a click on a dialog's button
#   type_text TEXT                TEXT typed over the focused text field of
#                                 a dialog, again until the field shows it
status=0
# The first failure ends the session (what follows would wait in vain).
fail() { echo "FAIL: $1"; status=1; key_finish; exit 1; }
steps=$((300 * ${PRAXO_TEST_SLOWDOWN:-1}))

key_start() {
  local prog=$1; shift
  PRAXO_GUI_WINDOWS_FILE=$PWD/win.txt "$prog" "$@" > app.log 2>&1 &
  app=$!
}
# await_grep GREP_OPTION PATTERN WHAT: waits while the program runs.
await_grep() {
  for _ in $(seq 1 $steps); do
    grep -q "$1" -- "$2" win.txt 2> /dev/null && return 0
    kill -0 $app 2> /dev/null || break
    sleep 0.2
  done
  fail "never shown: $3"; return 1
}
await() { await_grep -xF "$1" "$1"; }
await_not() {
  for _ in $(seq 1 $steps); do
    grep -qxF -- "$1" win.txt 2> /dev/null || return 0
    sleep 0.2
  done
  fail "still shown: $1"; return 1
}
await_match() { await_grep -E "$1" "a line like $1"; }
nodes() { sed -nE 's/^node=([0-9]+),-?[0-9]+,-?[0-9]+,/\1 /p' win.txt; }
# The pointer stays on the main window (it decides where the keys go).
right_click_node() {
  local at
  at=$(grep -m1 -E "^node=[0-9]+,[0-9]+,[0-9]+,$1\$" win.txt | cut -d, -f2,3)
  [ -n "$at" ] || fail "no item $1 in the browser"
  xdotool mousemove "${at%,*}" "${at#*,}" click 3
  await "menu=popup"
}
right_click_beside() {
  local x y w h
  IFS=, read -r x y w h <<< "$(sed -n 's/^browser=//p' win.txt)"
  [ -n "$h" ] || fail "no browser shown"
  # Well below the items, so that the menu opens downwards.
  xdotool mousemove $((x + 20)) $((y + h / 2)) click 3
  await "menu=popup"
}
click_button() {
  local at
  at=$(grep -m1 -E "^button=[0-9]+,[0-9]+,$1\$" win.txt | cut -d= -f2 | cut -d, -f1,2)
  [ -n "$at" ] || fail "no button $1"
  xdotool mousemove "${at%,*}" "${at#*,}" click 1
}
# Keys typed before the field has the focus are lost: typed again (over
# whatever arrived) until the window report shows the field holding TEXT.
type_text() {
  for _ in 1 2 3 4 5; do
    xdotool key ctrl+a
    xdotool type -- "$1"
    for _ in $(seq 1 25); do grep -qxF -- "edit=$1" win.txt && return 0; sleep 0.2; done
  done
  fail "never typed: $1"; return 1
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
