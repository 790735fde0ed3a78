#!/usr/bin/env bash
# make bench: runs every benchmark program that was built (bin/bench_*), one after the other, prints
# the codec's figures beside its peers' (bench/codec_peers.py), then times whole commands against
# their peers (bench/whole_commands.sh).
# Usage: tools/bench.sh [BUILD_DIR] [extra Google Benchmark options, e.g. --benchmark_filter=decode]
set -euo pipefail
build=${1:-build-bench}
shift || true
found=0
for b in "$build"/bin/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.5 "$@"
done
if [ "$found" = 0 ]; then
    echo "no benchmark programs in $build/bin" >&2
    exit 1
fi
python3 "$(dirname "$0")/../bench/codec_peers.py" "$build/bin"
"$(dirname "$0")/../bench/whole_commands.sh" "$build/bin"
"$(dirname "$0")/../bench/book_sizes.sh" "$build/bin"
