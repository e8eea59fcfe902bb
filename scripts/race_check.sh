#!/usr/bin/env bash
# Runs the parallel parts of the engine under ThreadSanitizer (build-tsan/)
# with 4 threads: the row generator's parallel symbolic pass and generation
# phases, the parallel scalarizer, the parallel symbolic runs of the executor,
# the concurrent LP race of the solver library with its callbacks, and the
# solver library's independent blocks solved on threads, and its deferred
# tapes built from two threads at once.
# It builds with clang and the LLVM OpenMP runtime, whose race-detection tool
# (libarcher) tells ThreadSanitizer about the runtime's forks, barriers and
# joins; with GCC's runtime those are invisible and every parallel region
# reports false races (a stack slot of a finished region reused by the main
# thread). clang: scripts/fuzz_setup.sh installs it.
#   scripts/race_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-tsan
command -v clang++ > /dev/null || { echo "race_check: clang++ missing (scripts/fuzz_setup.sh)" >&2; exit 2; }
archer=$(ls /usr/lib/llvm-*/lib/libarcher.so 2> /dev/null | tail -1)
[ -n "$archer" ] || { echo "race_check: libarcher.so missing (scripts/fuzz_setup.sh)" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPRAXO_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAXO_BUILD_GUI=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache > /dev/null
cmake --build "$build" -j "${PRAXO_BUILD_JOBS:-3}" --target unit_generator unit_executor unit_solver unit_korva
export OMP_NUM_THREADS=4
export OMP_TOOL_LIBRARIES=$archer
export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
run() {
  echo "race_check: $1 --gtest_filter=$2"
  "$build/bin/$1" --gtest_filter="$2" --gtest_brief=1
}
run unit_generator 'AnalyzerTest.*:ScalarDriver.*:ThreadCount.*'
run unit_executor 'ExecCore.Parallel*:DeclarationsTest.Parallel*'
run unit_solver 'SolverRace.*:SolverCallbacks.*:SolveCommand.TheLpRace*'
run unit_korva 'KorvaBlocksApart.*:NlpCode.TapesBuiltLater*:NlpCode.RowsReadOnSeveralThreads*'
echo "race_check: no data race found"
