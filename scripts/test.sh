#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
# Extra arguments go to the CMake configure step, e.g. -DQUINTARA_TSAN=ON
# (use a separate BUILD_DIR for sanitizer builds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$@"
build=${BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
