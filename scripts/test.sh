#!/usr/bin/env bash
# Sets up, builds and runs every test (unit and end-to-end), then lists each
# test or case that was skipped with the reason it gave.
#   PRAXO_JOBS=n builds and tests with n jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${PRAXO_BUILD_DIR:-build}
status=0
jobs=${PRAXO_JOBS:-$(nproc)}
# ctest runs every unit test in a process of its own; each unit test program
# also runs once whole, so that no test passes only because it runs alone
# (threads, heap state or signal settings an earlier test left behind). The
# programs run side by side, each with its output in $build/whole-NAME.log.
(cd "$build/bin" && ls unit_* 2> /dev/null) |
  xargs -r -P "$jobs" -I{} sh -c "cd '$build' && ./bin/{} --gtest_brief=1 > whole-{}.log 2>&1 \
    && echo 'whole run passed: {}' || { echo 'whole run FAILED: {} (see $build/whole-{}.log)'; exit 1; }" ||
  status=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=$?
# GoogleTest prints "FILE:LINE: Skipped" and the reason on the next line; the
# scripts and the end-to-end runner print "SKIPPED: what (why)" or "...: skipped".
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
     reason { print "skipped: " name ": " $0; reason = 0; next }
     /: Skipped$/ { reason = 1 }
     /^SKIPPED: |: skipped$/ { print "skipped: " name ": " $0 }' \
  "$build/Testing/Temporary/LastTest.log" 2> /dev/null || true
exit "$status"
