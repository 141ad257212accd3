#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds once with clang,
# warnings as errors, AddressSanitizer and UndefinedBehaviorSanitizer (the
# library at -O1) and the libFuzzer targets, runs every test and the example
# host there, then runs each fuzz target for a bounded time. Prints the
# wall and CPU time of each pass at the end (on a busy machine the CPU time
# over the number of jobs estimates the wall time an idle one takes).
# TB_SANITIZE=0 builds and runs the suite without the sanitizers (build/,
# the release build) instead; TB_FUZZ=0 skips the fuzz pass;
# TB_FUZZ_SECONDS sets the time per fuzz target (default 20). CI=true builds
# without debug information and without ccache, and ctest runs each test
# program in shards, several test cases to a process.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${TB_JOBS:-$(nproc)}"

passes=()
cpu_file="$(mktemp)"
trap 'rm -f "$cpu_file"' EXIT
child_cpu() {  # sets cpu to the CPU seconds used by the finished child processes so far
  times >"$cpu_file"  # in this shell: a subshell would not see its children
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] }
                      printf "%d", t }' "$cpu_file")
}
pass() {  # pass <name> <command...>: runs one pass and records its wall and CPU time
  local name="$1" start=$SECONDS cpu0
  child_cpu
  cpu0=$cpu
  shift
  echo "== $name"
  "$@"
  child_cpu
  passes+=("$(printf '%-22s %4d min %02d s %8d s' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)) \
              $((cpu - cpu0)))")
}
total_start=$SECONDS
pass "deps" bash scripts/deps.sh
fuzz_dir=build-fuzz
if [ "${TB_SANITIZE:-1}" != 0 ]; then
  # The checked build is clang's: it compiles the sanitizers' instrumentation
  # about three times as fast as gcc, and the fuzz targets are built in the
  # same tree, on the same checked libraries.
  dir=build-asan
  fuzz_opts=()
  if [ "${TB_FUZZ:-1}" != 0 ]; then fuzz_opts=(-DTB_FUZZ=ON); fuzz_dir=$dir; fi
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt"; then
    echo "$dir was configured with another compiler: building it anew"
    rm -rf "$dir"
  fi
  pass "build (sanitizers)" env CC=clang CXX=clang++ bash scripts/build.sh "$dir" -DTB_WERROR=ON -DTB_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=Debug "${fuzz_opts[@]}"
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
else
  dir=build
  pass "build" bash scripts/build.sh "$dir" -DTB_WERROR=ON
fi
pass "tests" ctest --test-dir "$dir" --output-on-failure -j "$jobs"

if [ "${TB_FUZZ:-1}" != 0 ]; then
  pass "fuzz" bash scripts/fuzz.sh "${TB_FUZZ_SECONDS:-20}" "$fuzz_dir"
fi

echo
echo "pass                      wall time  CPU time"
printf '%s\n' "${passes[@]}"
child_cpu
printf '%-22s %4d min %02d s %8d s\n' "all" $(((SECONDS - total_start) / 60)) $(((SECONDS - total_start) % 60)) "$cpu"
