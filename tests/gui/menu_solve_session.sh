# Shared by the tests that solve from the Solver menu under a virtual X
# server (source it). menu_solve_run copies the model into the output folder,
# starts praxo-gui on it, takes the screenshots and waits for the program's
# test reports (status.txt, report.txt, solve_check.txt); the caller then
# checks them with expect and fail and ends with menu_solve_finish.
#   menu_solve_run PRAXO_GUI DATA_DIR OUT_DIR MODEL.prx WAIT_SECONDS SHOOT_STATUS(yes|no)
# Extra settings for the program go in the environment (exported).

. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$2" "$1" 2> /dev/null || fail "expected \"$2\" in $1"; }

menu_solve_run() {
  local prog=$1 data=$2 out=$3 model=$4 wait=$5 shoot_status=$6
  if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
    echo "xvfb-run or xauth not installed: skipped"; exit 77
  fi
  rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
  cp "$data/$model" .
  # Errors go into the report instead of a dialog box; MENU_SOLVE_SETUP may
  # add start-up commands of the caller's.
  printf 'SET ERRDLG 0\n%s' "${MENU_SOLVE_SETUP:-}" > AUTOPX.DAT
  shooter=import; command -v import > /dev/null || shooter=""
  cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1 model=$2 steps=$3 shooter=$4 shoot_status=$5
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_SOLVE_DIR=$PWD "$prog" -O "$PWD/$model" > app.log 2>&1 &
pid=$!
# Waits for a file while the program runs.
await() {
  for _ in $(seq 1 "$steps"); do
    [ -s "$1" ] && return 0
    kill -0 $pid 2> /dev/null || return 1
    sleep 0.2
  done
  return 1
}
shot() { [ -n "$shooter" ] && sleep 0.5 && import -window root "$1"; }
if [ "$shoot_status" = yes ]; then
  await status.txt && shot status_window.png
else
  await status.txt
fi
touch status.done
await report.txt && shot report_window.png; touch report.done
# MENU_SOLVE_CHART_SHOT: the chart window the program brings to the front.
if [ -n "${MENU_SOLVE_CHART_SHOT:-}" ]; then
  await chart.txt && shot chart_screen.png; touch chart.done
fi
await solve_check.txt
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
  chmod +x session.sh
  bounded $((100 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$prog" "$model" $((wait * 5 * ${PRAXO_TEST_SLOWDOWN:-1})) \
    "$shooter" "$shoot_status"
}

# Shows the program's reports when a check failed; prints ok_text otherwise.
menu_solve_finish() {
  if [ $status -ne 0 ]; then
    for f in status.txt report.txt solve_check.txt app.log; do echo "--- $f"; cat $f 2> /dev/null; done
  else
    echo "ok: $1"
  fi
  exit $status
}
