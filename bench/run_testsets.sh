#!/bin/sh
# Solves the whole netlib LP set (and, with "miplib3", the MIPLIB 3 set) with
# libkorva and reports each model's objective against the published optimum.
#
#   bench/run_testsets.sh [BUILD_DIR] [netlib|miplib3] [SECONDS_PER_MIP] [NAME...]
#
# BUILD_DIR is a configured and built tree (default: build); the test data
# lies beside the repository in ../shared/testdata.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
set_name=${2:-netlib}
seconds=${3:-60}
[ $# -gt 3 ] && shift 3 || shift $#
case $build in /*) ;; *) build=$root/$build ;; esac
out=$build/bench
mkdir -p "$out"
g++ -std=c++20 -O2 -I"$root" "$root/bench/korva_testsets.cpp" -o "$out/korva_testsets" \
    -L"$build/lib" -lkorva -Wl,-rpath,"$build/lib"
exec "$out/korva_testsets" "$set_name" "$root/../shared/testdata" "$seconds" "$@"
