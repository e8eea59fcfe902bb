#!/usr/bin/env bash
# The global solver keeps its time limit when the columns have no bounds:
# a nonconvex model over free columns that the search would work on far
# longer stops at a limit of 1 second with message 90, and its local solves
# stop with it. The elapsed time is checked only against a generous bound
# (the machine may be busy); a run that ignores the deadline of the local
# solves takes tens of seconds here.
#   global_time_limit.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/global.pxs" <<'PXS'
MODEL:
SETS:
S /1..12/: X;
ENDSETS
MIN = @SUM( S(I): (X(I)^2 - 3)^2 * @COS( X(I)) + X(I) * X(@WRAP( I + 1, 12)));
@FOR( S(I): @FREE( X(I)));
@SUM( S(I): X(I)^2) <= 100;
END
SET GLOBAL 1
SET TIMLIM 1
TERSE
GO
QUIT
PXS
limit=$((120 * ${PRAXO_TEST_SLOWDOWN:-1}))
start=$(date +%s)
(cd "$tmp" && timeout "$limit" "$praxo" global.pxs > out 2>&1)
elapsed=$(( $(date +%s) - start ))
if ! grep -q "The solver time limit was exceeded." "$tmp/out"; then
  echo "FAILED: no time-limit message"; cat "$tmp/out"; exit 1
fi
if [ "$elapsed" -gt $((60 * ${PRAXO_TEST_SLOWDOWN:-1})) ]; then
  echo "FAILED: a 1 second limit took $elapsed seconds"; cat "$tmp/out"; exit 1
fi
echo "1 passed, 0 failed"
