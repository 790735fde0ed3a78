#!/usr/bin/env bash
# Runs every fuzz target built in BUILD (make fuzz), two at a time, each from its committed corpus and
# regressions. New inputs go to a scratch folder, not into the repository; a failing input is kept in
# fuzz/regressions/TARGET/ and fails the run.
#
#     tools/fuzz-run.sh [--check | --explore SECONDS] [BUILD]
#
# --check (the default, and what CI runs): a fixed seed and a fixed number of runs for each target
#   (fuzz/check-runs.txt, else FUZZ_RUNS), so the same sources and corpus give the same inputs and the
#   same answer on every machine and every time: what passed before a submission passes in CI.
# --explore SECONDS: a random seed and SECONDS seconds a target, to look for new faults while working;
#   what it finds is kept in fuzz/regressions and replayed by every later check and by make test.
set -uo pipefail
cd "$(dirname "$0")/.."
mode=check
seconds=0
case "${1:-}" in
--check) shift ;;
--explore)
    mode=explore
    seconds=${2:?--explore needs SECONDS}
    shift 2
    ;;
esac
build=${1:-build-clang}
# The targets' temporary files go below the scratch folder, whose name has the same length on every
# machine, so that their paths take the same code paths everywhere.
scratch=$(mktemp -d /tmp/folidex-fuzz-run.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
export scratch mode seconds
export FUZZ_RUNS=${FUZZ_RUNS:-20000}
# The leaks the tests pass over (tools/lsan.supp) are passed over here too.
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp

# The runs of one target in check mode: its line in fuzz/check-runs.txt, else FUZZ_RUNS.
runs_of() {
    local runs
    runs=$(awk -v t="$1" '$1 == t { print $2 }' fuzz/check-runs.txt 2>/dev/null)
    echo "${runs:-$FUZZ_RUNS}"
}
export -f runs_of

run_one() {
    local exe=$1
    local name=${exe##*/fuzz_}
    local work="$scratch/$name"
    mkdir -p "$work/new" "$work/crash"
    local seeds=(fuzz/corpus/"$name")
    [ -d fuzz/regressions/"$name" ] && seeds+=(fuzz/regressions/"$name")
    local limit what
    if [ "$mode" = check ]; then
        # Mutations taken from the values a run compares would carry addresses and this machine's
        # paths into the inputs: left out, so a seed gives the same inputs everywhere.
        limit=(-seed=1 -runs="$(runs_of "$name")" -use_cmp=0 -reload=0)
        what="$(runs_of "$name") runs, seed 1"
    else
        limit=(-max_total_time="$seconds")
        what="${seconds} s"
    fi
    # The time limit of one input is generous: a check must not depend on how busy the machine is.
    local start=$SECONDS
    if "$exe" "${limit[@]}" -timeout=120 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/crash/" "$work/new" "${seeds[@]}" >"$work/log" 2>&1; then
        # The coverage reached and the corpus at the end: the same figures for the same check anywhere.
        local reached
        reached=$(grep -E '^#[0-9]+\s+DONE' "$work/log" | grep -o -E 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' | tail -n 1)
        echo "fuzz $name: $what, ${reached:-no coverage figures}, no failure ($((SECONDS - start)) s)"
    else
        echo "fuzz $name: FAILED ($what)"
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
