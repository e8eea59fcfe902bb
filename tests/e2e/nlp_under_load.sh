#!/usr/bin/env bash
# A nonlinear model whose row is undefined wherever the model could be
# satisfied, solved with the default multistart by several praxo runs side by
# side while busy loops started here take every processor: each run gives
# message 69 naming the row, then solves a good model in the same session.
# The outer guard only catches a run that never ends; nothing here is timed.
#   nlp_under_load.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
hogs=()
cleanup() {
  for hog in "${hogs[@]}"; do kill "$hog" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
guard=$((600 * ${PRAXO_TEST_SLOWDOWN:-1}))
runs=4

for _ in $(seq 1 "$(nproc)"); do
  (exec yes > /dev/null) &
  hogs+=($!)
done
model='MODEL:\nMIN = X + Y;\n[R] X >= @LOG( Y - 3);\nY <= 2;\nEND\nTERSE\nGO\n'
good_model='MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\nGO\nQUIT\n'
printf "$model$good_model" > "$tmp/commands.pxs"
pids=()
for k in $(seq 1 $runs); do
  (cd "$tmp" && exec timeout -s KILL "$guard" "$praxo" < commands.pxs > "out$k" 2>&1) &
  pids+=($!)
done
fail=0
for k in $(seq 1 $runs); do
  wait "${pids[k - 1]}"
  rc=$?
  out=$tmp/out$k
  problem=""
  if [ $rc -eq 137 ]; then
    problem="did not end within $guard s"
  elif [ $rc -ne 0 ]; then
    problem="ended with status $rc"
  elif ! grep -q 'Error Code:   69' "$out" || ! grep -q 'row name: R$' "$out"; then
    problem="did not report message 69 for row R"
  elif ! grep -q 'Objective value: *12.00000' "$out"; then
    problem="did not solve the next model"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: run $k $problem"
    cat "$out"
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "nlp_under_load: passed"
exit $fail
