#!/usr/bin/env bash
# Runs the example host: installs what it needs, builds, regenerates the
# example part.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh
bash scripts/build.sh build
./build/bin/tarnbrook-example "$@"
