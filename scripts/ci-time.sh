#!/usr/bin/env bash
# ci-time.sh [git-ref]: times CI on a fresh clone. Clones the committed state
# of this repository (HEAD, or git-ref) into a temporary directory and runs
# the test command there as CI does (CI=true: no debug information, no
# ccache, nothing cached from earlier builds); scripts/test.sh prints the
# wall time of each pass at the end. The clone is removed afterwards unless
# TB_KEEP_CLONE=1. To time two cores as CI has them:
#   TB_JOBS=2 taskset -c 0,1 bash scripts/ci-time.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
ref="${1:-HEAD}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarnbrook-ci.XXXXXX")"
if [ "${TB_KEEP_CLONE:-0}" != 1 ]; then
  trap 'rm -rf "$work"' EXIT
fi
git clone -q "$root" "$work/src"
git -C "$work/src" checkout -q "$ref"
echo "fresh clone of $(git -C "$work/src" rev-parse --short HEAD) in $work/src, $(nproc) cores usable," \
     "TB_JOBS=${TB_JOBS:-$(nproc)}"
cd "$work/src"
CI=true CCACHE_DISABLE=1 bash .ci/run
