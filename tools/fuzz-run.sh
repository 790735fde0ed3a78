#!/usr/bin/env bash
# A short run of every fuzz target built in BUILD (make fuzz): each starts from its committed corpus
# and regressions and runs SECONDS seconds, two at a time. New finds go to a scratch folder, not into
# the repository; a crash keeps its input there and fails the run.
#
#     tools/fuzz-run.sh [BUILD] [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-45}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export scratch seconds

run_one() {
    local exe=$1
    local name=${exe##*/fuzz_}
    local work="$scratch/$name"
    mkdir -p "$work/new" "$work/crash"
    local seeds=(fuzz/corpus/"$name")
    [ -d fuzz/regressions/"$name" ] && seeds+=(fuzz/regressions/"$name")
    if "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/crash/" "$work/new" "${seeds[@]}" >"$work/log" 2>&1; then
        echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs in ${seconds} s, no failure"
    else
        echo "fuzz $name: FAILED"
        tail -n 40 "$work/log"
        for crash in "$work"/crash/*; do
            [ -e "$crash" ] || continue
            mkdir -p "fuzz/regressions/$name"
            cp "$crash" "fuzz/regressions/$name/" && echo "  its input is kept in fuzz/regressions/$name/${crash##*/}"
        done
        return 1
    fi
}
export -f run_one

ls "$build"/bin/fuzz_* >/dev/null 2>&1 || { echo "no fuzz targets in $build/bin (make fuzz)"; exit 1; }
printf '%s\n' "$build"/bin/fuzz_* | xargs -P 2 -I{} bash -c 'run_one "$@"' _ {}
