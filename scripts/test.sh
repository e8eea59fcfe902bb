#!/usr/bin/env bash
# Sets up, builds and runs every test (unit and end-to-end), then lists each
# test or case that was skipped with the reason it gave.
#   PRAXO_JOBS=n builds and tests with n jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${PRAXO_BUILD_DIR:-build}
status=0
ctest --test-dir "$build" --output-on-failure -j "${PRAXO_JOBS:-$(nproc)}" || status=$?
# GoogleTest prints "FILE:LINE: Skipped" and the reason on the next line; the
# scripts and the end-to-end runner print "SKIPPED: what (why)" or "...: skipped".
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
     reason { print "skipped: " name ": " $0; reason = 0; next }
     /: Skipped$/ { reason = 1 }
     /^SKIPPED: |: skipped$/ { print "skipped: " name ": " $0 }' \
  "$build/Testing/Temporary/LastTest.log" 2> /dev/null || true
exit "$status"
