#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that
# are missing), then configures and builds into build/.
#   scripts/setup.sh            plain build
#   PRAXO_BUILD_DIR=dir PRAXO_CMAKE_ARGS="..." scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libedit-dev
          liblapacke-dev libopenblas-dev libboost-dev coinor-libclp-dev coinor-libcbc-dev
          coinor-libipopt-dev coinor-libbonmin-dev)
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
cmake --build "$build"
