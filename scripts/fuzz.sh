#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR)
# and runs each for a while.
#
#   scripts/fuzz.sh [seconds per target] [target ...]
#
# Seconds default to 60; targets default to all (archive owning_list regfile
# rc_script profile key_parser packet object_file options). Each target starts
# from its corpus in fuzz/<target>/corpus and keeps what it learns in
# build-fuzz/corpus/<target>.
# A crash is saved in build-fuzz/findings/<target>/; after mending it, copy the
# file into fuzz/<target>/corpus/ so every test run replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" fuzz
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(archive owning_list regfile rc_script profile key_parser packet object_file options)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQUINTARA_FUZZ=ON -DQUINTARA_BUILD_TESTS=OFF \
  -DQUINTARA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

failed=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  echo "== $t: ${seconds}s"
  # A fuzz run that finds something exits non-zero; carry on with the others.
  if ! "$build/bin/fuzz_$t" "$work" "$root/fuzz/$t/corpus" -max_total_time="$seconds" \
       -artifact_prefix="$findings/" -print_final_stats=1 >"$build/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 30 "$build/$t.log"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (see $build/findings/ and $build/<target>.log)" >&2
  exit 1
fi
echo "No findings."
