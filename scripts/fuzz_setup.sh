#!/usr/bin/env bash
# Optional: installs what tools/fuzz and scripts/race_check.sh need (clang
# with libFuzzer, the LLVM OpenMP runtime with its race-detection tool). Neither the
# normal build nor CI needs it.
set -euo pipefail
packages=(clang libomp-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
