#!/usr/bin/env bash
# The report written to standard output on a full device (/dev/full): the
# script runs to its end as after a failed DIV (the model file its last
# command writes is there), and the failure is seen by the caller: a message
# on standard error and exit status 3. Written to a file, the same run ends
# with 0 and nothing on standard error.
#   report_output.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -w /dev/full ] || { echo "SKIPPED: report_output (no /dev/full)"; exit 77; }
printf 'MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\nGO\nSMPS last.mps\nQUIT\n' > "$tmp/d.pxs"
fail=0
(cd "$tmp" && timeout 120 "$praxo" d.pxs > /dev/full 2> err)
rc=$?
[ $rc -eq 3 ] || { echo "FAIL: exit status $rc on a full device, not 3"; fail=1; }
grep -qx 'praxo: error writing the report to standard output: .*' "$tmp/err" ||
  { echo "FAIL: no message on standard error: $(cat "$tmp/err")"; fail=1; }
grep -q '^ENDATA' "$tmp/last.mps" || { echo "FAIL: the script did not run to its end"; fail=1; }
rm -f "$tmp/last.mps"
(cd "$tmp" && timeout 120 "$praxo" d.pxs > out 2> err)
rc=$?
[ $rc -eq 0 ] && [ ! -s "$tmp/err" ] && grep -q 'Objective value: *12.00000' "$tmp/out" ||
  { echo "FAIL: the run to a file ended with $rc: $(cat "$tmp/err")"; fail=1; }
[ $fail -eq 0 ] || exit 1
echo "report_output: passed"
