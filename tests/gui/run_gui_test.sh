#!/usr/bin/env bash
# Starts praxo-gui under a virtual X server with a model file, types a
# command into the Command Window, waits for its output and saves a
# screenshot (gui_test/screenshot.png). Exit 77 (skipped) without xvfb-run.
#   run_gui_test.sh PRAXO_GUI DATA_DIR OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 data=$2 out=$3
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
cp "$data/transport.prx" .
shooter=import; command -v import > /dev/null || shooter=""

cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_TYPE="COM" PRAXO_GUI_READY_FILE=$PWD/command_window.txt \
  PRAXO_GUI_EDIT_CHECK=$PWD/edit_check.txt \
  "$1" -O "$PWD/transport.prx" > app.log 2>&1 &
pid=$!
for _ in $(seq 1 $((200 * ${PRAXO_TEST_SLOWDOWN:-1}))); do
  [ -s command_window.txt ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
sleep 1
[ -n "$2" ] && import -window root screenshot.png
for _ in $(seq 1 $((100 * ${PRAXO_TEST_SLOWDOWN:-1}))); do
  [ -s edit_check.txt ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
[ -n "$2" ] && import -window root screenshot_model.png
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
chmod +x session.sh
bounded $((90 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$prog" "$shooter"
status=0
if [ ! -s command_window.txt ]; then
  echo "FAIL: the typed command produced no Command Window output"; cat app.log; status=1
elif ! grep -q "COM" command_window.txt || ! grep -qi "TAKE" command_window.txt; then
  echo "FAIL: unexpected Command Window text:"; cat command_window.txt; status=1
fi
# Three typed characters undo in one step; Ctrl+P selects the nearest
# parenthesis and then its partner.
if ! grep -qx "typed=yes" edit_check.txt 2> /dev/null || ! grep -qx "undone=yes" edit_check.txt; then
  echo "FAIL: typing and undo in the model window:"; cat edit_check.txt 2> /dev/null; status=1
else
  exp=$(sed -n 's/^expected=//p' edit_check.txt)
  got="$(sed -n 's/^first=//p' edit_check.txt),$(sed -n 's/^partner=//p' edit_check.txt)"
  [ "$exp" = "$got" ] || { echo "FAIL: Ctrl+P selected $got, expected $exp"; status=1; }
fi
grep -qx "no_match_error=1001" edit_check.txt || { echo "FAIL: Ctrl+P without parentheses"; status=1; }
for item in saved_prx=yes px4_roundtrip=yes line_ends=yes "data_title=Praxo Data - ends" listing=yes \
            "new_title=Praxo Model - Praxo6"; do
  grep -qx "$item" edit_check.txt || { echo "FAIL: expected \"$item\" in the window checks"; status=1; }
done
grep -qx "trimmed=10" edit_check.txt || { echo "FAIL: Command Window trimming"; cat edit_check.txt; status=1; }
grep -qx "unfinished=: TERS" edit_check.txt || { echo "FAIL: a line being typed is cut by output"; cat edit_check.txt; status=1; }
if [ -n "$shooter" ] && [ ! -s screenshot.png ]; then echo "FAIL: no screenshot"; status=1; fi
[ $status -eq 0 ] && echo "ok: Command Window output and $out/screenshot.png"
exit $status
