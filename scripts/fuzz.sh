#!/usr/bin/env bash
# fuzz.sh [seconds] [build-dir]: builds the libFuzzer targets with clang and
# runs each of them for a bounded time (default 30 s each). Fails on the
# first crash, leak or sanitizer report.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-30}"
dir="${2:-$root/build-fuzz}"
jobs="${TB_JOBS:-$(nproc)}"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DTB_FUZZ=ON -DTB_TESTS=OFF >/dev/null
targets=$(sed -n 's/^tb_fuzz(\([A-Za-z0-9_]*\).*/\1/p' "$root"/fuzz/CMakeLists.txt)
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" --target $targets
for t in $targets; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  echo "== $t (${secs}s)"
  "$dir/bin/$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$corpus" "${seeds[@]}"
done
