#!/usr/bin/env bash
# Whole commands, timed side by side with their peers in one run on a generated English-like text
# (20 MB by default): folidex-cli ebook against txt2pdbdoc, and folidex-cli extract of that book
# against txt2pdbdoc -d of the same book and against cat writing the same text; then folidex-cli
# unstore of a large stored file (1 GB by default) against store of the same file, and info and dump
# on a database twice that size. Prints the medians, peak memory, the ratios and the machine's load
# before and after, since a loaded machine moves every figure.
# Usage: bench/whole_commands.sh [BIN_DIR]
#   (RUNS=5, TEXT_BYTES=20000000 and STORED_BYTES=1000000000 may be set; STORED_BYTES=0 leaves out
#   the large files)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build-bench/bin}" && pwd)
cli=$bin/folidex-cli
runs=${RUNS:-5}
size=${TEXT_BYTES:-20000000}
stored=${STORED_BYTES:-1000000000}

for tool in hyperfine txt2pdbdoc; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (make deps installs it)" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "no folidex-cli in $bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk -v size="$size" -f "$here/english_text.awk" | head -c "$size" > text.txt
mkdir out
"$cli" ebook --out-dir out text.txt >/dev/null
mv out/text_txt.PDB book.pdb
"$cli" extract --out-dir . book.pdb >/dev/null
# txt2pdbdoc -d exits with 5 after a complete text when the last record is empty: judge its output.
txt2pdbdoc -d book.pdb peer.txt || [ $? -eq 5 ]
if ! cmp -s book.pdb.txt peer.txt; then
    echo "txt2pdbdoc -d reads our book differently; the extract figures compare different work" >&2
fi

# A large file to store and take out again (the text repeated), and a database twice its size for
# info: two copies of its database one after the other, the second one the stored file's tail.
if [ "$stored" -gt 0 ]; then
    whole=$((stored / $(stat -c %s text.txt)))
    { for _ in $(seq "$whole"); do cat text.txt; done
      head -c $((stored - whole * $(stat -c %s text.txt))) text.txt; } > big.bin
    "$cli" store --each --out-dir . big.bin >/dev/null
    cat big_bin.PDB big_bin.PDB > huge.pdb
    "$cli" unstore --out-dir out big_bin.PDB >/dev/null
    cmp -s big.bin out/big.bin || echo "unstore does not give back the stored file" >&2
    rm -rf out && mkdir out
fi

# How many processors the machine gives right now: the same loop in one process, then in one per
# processor at once. On a busy machine the second figure, not nproc, bounds what threads can gain.
spin() { awk 'BEGIN { for (i = 0; i < 20000000; ++i) x += i }'; }
free_processors() {
    local n one all
    n=$(nproc)
    one=$( { TIMEFORMAT=%R; time spin; } 2>&1)
    all=$( { TIMEFORMAT=%R; time { for _ in $(seq "$n"); do spin & done; wait; }; } 2>&1)
    awk -v n="$n" -v one="$one" -v all="$all" 'BEGIN { printf "%.1f of %d", n * one / all, n }'
}

echo "== whole commands on $(stat -c %s text.txt) bytes of text, $(nproc) processors, medians of $runs runs"
echo "load before: $(uptime); processors free: $(free_processors)"
names=("folidex-cli ebook" "txt2pdbdoc" "folidex-cli extract" "txt2pdbdoc -d" "cat")
commands=("$cli ebook --out-dir out text.txt"
          "txt2pdbdoc Text text.txt out/peer.pdb"
          "$cli extract --out-dir out book.pdb"
          "txt2pdbdoc -d book.pdb out/peer.txt || [ \$? -eq 5 ]"
          "cat book.pdb.txt > out/cat.txt")
if [ "$stored" -gt 0 ]; then
    names+=("folidex-cli store" "folidex-cli unstore" "folidex-cli info" "folidex-cli dump")
    commands+=("$cli store --each --out-dir out big.bin"
               "$cli unstore --out-dir out big_bin.PDB"
               "$cli info huge.pdb"
               "$cli dump huge.pdb > out/dump.txt")
fi
# Times the commands of the arrays named $2 (names) and $3 (commands) into the CSV file $1, each run
# after its output folder is made anew. Its warnings of outliers only repeat what the load says; they
# are shown when it fails.
timeCommands() {
    local -n timedNames=$2 timedCommands=$3
    local timedArgs=() i
    for i in "${!timedNames[@]}"; do
        timedArgs+=(--prepare "rm -rf out && mkdir out" -n "${timedNames[$i]}" "${timedCommands[$i]}")
    done
    if ! hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$1" "${timedArgs[@]}" >/dev/null 2>hyperfine.txt; then
        cat hyperfine.txt >&2
        exit 1
    fi
}
timeCommands times.csv names commands
echo "load after:  $(uptime); processors free: $(free_processors)"

# Peak memory, one more run each, where GNU time is there to tell it.
declare -A peak
if [ -x /usr/bin/time ]; then
    for i in "${!names[@]}"; do
        rm -rf out && mkdir out
        /usr/bin/time -f %M -o peak.txt sh -c "${commands[$i]}" >/dev/null
        peak[${names[$i]}]=$(awk '{printf "%.0f", $1 / 1024}' peak.txt)
    done
fi

# times.csv: command,mean,stddev,median,user,system,min,max
declare -A median cpu
while IFS=, read -r name _ _ med user system _; do
    median[$name]=$med
    cpu[$name]=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.3f", u + s }')
done < <(tail -n +2 times.csv)

printf '\n%-20s %10s %10s %8s\n' "command" "median s" "cpu s" "peak MB"
for name in "${names[@]}"; do
    printf '%-20s %10.4f %10s %8s\n' "$name" "${median[$name]}" "${cpu[$name]}" "${peak[$name]:--}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo
echo "ebook:   folidex-cli $(ratio "${median[txt2pdbdoc]}" "${median[folidex-cli ebook]}") times as fast as txt2pdbdoc"
echo "extract: folidex-cli $(ratio "${median[txt2pdbdoc -d]}" "${median[folidex-cli extract]}") times as fast as txt2pdbdoc -d," \
     "$(ratio "${median[folidex-cli extract]}" "${median[cat]}") times the time of cat"
if [ "$stored" -gt 0 ]; then
    echo "unstore: $(ratio "${median[folidex-cli unstore]}" "${median[folidex-cli store]}") times the time of store" \
         "of the same $(stat -c %s big.bin) bytes, peak ${peak[folidex-cli unstore]:--} MB"
    echo "info:    $(awk -v s="${median[folidex-cli info]}" 'BEGIN { printf "%.1f", 1000 * s }') ms on a" \
         "$(stat -c %s huge.pdb)-byte database, peak ${peak[folidex-cli info]:--} MB"
    echo "dump:    $(awk -v s="${median[folidex-cli dump]}" 'BEGIN { printf "%.1f", 1000 * s }') ms on the same," \
         "peak ${peak[folidex-cli dump]:--} MB"
fi

# The same work pinned, so that a busy machine's other processors do not count: extract against cat
# on two processors, the smallest records against the standard encoder on one.
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
    pinned=("extract on 2" "cat on 2" "ebook best on 1" "ebook on 1")
    pinnedCommands=("taskset -c 0,1 $cli extract --out-dir out book.pdb"
                    "taskset -c 0,1 cat book.pdb.txt > out/cat.txt"
                    "taskset -c 0 $cli ebook --compression best --out-dir out text.txt"
                    "taskset -c 0 $cli ebook --out-dir out text.txt")
    timeCommands pinned.csv pinned pinnedCommands
    while IFS=, read -r name _ _ med _; do
        median[$name]=$med
    done < <(tail -n +2 pinned.csv)
    ratio2() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
    echo "pinned:  extract $(ratio2 "${median[extract on 2]}" "${median[cat on 2]}") times the time" \
         "of cat on two processors; ebook --compression best $(ratio2 "${median[ebook best on 1]}" \
         "${median[ebook on 1]}") times the time of the standard encoder on one (load after: $(uptime))"
fi
