#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) from its seed corpus in the repository.
# New inputs the fuzzer finds go to a scratch corpus, so the repository's seeds stay small; a crash
# input is kept in out-fuzz/crashes/ and fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/out-fuzz"
seconds=${FUZZ_SECONDS:-60}
mkdir -p "$build/crashes" "$build/corpus"
status=0
for target in fuzz_asset_request fuzz_page_preparation fuzz_bridge_message fuzz_window_state fuzz_update_manifest fuzz_minisign; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/$target.log"
  echo "fuzz: $target for ${seconds}s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$target-" "$work" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $target passed, $runs executions"
  else
    echo "fuzz: $target FAILED; the input is in $build/crashes/, the log in $log" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
done
exit "$status"
