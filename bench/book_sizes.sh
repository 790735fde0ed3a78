#!/usr/bin/env bash
# The books of three texts as each DOC writer makes them: folidex-cli ebook with the standard and
# the best compression, txt2pdbdoc, and calibre's ebook-convert where it is installed. The texts: an
# English novel (the first 2 MB of the shared corpus's), English technical text (the coreutils manual,
# from its info file) and Chinese GB2312 text (the fortunes-zh collection through iconv). Prints each
# book's size, how much smaller best is than standard, and each writer's speed (one run each: calibre
# takes about a minute a book); checks that txt2pdbdoc and calibre read our best books as our standard
# ones.
# Usage: bench/book_sizes.sh [BIN_DIR]   (CALIBRE=0 leaves calibre out)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build-bench/bin}" && pwd)
cli=$bin/folidex-cli
corpus=${FOLIDEX_CORPUS_DIR:-$here/../../shared/corpus}
[ -x "$cli" ] || { echo "no folidex-cli in $bin" >&2; exit 1; }
command -v txt2pdbdoc >/dev/null || { echo "txt2pdbdoc is missing (make deps installs it)" >&2; exit 1; }
calibre=0
if [ "${CALIBRE:-1}" != 0 ]; then
    if command -v ebook-convert >/dev/null; then
        calibre=1
    else
        echo "calibre is not installed (apt-get install calibre): its column is left out"
    fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

names=()
if [ -r "$corpus/war_and_peace.txt" ]; then
    head -c 2000000 "$corpus/war_and_peace.txt" > novel.txt
    names+=(novel)
else
    echo "no war_and_peace.txt in $corpus (FOLIDEX_CORPUS_DIR): the novel is left out"
fi
if zcat /usr/share/info/coreutils.info.gz > technical.txt 2>/dev/null; then
    names+=(technical)
else
    echo "no /usr/share/info/coreutils.info.gz: the technical text is left out"
fi
if [ -r /usr/share/games/fortunes/chinese ]; then
    iconv -c -f UTF-8 -t GB2312 /usr/share/games/fortunes/chinese > chinese.txt || true
    names+=(chinese)
else
    echo "fortunes-zh is not installed (make deps installs it): the Chinese text is left out"
fi

# Seconds of one run of a command, with its output thrown away.
seconds() {
    local start end
    start=$(date +%s.%N)
    # The peers' status is not judged (txt2pdbdoc says 5 after a text that ends a record): their books are.
    "$@" >/dev/null 2>&1 || [ "$1" != "$cli" ] || { echo "failed: $*" >&2; return 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
speed() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.2f", (s > 0 ? bytes / s / 1e6 : 0) }'; }
size() { stat -c %s "$1"; }

# The text goes in byte for byte: no filter, no code-page conversion.
unfiltered=(--breaks none --keep-tags --keep-entities --keep-single-breaks --source-encoding keep --force)

echo "== DOC books of three texts, one run each; MB/s of text, whole process"
printf '%-10s %9s | %-19s | %-19s | %-19s | %-32s | %s\n' text "bytes" "standard" "best" "txt2pdbdoc" \
    "calibre" "best vs standard"
for name in "${names[@]}"; do
    text=$name.txt
    bytes=$(size "$text")
    t_std=$(seconds "$cli" ebook "${unfiltered[@]}" --compression standard "$text")
    mv "${name}_txt.PDB" standard.pdb
    t_best=$(seconds "$cli" ebook "${unfiltered[@]}" --compression best "$text")
    mv "${name}_txt.PDB" best.pdb
    t_peer=$(seconds txt2pdbdoc -b Text "$text" peer.pdb)
    row_cal="-"
    if [ "$calibre" = 1 ]; then
        encoding=utf-8
        output=cp1252
        [ "$name" = chinese ] && encoding=gb2312 output=gb2312
        t_cal=$(seconds ebook-convert "$text" calibre.pdb --input-encoding="$encoding" --pdb-output-encoding="$output" \
            --formatting-type=plain --paragraph-type=off)
        # Its text is reflowed: how long, from its DocHeader.
        [ -f calibre.pdb ] && row_cal="$(size calibre.pdb) $(speed "$bytes" "$t_cal") text $("$cli" dump calibre.pdb |
            awk '/Text length:/ { print $3 }')"
    fi
    saved=$(awk -v a="$(size standard.pdb)" -v b="$(size best.pdb)" 'BEGIN { printf "%.2f %%", 100 * (a - b) / a }')
    printf '%-10s %9s | %-19s | %-19s | %-19s | %-32s | %s\n' "$name" "$bytes" \
        "$(size standard.pdb) $(speed "$bytes" "$t_std")" "$(size best.pdb) $(speed "$bytes" "$t_best")" \
        "$(size peer.pdb) $(speed "$bytes" "$t_peer")" "$row_cal" "$saved smaller"

    # The best book reads as the standard one, in our reader and in the others. (The standard book's
    # text is the source's as the e-book task takes it: zero bytes, say, are left out.)
    "$cli" extract --force --out-dir . standard.pdb >/dev/null
    "$cli" extract --force --out-dir . best.pdb >/dev/null
    cmp -s best.pdb.txt standard.pdb.txt || echo "  the best $name book reads differently from the standard one" >&2
    txt2pdbdoc -d best.pdb back.txt >/dev/null 2>&1 || true
    cmp -s back.txt standard.pdb.txt || echo "  txt2pdbdoc -d reads the best $name book differently" >&2
    if [ "$calibre" = 1 ]; then
        ebook-convert standard.pdb standard.txt >/dev/null 2>&1 || true
        ebook-convert best.pdb best.txt >/dev/null 2>&1 || true
        cmp -s standard.txt best.txt || echo "  calibre reads the best $name book differently from the standard one" >&2
    fi
    rm -f ./*.pdb ./*.pdb.txt back.txt standard.txt best.txt
done
echo "(each cell: the book's bytes, then MB/s of text; calibre reflows the text first, so its book holds a text"
echo " of another length, given after it)"
