#!/usr/bin/env bash
# Ctrl-C (SIGINT) during a long MIP solve: the solve stops with message 73,
# praxo keeps running and the next commands of the session work.
#   interrupt_solve.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
trap 'exec 3>&- 2> /dev/null; rm -rf "$tmp"' EXIT
mkfifo "$tmp/in"
# A market split problem: binary columns whose weighted sums must meet the
# targets exactly; its branch and bound takes far longer than the test waits.
cat > "$tmp/mip.pxs" <<'PXS'
MODEL:
SETS:
C /1..36/: X;
R /1..5/: T;
M( R, C): A;
ENDSETS
CALC:
@FOR( M( I, J): A( I, J) = @FLOOR( 100 * @RAND( I * 0.013 + J * 0.0271)));
@FOR( R( I): T( I) = @FLOOR( @SUM( C( J): A( I, J)) / 2));
ENDCALC
MIN = @SUM( C( J): X( J));
@FOR( R( I): @SUM( C( J): A( I, J) * X( J)) = T( I));
@FOR( C( J): @BIN( X( J)));
END
TERSE
GO
PXS
(cd "$tmp" && exec stdbuf -oL "$praxo" < "$tmp/in" > "$tmp/out" 2>&1) &
pid=$!
exec 3> "$tmp/in"
cat "$tmp/mip.pxs" >&3
# Waits until the solver runs (its output is line-buffered for that), then
# interrupts it.
waits=$((300 * ${PRAXO_TEST_SLOWDOWN:-1}))
for _ in $(seq 1 "$waits"); do
  grep -q 'Solving' "$tmp/out" 2> /dev/null && break
  sleep 0.2
done
sleep 1
kill -INT $pid
printf 'MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\nGO\nQUIT\n' >&3
exec 3>&-
for _ in $(seq 1 "$waits"); do
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
if kill -0 $pid 2> /dev/null; then kill -9 $pid; echo "FAIL: praxo did not end"; cat "$tmp/out"; exit 1; fi
wait $pid
rc=$?
fail=0
[ $rc -eq 0 ] || { echo "FAIL: praxo ended with $rc"; fail=1; }
grep -q 'Error Code:   73' "$tmp/out" || { echo "FAIL: no message 73"; fail=1; }
grep -q 'Objective value: *12.00000' "$tmp/out" || { echo "FAIL: the next model was not solved"; fail=1; }
if [ $fail -ne 0 ]; then cat "$tmp/out"; exit 1; fi
echo "interrupt_solve: passed"
