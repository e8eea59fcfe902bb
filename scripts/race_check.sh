#!/usr/bin/env bash
# Runs the row generator's tests under ThreadSanitizer (build-tsan/): the
# parallel symbolic pass with 1, 2 and 8 threads and the generation phases.
# The OpenMP runtime itself is not instrumented; ignore_noninstrumented_modules
# keeps its internal synchronisation out of the report, and scripts/tsan.supp
# the fork of a parallel region (see there).
#   scripts/race_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
cmake -S . -B "$build" -G Ninja -DPRAXO_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache > /dev/null
cmake --build "$build" -j4 --target unit_generator
TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=scripts/tsan.supp ${TSAN_OPTIONS:-}" \
  "$build"/bin/unit_generator --gtest_filter='AnalyzerTest.*'
