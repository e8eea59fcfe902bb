#!/usr/bin/env bash
# The options sheet under a virtual X server, from a copy of the program in
# a folder of its own (so that no configuration file beside the build is read
# or written). The program opens Options itself (PRAXO_GUI_OPTIONS_CHECK),
# changes its pages through their controls and writes what it saw:
#  1. a configuration file that can be written (PRAXO_19_CNF_FILE): pages,
#     invalid fields, Apply, Default, Save and the memory-limit question;
#  2. configuration files that cannot be written (folders named PRAXO.CNF):
#     Save shows error 131 and stays enabled.
# Exit 77 (skipped) without xvfb-run.
#   run_options_test.sh PRAXO_GUI LIB_DIR OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 libs=$2 out=$3
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out/app/bin" "$out/app/lib" "$out/work" "$out/fails" || exit 1
cp "$prog" "$out/app/bin/praxo-gui"
# lib/ as an installed tree has it (the libraries find each other there).
for l in libkorva.so libkorvasolvers.so libpraxf.so libpraxogui.so libodbclink.so libxlsxlink.so; do
  ln -s "$libs/$l" "$out/app/lib/$l"
done
status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$2" "$1" 2> /dev/null || fail "expected \"$2\" in $1"; }

# Runs the program in folder $1 until it has written $1/check.txt.
run_check() {
  local dir=$1; shift
  cat > "$dir/session.sh" <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1; shift
env "$@" PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_OPTIONS_CHECK=$PWD/check.txt "$prog" > app.log 2>&1 &
pid=$!
for _ in $(seq 1 $((300 * ${PRAXO_TEST_SLOWDOWN:-1}))); do
  [ -s check.txt ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
  chmod +x "$dir/session.sh"
  (cd "$dir" && bounded $((100 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$out/app/bin/praxo-gui" "$@")
}

run_check "$out/work" -u PRAXO_19_HOME PRAXO_19_CNF_FILE="$out/work/PRAXO.CNF"
c=$out/work/check.txt
[ -s "$c" ] || { fail "no report of the options check"; cat "$out/work/app.log"; }
expect "$c" "first_page=Interface"
expect "$c" "second_page=Linear Solver"
expect "$c" "apply_enabled=1"
expect "$c" "invalid_message=The selected field contains an invalid value."
expect "$c" "invalid_page=Model Generator"
expect "$c" "invalid_selected=-1"
expect "$c" "applied_seed=77"
expect "$c" "applied_precision=9"
expect "$c" "applied_iterations=500"
expect "$c" "linear_tolerance_unchanged=yes"
expect "$c" "status_bar_after_apply=0"
expect "$c" "status_bar_after_cancel=0"
expect "$c" "save_enabled_with_changes=1"
expect "$c" "parameters_not_default=0"
expect "$c" "save_enabled_at_defaults=0"
expect "$c" "save_enabled_changed=1"
expect "$c" "save_enabled_back=0"
# Line breaks of the messages are reported as \n.
expect "$c" 'memory_question=You will need to save your\noptions and restart Praxo to\nhave the new memory limit take\naffect.\n\nSave your options now?'
expect "$c" 'memory_restart=You must restart Praxo to have\nthe new memory limit take affect.'
expect "$c" "save_enabled_after_save=0"
expect "$c" 'restart_again=You must restart Praxo to have\nthe new memory limit take affect.'
grep -q "^MXMEMB=  *64$" "$out/work/PRAXO.CNF" 2> /dev/null || fail "the configuration file does not hold MXMEMB 64"
expect "$c" "file_format_item=ktx (KORVA)"
expect "$c" "apply_enabled_unchanged=0"
expect "$c" "width_none=The selected field contains an invalid value."
expect "$c" "threads_none=Max Available"
expect "$c" "cores_enabled=1110"
expect "$c" "refactor=Solver Decides"
expect "$c" "refactor_up=1"
expect "$c" "refactor_down=Solver Decides"
expect "$c" "heuristic_at_2=1"
expect "$c" "blocks_1=Specified"
expect "$c" "heuristic_at_1=0"
expect "$c" "messages_after_apply=0"
expect "$c" "applied_lcores=3"
expect "$c" "applied_threads=0"
expect "$c" "applied_spmaxs=-1"
expect "$c" "applied_blocks=1"

# Save where no configuration file can be written.
mkdir -p "$out/app/bin/PRAXO.CNF/x" "$out/fails/PRAXO.CNF/x"
run_check "$out/fails" -u PRAXO_19_CNF_FILE -u PRAXO_19_HOME PRAXO_GUI_OPTIONS_SCENARIO=save_fails
c=$out/fails/check.txt
[ -s "$c" ] || { fail "no report of the failing save"; cat "$out/fails/app.log"; }
expect "$c" "save_enabled_before=1"
expect "$c" "seed_applied=78"
# The error goes to the error box, which an unattended run writes out.
grep -qF "PRAXO Error Message: 131:   Unable to write parameters to configuration file." "$out/fails/app.log" ||
  fail "error 131 was not shown"
expect "$c" "save_enabled_after_failure=1"
if [ $status -ne 0 ]; then
  for f in "$out/work/check.txt" "$out/fails/check.txt"; do echo "--- $f"; cat "$f" 2> /dev/null; done
else
  echo "ok: options sheet pages, Apply, Default, Save and the memory-limit question"
fi
exit $status
