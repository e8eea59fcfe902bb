#!/usr/bin/env bash
# praxo without the R bridge in its directory: every R statement reports
# message 379 and the next one tries to start the link again. With the bridge
# put beside praxo but no Rscript on PATH, each R statement reports message
# 381 and leaves no process behind; with Rscript as well the script runs.
#   r_bridge_missing.sh PRAXO BRIDGE_LIBRARY
set -u
praxo=$(realpath "$1"); bridge=$(realpath "$2")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
cp "$praxo" "$tmp/bin/praxo"
ln -s "$(dirname "$praxo")/../lib" "$tmp/lib"
cat > "$tmp/r.pxs" <<'PXS'
MODEL:
CALC:
 @RCMD('x <- 41');
ENDCALC
END
GO
MODEL:
CALC:
 @RCMD('x <- x + 1');
 X = @R('x');
 @WRITE('x is ', X, @NEWLINE(1));
ENDCALC
END
GO
QUIT
PXS
cd "$tmp"
fail=0
count=$(bin/praxo r.pxs < /dev/null 2>&1 | grep -c "Error Code:  379")
if [ "$count" -ne 2 ]; then echo "without the bridge: $count messages 379, expected 2"; fail=1; fi
cp "$bridge" bin/
count=$(PATH=/nonexistent bin/praxo r.pxs < /dev/null 2>&1 | grep -c "Error Code:  381")
if [ "$count" -ne 2 ]; then echo "without Rscript: $count messages 381, expected 2"; fail=1; fi
if command -v Rscript > /dev/null 2>&1; then
  out=$(bin/praxo r.pxs < /dev/null 2>&1)
  if ! grep -q "x is 42" <<< "$out" || grep -q "Error Code" <<< "$out"; then
    echo "with the bridge:"; echo "$out"; fail=1
  fi
else
  echo "Rscript is not installed: the run with the bridge is skipped"
fi
[ "$fail" -eq 0 ] && echo "r_bridge_missing: 1 passed, 0 failed"
exit "$fail"
