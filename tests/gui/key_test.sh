# The outer side of the tests that drive praxo-gui with keys (sourced by
# their run_*_test.sh): the folder they work in and the virtual X server
# that runs their session.sh (which sources key_session.sh).
#   key_test_prepare OUT_DIR   exit 77 (skipped) without xvfb-run, xauth or
#                              xdotool; OUT_DIR made afresh and entered, with
#                              key_session.sh in it
#   key_test_session PRAXO_GUI runs ./session.sh; its exit status in $status
#   key_test_report OK_TEXT   exits with $status: OK_TEXT when it is 0, else
#                              the window report (and app.log) to read
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
key_test_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
key_test_prepare() {
  for tool in xvfb-run xauth xdotool; do
    command -v $tool > /dev/null || { echo "$tool not installed: skipped"; exit 77; }
  done
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
  cp "$key_test_dir/key_session.sh" . || exit 1
}
key_test_session() {
  chmod +x session.sh
  bounded $((200 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$1"
  status=$?
}
key_test_report() {
  if [ "$status" -ne 0 ]; then
    echo "--- win.txt"; grep -v "^status_\|^pane=" win.txt 2> /dev/null | head -80
    [ -s app.log ] && { echo "--- app.log"; cat app.log; }
  else
    echo "ok: $1"
  fi
  exit "$status"
}
