#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, runs every test.
# TB_SANITIZE=0 skips the sanitizer pass.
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
