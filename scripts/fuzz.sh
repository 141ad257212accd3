#!/usr/bin/env bash
# fuzz.sh [seconds] [build-dir]: builds the libFuzzer targets with clang (in
# build-fuzz/ unless given a tree configured with them) and runs each of them
# for a bounded time (default 30 s each), TB_JOBS targets at a time. Fails
# on any crash, leak or sanitizer report.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-30}"
dir="${2:-$root/build-fuzz}"
jobs="${TB_JOBS:-$(nproc)}"
# A tree already configured with the fuzz targets (the checked build of
# scripts/test.sh) is used as it is; otherwise a tree of its own is made.
if ! grep -q '^TB_FUZZ:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DTB_FUZZ=ON -DTB_TESTS=OFF >/dev/null
fi
targets=$(sed -n 's/^tb_fuzz(\([A-Za-z0-9_]*\).*/\1/p' "$root"/fuzz/CMakeLists.txt)
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" --target $targets
# The targets run TB_JOBS at a time, each on one core; each one's output is
# printed whole when it ends.
run_target() {  # run_target <target>
  local t="$1" corpus="$dir/corpus/$1" log="$dir/log/$1.txt" seeds=() rc=0
  mkdir -p "$corpus" "$dir/log"
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  "$dir/bin/$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$corpus" "${seeds[@]}" >"$log" 2>&1 || rc=$?
  if [ "$rc" = 0 ]; then
    printf '== %s (%ss): passed\n%s\n' "$t" "$secs" "$(tail -n 2 "$log")"
  else
    printf '== %s (%ss): FAILED (exit %s)\n%s\n' "$t" "$secs" "$rc" "$(cat "$log")"
  fi
  return "$rc"
}
export -f run_target
export dir root secs
# shellcheck disable=SC2086,SC2016  # one target a word; $1 expands in the inner shell
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}
