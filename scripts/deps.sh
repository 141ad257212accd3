#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (as root, or
# through sudo when it is there). Does nothing when everything is present.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev lld ccache binutils pkg-config
      libgtest-dev libgmock-dev libbenchmark-dev
      libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
      libocct-data-exchange-dev libzip-dev libexpat1-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
