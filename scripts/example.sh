#!/usr/bin/env bash
# Runs the example host: installs what it needs, builds, regenerates the
# example parts. The STEP files and drawings go to tarnbrook-example/ in the
# working directory (or --out DIR); the host prints each file it writes.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
# Only what the example runs: the library, the platform libraries and the
# example host, not the test programs.
TB_TARGETS=tarnbrook-example bash scripts/build.sh build
cd "$here"
"$root/build/bin/tarnbrook-example" "$@"
