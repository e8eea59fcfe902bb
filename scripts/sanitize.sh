#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test there.
set -euo pipefail
cd "$(dirname "$0")/.."
export PRAXO_BUILD_DIR=build-asan
export PRAXO_CMAKE_ARGS="-DPRAXO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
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
scripts/test.sh
