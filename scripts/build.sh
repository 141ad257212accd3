#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures (once) and builds
# everything, or only the targets TB_TARGETS names (space-separated) and
# what they need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
jobs="${TB_JOBS:-$(nproc)}"
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
targets=()
for t in ${TB_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
