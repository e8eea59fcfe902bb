#!/usr/bin/env bash
# Sets up, builds and runs every test (unit and end-to-end).
#   PRAXO_JOBS=n builds and tests with n jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir "${PRAXO_BUILD_DIR:-build}" --output-on-failure -j "${PRAXO_JOBS:-$(nproc)}"
