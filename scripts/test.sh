#!/usr/bin/env bash
# Sets up, builds and runs every test (unit and end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir "${PRAXO_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
