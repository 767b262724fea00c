#!/usr/bin/env bash
# Builds the programs (not the tests or benchmarks) and starts the
# configuration program in this terminal. Arguments go to the program
# (e.g. --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_TARGETS="kalVNCCfg reg dlgtest" "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
exec "$build/bin/kalVNCCfg" "$@"
