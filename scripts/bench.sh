#!/usr/bin/env bash
# Builds and runs every benchmark. Each reports `realtime_x`: seconds of audio per CPU second.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
for b in build/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true "$@"
done
