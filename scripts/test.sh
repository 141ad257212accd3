#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, runs every test,
# repeats build and run under the sanitizers, then runs every fuzz target for
# a bounded time. TB_SANITIZE=0 skips the sanitizer pass, TB_FUZZ=0 the fuzz
# pass; TB_FUZZ_SECONDS sets the time per fuzz target (default 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
jobs="${TB_JOBS:-$(nproc)}"

bash scripts/build.sh build -DTB_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${TB_SANITIZE:-1}" != 0 ]; then
  bash scripts/build.sh build-asan -DTB_WERROR=ON -DTB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if [ "${TB_FUZZ:-1}" != 0 ]; then
  bash scripts/fuzz.sh "${TB_FUZZ_SECONDS:-20}"
fi
