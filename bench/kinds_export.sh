#!/usr/bin/env bash
# The handheld's book kinds out to EPUB as whole commands, side by side with calibre's ebook-convert on
# the same books: large eReader, Plucker and MOBI books (a generated English-like text of 10 MB by
# default; the MOBI book, which calibre makes, of its first 2 MB) in MB/s of text with each command's
# peak memory, then a tree of books of every kind in nested folders (DOC, TealDoc, zTXT, eReader and
# Plucker books made by bench/make_bench_books from the formats' descriptions, MOBI books made by
# calibre and named .mobi) in books/s: folidex-cli exports the tree in one `extract -r`, ebook-convert
# one process a book. calibre is slow: it is timed on the first CALIBRE_BOOKS books of each kind it
# reads (it reads no TealDoc book) and, with CALIBRE_LARGE=1, on the large books. Prints medians, rates
# and ratios, and the machine's load before and after.
# Usage: bench/kinds_export.sh [BIN_DIR]
#   (RUNS=3, TEXT_BYTES=10000000, MOBI_BYTES=2000000, COUNT=40 books of each kind, CALIBRE_BOOKS=4,
#    CALIBRE_LARGE=0 may be set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build-bench/bin}" && pwd)
cli=$bin/folidex-cli
runs=${RUNS:-3}
size=${TEXT_BYTES:-10000000}
mobiSize=${MOBI_BYTES:-2000000}
count=${COUNT:-40}
calibreBooks=${CALIBRE_BOOKS:-4}
calibreLarge=${CALIBRE_LARGE:-0}

for tool in hyperfine ebook-convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (make deps installs it)" >&2; exit 1; }
done
for program in "$cli" "$bin/make_bench_books"; do
    [ -x "$program" ] || { echo "no $(basename "$program") in $bin" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk -v size="$size" -f "$here/english_text.awk" | head -c "$size" > text.txt
"$bin/make_bench_books" text.txt . "$count" "$size"
# MobiPocket books by calibre, four at a time: a large one and one for each shelf place of the others.
head -c "$mobiSize" text.txt > large.txt
ebook-convert large.txt large.mobi >/dev/null
for i in $(seq 0 $((count - 1))); do
    folder=tree/shelf$((i % 5))
    [ $((i % 2)) -eq 1 ] && folder=$folder/row$((i % 3))
    from=$(( (i * 7919) % (size / 2) ))
    dd if=text.txt of="mobi$i.txt" iflag=skip_bytes,count_bytes skip="$from" count=$((20000 + (i * 4111) % 80000)) \
        status=none
    echo "mobi$i.txt $folder/mobi$i.mobi"
done | xargs -P 4 -n 2 sh -c 'for try in 1 2; do ebook-convert "$0" "$1" >/dev/null 2>&1 && rm "$0" && exit 0; done
    echo "ebook-convert could not make $1" >&2; exit 255' # calibre now and then fails beside itself: again
books=$(find tree -type f | wc -l)
for kind in doc ereader plucker ztxt mobi; do
    find tree -name "$kind*" | sort | head -n "$calibreBooks"
done > sample.txt
sampled=$(wc -l < sample.txt)

echo "== EPUB export of large eReader, Plucker ($(stat -c %s text.txt) bytes of text) and MOBI" \
     "($(stat -c %s large.txt) bytes) books, and of a tree of $books books of every kind; $(nproc) processors"
echo "load before: $(uptime)"
echo
echo "peak memory (maximum resident set size, /usr/bin/time -v):"
peak() {
    rm -rf out && mkdir out
    /usr/bin/time -v -o time.txt "$cli" extract "$@" --format epub --out-dir out >/dev/null 2>&1
    awk '/Maximum resident/ { printf "%.1f MB", $NF / 1024 }' time.txt
}
for book in large.ereader.pdb large.plucker.pdb large.mobi; do
    printf '  %-20s %10s\n' "$book" "$(peak "$book")"
done
printf '  %-20s %10s\n' "tree" "$(peak -r tree)"
echo

hyperfine --style basic --warmup 1 --runs "$runs" --export-csv ours.csv \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli eReader" "$cli extract --format epub --out-dir out large.ereader.pdb" \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli Plucker" "$cli extract --format epub --out-dir out large.plucker.pdb" \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli MOBI" "$cli extract --format epub --out-dir out large.mobi" \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli tree" "$cli extract -r --format epub --out-dir out tree" \
    >/dev/null 2>hyperfine.txt || { cat hyperfine.txt >&2; exit 1; }
theirs=(-n "ebook-convert sample"
        "while read -r b; do ebook-convert \"\$b\" out/sample.epub >/dev/null || exit 1; done < sample.txt")
if [ "$calibreLarge" = 1 ]; then
    theirs+=(-n "ebook-convert eReader" "ebook-convert large.ereader.pdb out/e.epub"
             -n "ebook-convert Plucker" "ebook-convert large.plucker.pdb out/p.epub"
             -n "ebook-convert MOBI" "ebook-convert large.mobi out/m.epub")
fi
hyperfine --style basic --warmup 0 --runs 1 --export-csv theirs.csv --prepare "rm -rf out && mkdir out" \
    "${theirs[@]}" >/dev/null 2>hyperfine.txt || { cat hyperfine.txt >&2; exit 1; }
echo "load after:  $(uptime)"

declare -A median
while IFS=, read -r name _ _ med _; do
    median[$name]=$med
done < <(tail -n +2 ours.csv; tail -n +2 theirs.csv)
mb=$(awk -v b="$(stat -c %s text.txt)" 'BEGIN { print b / 1e6 }')
mobiMb=$(awk -v b="$(stat -c %s large.txt)" 'BEGIN { print b / 1e6 }')
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.2f", n / s }'; }
printf '\n%-24s %10s %14s\n' "command" "median s" "rate"
for kind in eReader Plucker MOBI; do
    text=$mb
    [ "$kind" = MOBI ] && text=$mobiMb
    for who in folidex-cli ebook-convert; do
        name="$who $kind"
        [ -n "${median[$name]:-}" ] || continue
        printf '%-24s %10.3f %9s MB/s\n' "$name" "${median[$name]}" "$(rate "$text" "${median[$name]}")"
    done
done
printf '%-24s %10.3f %7s books/s (%d books)\n' "folidex-cli tree" "${median[folidex-cli tree]}" \
    "$(rate "$books" "${median[folidex-cli tree]}")" "$books"
printf '%-24s %10.3f %7s books/s (%d books)\n' "ebook-convert sample" "${median[ebook-convert sample]}" \
    "$(rate "$sampled" "${median[ebook-convert sample]}")" "$sampled"
echo
echo "tree: folidex-cli $(awk -v a="${median[ebook-convert sample]}" -v n="$sampled" -v b="${median[folidex-cli tree]}" \
    -v m="$books" 'BEGIN { printf "%.1f", (a / n) / (b / m) }') times as many books a second as ebook-convert"
