#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs the tests there.
#   scripts/sanitize.sh           everything, every test
#   scripts/sanitize.sh --short   the engine's unit tests (each test program
#                                 run whole, the programs side by side) and
#                                 the end-to-end cases; builds only what they
#                                 need
#   PRAXO_JOBS=n                  builds and tests with n jobs (default: all
#                                 cores)
# The build is optimized lightly (-O1, as the sanitizers advise: the tests run
# several times faster than at -O0) and goes through ccache when it is there,
# as the plain build does, so a rebuild after a small change is quick.
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
for arg in "$@"; do
  case $arg in
    --short) short=1 ;;
    *) echo "sanitize: unknown option $arg" >&2; exit 2 ;;
  esac
done
jobs=${PRAXO_JOBS:-$(nproc)}
export PRAXO_JOBS=$jobs
export PRAXO_BUILD_DIR=build-asan
launcher=""
if command -v ccache > /dev/null; then
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# Debug keeps the assertions and the symbols; -O1 comes before its -g.
export PRAXO_CMAKE_ARGS="-DPRAXO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 $launcher"
export ASAN_OPTIONS="detect_leaks=1 verify_asan_link_order=0"
# unixODBC's installer library stays loaded for the whole run (see
# scripts/lsan.supp); the sanitizer runtime need not come first for that.
export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$(ls /lib/x86_64-linux-gnu/libodbcinst.so.2 /usr/lib/*/libodbcinst.so.2 2> /dev/null | head -n 1)"
# GTK's accessibility bridge, started by the desktop program under the
# virtual X server, finds no accessibility bus there and leaks what D-Bus and
# GLib allocated for the attempt (about 1 KB, reported at exit, so a clean
# QUIT would end with the sanitizer's status): the tests run without it.
export NO_AT_BRIDGE=1
# Third-party libraries' own leaks (each explained there).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
if [ "$short" -eq 0 ]; then
  exec scripts/test.sh
fi

# The engine's unit test programs (the desktop program's, the spreadsheet
# link's and the solver library's own are left to the full run).
# The longest first (the model files' program takes the longest under the
# sanitizers).
units=(unit_modelfiles unit_kernel unit_compiler unit_executor unit_reports unit_commands unit_datalinks
       unit_session unit_generator unit_solver)
# The wall time of each part, with the machine's load (the run is often on a
# shared machine).
took() { echo "sanitize: $1 took $((SECONDS - started)) s (load average $(cut -d ' ' -f 1-3 /proc/loadavg))"; }
started=$SECONDS
PRAXO_BUILD_TARGETS="praxo praxr1 ${units[*]}" scripts/setup.sh
took build
build=$PRAXO_BUILD_DIR
status=0
started=$SECONDS
# Each program runs all its tests in one process; the programs run side by
# side, each with its output in build-asan/sanitize-NAME.log, and beside the
# end-to-end cases, so that the longest of either sets the time.
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -I{} sh -c "cd '$build' && ./bin/{} --gtest_brief=1 > sanitize-{}.log 2>&1 \
    && echo 'passed: {}' || { echo 'FAILED: {} (see $build/sanitize-{}.log)'; exit 1; }" &
units_run=$!
ctest --test-dir "$build" --output-on-failure -j "$jobs" -R '^e2e' || status=$?
wait "$units_run" || status=1
took tests
exit "$status"
