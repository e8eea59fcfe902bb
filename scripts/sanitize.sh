#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test there.
set -euo pipefail
cd "$(dirname "$0")/.."
export PRAXO_BUILD_DIR=build-asan
export PRAXO_CMAKE_ARGS="-DPRAXO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
export ASAN_OPTIONS=detect_leaks=1
# Third-party libraries' own leaks (each explained there).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
scripts/test.sh
