#!/usr/bin/env bash
# Application commands, dialogs and the editor under a virtual X server:
# praxo-gui runs its own checks once the engine waits (app_check.txt, one
# "name=value" per line), also when started with -T without a file and with
# a 300-character -O value. Exit 77 (skipped) without xvfb-run.
#   run_app_test.sh PRAXO_GUI OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 out=$2
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
long=$(printf 'a%.0s' $(seq 1 300))

cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1 result=$2; shift 2
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_APP_CHECK=$PWD/$result "$prog" "$@" > $result.log 2>&1 &
pid=$!
for _ in $(seq 1 $((250 * ${PRAXO_TEST_SLOWDOWN:-1}))); do
  [ -s "$result" ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
chmod +x session.sh
run() { bounded $((90 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$prog" "$@"; }
run app_check.txt
run take_check.txt -T
run open_check.txt -O "$long"

status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$2" "$1" 2> /dev/null || fail "expected \"$2\" in $1"; }
for item in "filter_before=m.prx" "filter_after=m.px4" "filter_no_extension=m" \
            "range_preselected=ModelText" "range_caption=Read Model from Excel Range..." "range_chosen=Typed" \
            "file_new_filfmt2=1" "goto_bottom_one_line=1" "toolbar_entries=27" \
            "help_book=yes" "help_opened=files.htm#open" \
            "dbuser_128_refused=yes" "dbuser_127_taken=yes" "dbuser_masked=yes" \
            "loadw_without_text=0,0" "mps_busy=1003,none" "mps_title=Praxo Model - X" "mps_path=none" \
            "mps_modified=yes" "mps_kind=1" "mps_text=yes" "recent_files=1,X.MPS" "loadw_with_text=1,/tmp/dir/run.prx" \
            "typed=yes" "ctrl_z_one_step=yes" "ctrl_y_back=yes" "six_edits_undone=5" \
            "delete_1000_length=501" "undo_enabled_after_1000=no" \
            "script_quit=0" "script_log=0,yes" "script_unwritable_log=3" "script_after_failure=0" \
            "script_three_of_two=7,busy 0" "script_busy=11,busy 1" "script_range=12,1" \
            "startup_dir=0,1,yes" "time_to_update=0,1" "qv=0" "pane0= Solving ...,1" "recvar=1" "rlsvar=0" \
            "generate_status=1" "update_solve_buttons=0,1"; do
  expect app_check.txt "$item"
done
# The password typed into Database User Info is never written out.
grep -q "qqqqqqqqqq" app_check.txt.log && fail "the password reached the program's output"
expect take_check.txt "take_given=yes"
grep -q "Error Message: 7:" take_check.txt.log || fail "-T without a file: no engine error 7"
expect open_check.txt "open_path_length=255"
expect open_check.txt "last_error=1006"
if [ $status -ne 0 ]; then
  for f in app_check.txt app_check.txt.log take_check.txt take_check.txt.log open_check.txt; do echo "--- $f"; cat $f 2> /dev/null; done
else
  echo "ok: application commands, dialogs and the editor"
fi
exit $status
