#!/usr/bin/env bash
# EPUB export as whole commands, side by side with calibre's ebook-convert on the same input: a large
# book (a generated English-like text of 20 MB by default, a "Chapter N" line every 4000 lines, made a
# compressed DOC book) and the same text's first megabyte as a book of its own, then a collection of
# 200 books in nested folders, which folidex-cli exports in one `extract -r` and ebook-convert one
# process a book. ebook-convert is timed on the small book and on the first CALIBRE_BOOKS books of the
# collection (20 by default): on the large book it runs for more than half an hour, and on the whole
# tree for many minutes. Prints medians, MB/s, books/s and the ratios on the same input, and the
# machine's load before and after, and the large book's peak memory.
# Usage: bench/export_whole.sh [BIN_DIR]
#   (RUNS=3, CALIBRE_RUNS=1, TEXT_BYTES=20000000, SMALL_BYTES=1000000, CALIBRE_BOOKS=20 may be set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build-bench/bin}" && pwd)
cli=$bin/folidex-cli
runs=${RUNS:-3}
calibreRuns=${CALIBRE_RUNS:-1}
size=${TEXT_BYTES:-20000000}
smallSize=${SMALL_BYTES:-1000000}
calibreBooks=${CALIBRE_BOOKS:-20}

for tool in hyperfine ebook-convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (make deps installs it)" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "no folidex-cli in $bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk -v size="$size" -f "$here/english_text.awk" | head -c "$size" |
    awk 'NR % 4000 == 1 { printf "Chapter %d\n\n", NR / 4000 + 1 } { print }' > text.txt
mkdir out
"$cli" ebook --bookmarks '^Chapter [0-9]+$' --out-dir out text.txt >/dev/null
mv out/text_txt.PDB book.pdb
head -c "$smallSize" text.txt > small.txt
"$cli" ebook --bookmarks '^Chapter [0-9]+$' --out-dir out small.txt >/dev/null
mv out/small_txt.PDB small.pdb

# The collection: 200 books of 20 to 100 KB in five shelves, some with rows below them.
for i in $(seq 0 199); do
    folder=tree/shelf$((i % 5))
    [ $((i % 2)) -eq 1 ] && folder=$folder/row$((i % 3))
    mkdir -p "$folder"
    head -c $((20000 + (i * 4111) % 80000)) text.txt > "book$i.txt"
    "$cli" ebook --out-dir "$folder" "book$i.txt" >/dev/null
    rm "book$i.txt"
done
find tree -name '*.PDB' | sort | head -n "$calibreBooks" > sample.txt

echo "== EPUB export of a $(stat -c %s book.pdb)-byte book ($(stat -c %s text.txt) bytes of text) and of" \
     "a tree of 200 books; $(nproc) processors"
echo "load before: $(uptime)"
hyperfine --style basic --warmup 1 --runs "$runs" --export-csv ours.csv \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli book" "$cli extract --format epub --out-dir out book.pdb" \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli small" "$cli extract --format epub --out-dir out small.pdb" \
    --prepare "rm -rf out && mkdir out" -n "folidex-cli tree" \
    "$cli extract -r --format epub --out-dir out tree" >/dev/null 2>hyperfine.txt || { cat hyperfine.txt >&2; exit 1; }
hyperfine --style basic --warmup 0 --runs "$calibreRuns" --export-csv theirs.csv \
    -n "ebook-convert small" "ebook-convert small.pdb out/calibre.epub" \
    -n "ebook-convert sample" \
    "while read -r b; do ebook-convert \"\$b\" out/sample.epub >/dev/null || exit 1; done < sample.txt" \
    >/dev/null 2>hyperfine.txt || { cat hyperfine.txt >&2; exit 1; }
echo "load after:  $(uptime)"
rm -rf out && mkdir out
/usr/bin/time -v -o time.txt "$cli" extract --format epub --out-dir out book.pdb >/dev/null
peak=$(awk '/Maximum resident/ { printf "%.1f", $NF / 1024 }' time.txt)

declare -A median
while IFS=, read -r name _ _ med _; do
    median[$name]=$med
done < <(tail -n +2 ours.csv; tail -n +2 theirs.csv)
mb=$(awk -v b="$(stat -c %s text.txt)" 'BEGIN { print b / 1e6 }')
smallMb=$(awk -v b="$(stat -c %s small.txt)" 'BEGIN { print b / 1e6 }')
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.2f", n / s }'; }
printf '\n%-22s %10s %14s\n' "command" "median s" "rate"
printf '%-22s %10.3f %9s MB/s\n' "folidex-cli book" "${median[folidex-cli book]}" "$(rate "$mb" "${median[folidex-cli book]}")"
printf '%-22s %10.3f %9s MB/s\n' "folidex-cli small" "${median[folidex-cli small]}" \
    "$(rate "$smallMb" "${median[folidex-cli small]}")"
printf '%-22s %10.3f %9s MB/s\n' "ebook-convert small" "${median[ebook-convert small]}" \
    "$(rate "$smallMb" "${median[ebook-convert small]}")"
printf '%-22s %10.3f %7s books/s\n' "folidex-cli tree" "${median[folidex-cli tree]}" \
    "$(rate 200 "${median[folidex-cli tree]}")"
printf '%-22s %10.3f %7s books/s (%d books)\n' "ebook-convert sample" "${median[ebook-convert sample]}" \
    "$(rate "$calibreBooks" "${median[ebook-convert sample]}")" "$calibreBooks"
echo
echo "peak memory of folidex-cli book: $peak MB (maximum resident set size, /usr/bin/time -v)"
echo "small book: folidex-cli $(rate "${median[ebook-convert small]}" "${median[folidex-cli small]}") times as fast as" \
     "ebook-convert"
echo "tree: folidex-cli $(awk -v a="${median[ebook-convert sample]}" -v n="$calibreBooks" -v b="${median[folidex-cli tree]}" \
    'BEGIN { printf "%.1f", (a / n) / (b / 200) }') times as fast as ebook-convert, book for book"
