#!/usr/bin/env bash
# How praxo replaces the files it writes, in a temporary folder:
#   links      SMPS and SAVE through symbolic links (one relative, one
#              absolute) to files in another folder: the files the links lead
#              to get the new text, the links stay links
#   signals    TERM and HUP (sent by the test) while a diverted file is open
#              and while large models are written: no temporary file is left
#              beside the targets, the earlier contents stay whole
#   size_limit SMPS, SLPF and SMPI of a 3000-variable model under a file-size
#              limit (ulimit -f in this test's own shell): message 195 each,
#              the earlier files intact, nothing left, the session solves on
#   file_writes.sh PRAXO CASE
set -u
praxo=$(realpath "$1")
case_name=$2
tmp=$(mktemp -d)
pid=""
cleanup() {
  exec 3>&- 2> /dev/null
  [ -n "$pid" ] && kill -9 "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
waits=$((300 * ${PRAXO_TEST_SLOWDOWN:-1}))
good_model='MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\n'
large_model='MODEL:\nSETS:\nV /1..3000/: X;\nENDSETS\nMAX = @SUM( V( I): I * X( I));\n@SUM( V( I): X( I)) <= 10;\nEND\n'
fail=0
out=""
check() { "$@" || { echo "FAIL: $*"; fail=1; }; }
solved() { grep -q 'Objective value: *12.00000' <<< "$out"; }
# The names in a folder, hidden ones too.
names() { (cd "$1" && ls -A | tr '\n' ' '); }

case $case_name in
  links)
    mkdir "$tmp/real" "$tmp/work"
    echo 'earlier' > "$tmp/real/m.mps"
    echo 'earlier' > "$tmp/real/m.prx"
    ln -s ../real/m.mps "$tmp/work/link.mps"
    ln -s "$tmp/real/m.prx" "$tmp/work/link.prx"
    printf "${good_model}SMPS link.mps\nSAVE link.prx\nTERSE\nGO\nQUIT\n" > "$tmp/work/s.pxs"
    out=$(cd "$tmp/work" && timeout 120 "$praxo" s.pxs 2>&1)
    check solved
    check test -L "$tmp/work/link.mps"
    check test -L "$tmp/work/link.prx"
    check grep -q '^ROWS' "$tmp/real/m.mps"
    check grep -q 'MAX = 2 \* X + 3 \* Y;' "$tmp/real/m.prx"
    check test "$(names "$tmp/real")" = "m.mps m.prx "
    check test "$(names "$tmp/work")" = "link.mps link.prx s.pxs "
    ;;
  signals)
    for signal in TERM HUP; do
      rm -rf "$tmp/run" && mkdir "$tmp/run"
      echo 'earlier report' > "$tmp/run/report.txt"
      echo 'earlier model' > "$tmp/run/big.mps"
      mkfifo "$tmp/run/in"
      (cd "$tmp/run" && exec "$praxo" < in > out 2>&1) &
      pid=$!
      exec 3> "$tmp/run/in"
      # A diverted file stays open between commands: the signal comes while
      # praxo waits for its next command (the file SMPS writes tells that
      # the second diversion is open).
      printf "${good_model}DIV report.txt\nLOOK ALL\nRVRT\nDIV report.txt\nLOOK ALL\nSMPS marker.mps\n" >&3
      for _ in $(seq 1 "$waits"); do [ -e "$tmp/run/marker.mps" ] && break; sleep 0.2; done
      kill -$signal $pid
      for _ in $(seq 1 "$waits"); do kill -0 $pid 2> /dev/null || break; sleep 0.2; done
      wait $pid 2> /dev/null
      rc=$?
      pid=""
      exec 3>&-
      check test $rc -eq $((128 + $(kill -l $signal)))
      check test "$(names "$tmp/run")" = "big.mps in marker.mps out report.txt "
      # The first diversion was closed before the signal: its report stands.
      check grep -q 'MAX = 2 \* X + 3 \* Y;' "$tmp/run/report.txt"
      # Large models written one after another; the signal comes while they
      # are written (wherever it comes, nothing may be left).
      script="$large_model"
      for _ in $(seq 1 20); do script+='SMPS big.mps\nSLPF big.lpf\n'; done
      rm -f "$tmp/run/out"
      # praxo itself must be the process signalled: a pipeline into it would
      # leave it running after the subshell took the signal.
      printf "$script" > "$tmp/large.pxs"
      (cd "$tmp/run" && exec "$praxo" < "$tmp/large.pxs" > out 2>&1) &
      pid=$!
      for _ in $(seq 1 "$waits"); do grep -q '^ROWS' "$tmp/run/big.mps" 2> /dev/null && break; sleep 0.05; done
      kill -$signal $pid
      wait $pid 2> /dev/null
      pid=""
      check test "$(names "$tmp/run" | sed 's/big.lpf //')" = "big.mps in marker.mps out report.txt "
      check grep -q '^ROWS' "$tmp/run/big.mps"
    done
    ;;
  size_limit)
    mkdir "$tmp/run"
    for f in big.mps big.lpf big.mpi; do echo 'earlier' > "$tmp/run/$f"; done
    printf "${large_model}SMPS big.mps\nSLPF big.lpf\nSMPI big.mpi\n${good_model}TERSE\nGO\nQUIT\n" > "$tmp/run/s.pxs"
    # 8 blocks of 1 KiB: the 3000-variable model's files are larger.
    out=$(cd "$tmp/run" && ulimit -f 8 && timeout 120 "$praxo" s.pxs 2>&1)
    rc=$?
    check test $rc -eq 0
    check test "$(grep -c 'Error Code:  195' <<< "$out")" -eq 3
    check solved
    check test "$(cat "$tmp/run"/big.*)" = "$(printf 'earlier\nearlier\nearlier')"
    check test "$(names "$tmp/run")" = "big.lpf big.mpi big.mps s.pxs "
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
if [ $fail -ne 0 ]; then
  echo "$out"
  exit 1
fi
echo "file_writes $case_name: passed"
