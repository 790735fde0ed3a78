#!/usr/bin/env bash
# make bench: runs every benchmark program that was built.
set -euo pipefail
build=${1:-build-bench}
for b in "$build"/bin/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.5
done
