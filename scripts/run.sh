#!/usr/bin/env bash
# Builds everything and starts the configuration program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
if [ -x "$build/bin/kalVNCCfg" ]; then
  exec "$build/bin/kalVNCCfg" "$@"
fi
echo "Built. The configuration program is not part of this build yet; what there is to run:"
for f in "$build"/bin/*; do
  [ -x "$f" ] && echo "  $f"
done
exit 0
