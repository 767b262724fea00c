#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR).
# Extra arguments go to the CMake configure step, e.g. -DQUINTARA_ASAN=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
