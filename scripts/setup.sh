#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that
# are missing), then configures and builds into build/.
#   scripts/setup.sh            plain build
#   PRAXO_BUILD_DIR=dir PRAXO_CMAKE_ARGS="..." scripts/setup.sh
#   scripts/setup.sh --bench    also the programs the benchmark compares with
#                               (bench/run calls it; CI does not need them)
#   PRAXO_BUILD_TARGETS="praxo ..." builds only those targets
#   PRAXO_JOBS=n builds with n jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."

bench=0
for arg in "$@"; do
  case $arg in
    --bench) bench=1 ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libedit-dev
          liblapacke-dev libopenblas-dev libboost-dev coinor-libclp-dev coinor-libcbc-dev
          coinor-libipopt-dev coinor-libbonmin-dev libsdp-dev libwxgtk3.2-dev xvfb xauth xdotool libx11-dev
          unixodbc-dev libsqliteodbc sqlite3 odbc-postgresql postgresql r-base-core
          libzip-dev libpugixml-dev libxlsxwriter-dev python3 libcairo2-dev fontconfig
          fonts-liberation2 fonts-dejavu-core glpk-utils coinor-cbc)
# Models with positive semidefinite matrices are solved by CSDP (libsdp-dev).
# The database link builds on the unixODBC driver manager; its tests use the
# SQLite ODBC driver (sqlite3 makes their databases) and, when it is there, a
# throwaway PostgreSQL server through psqlODBC. r-base-core gives Rscript,
# which the R link starts as a separate process. The spreadsheet link reads
# and writes .xlsx workbooks with libzip and pugixml; its tests make
# workbooks with libxlsxwriter (unit tests) and python3 (end-to-end cases,
# which also read the written cells back from the package's XML).
# The desktop program's tests run it under a virtual X server (xvfb, xauth)
# and type into it with xdotool.
# Charts are drawn with cairo; their fonts (Liberation Sans, else DejaVu
# Sans) are found through fontconfig.
# glpsol (glpk-utils) and the cbc program (coinor-cbc) read the MPS files
# that SMPS writes in a test, which compares their optimum with ours: the
# files must be ones other programs read.
# The benchmark also uses glpsol (translation of MathProg models) and the
# clp and cbc programs; gnuplot for the plot, GNU time for peak memory, perf
# for the profiles.
if [ "$bench" -eq 1 ]; then packages+=(coinor-clp gnuplot-nox time linux-perf); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi

build=${PRAXO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${PRAXO_CMAKE_ARGS:-} > /dev/null
# shellcheck disable=SC2086
cmake --build "$build" ${PRAXO_JOBS:+-j $PRAXO_JOBS} ${PRAXO_BUILD_TARGETS:+--target $PRAXO_BUILD_TARGETS}
