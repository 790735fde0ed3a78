#!/bin/bash
# tools/compare-builds.sh BEFORE_BIN AFTER_BIN: runs a table of folidex-cli option sets through two
# builds on the same inputs, in the same folder, and compares what each wrote byte for byte, with its
# standard output, standard error and exit status. For a change that should change no output: a
# refactoring, a faster path. Both runs fall on the same day, so the run date written is the same.
# Prints one line per option set and exits 1 when any differs.
set -u
before=$(readlink -f "$1/folidex-cli")
after=$(readlink -f "$2/folidex-cli")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export FOLIDEX_REGISTRY="$root/registry.reg" FOLIDEX_CODEPAGE=CP1252 TZ=UTC LC_ALL=C.UTF-8

# The inputs, made once and copied with their times kept, so that archives of them are alike.
inputs="$root/inputs"
mkdir -p "$inputs/dir/sub" "$inputs/walk/a"
printf 'Chapter 1\r\n\r\nIt was a\tdark and stormy night;\r\n  the rain fell in torrents.\r\nChapter 2\r\n  And then &amp; more.   \r\n' >"$inputs/story.txt"
printf '<html><head><title>Page</title></head><body><h1>One</h1><p>caf\xc3\xa9 &eacute; <b>bold</b></p><h2>Two</h2><p>end</p></body></html>' >"$inputs/page.html"
for i in 1 2 3; do printf 'Part %s\nline one\nline two\n' "$i" >"$inputs/dir/part$i.txt"; done
printf 'below\n' >"$inputs/dir/sub/below.txt"
head -c 30000 /dev/urandom | base64 >"$inputs/big.txt"
printf '\xa7\xda\xac\x4f\xa4\xa4\xa4\xe5\n' >"$inputs/big5.txt"
(cd "$inputs" && "$before" ebook --out-dir walk story.txt page.html big5.txt >/dev/null &&
    "$before" ebook --out-dir walk/a big.txt >/dev/null &&
    "$before" store --each --out-dir walk/a big5.txt >/dev/null &&
    cp walk/story_txt.PDB story.pdb && cp walk/page_html.PDB page.pdb && "$before" store --archive Stored.zip story.txt page.html >/dev/null)

cases=(
    "ebook story.txt"
    "ebook --no-compress story.txt"
    "ebook --compression best big.txt"
    "ebook --breaks none story.txt"
    "ebook --breaks lf story.txt"
    "ebook --breaks both --translate lf-to-cr story.txt"
    "ebook --translate cr-to-lf story.txt"
    "ebook --tabs breaks --tab-breaks 3 story.txt"
    "ebook --tabs spaces --tab-spaces 7 story.txt"
    "ebook --trim left story.txt"
    "ebook --trim right story.txt"
    "ebook --trim both story.txt"
    "ebook --chinese big5-to-gb big5.txt"
    "ebook --chinese gb-to-big5 big5.txt"
    "ebook --keep-tags page.html"
    "ebook --keep-single-breaks story.txt"
    "ebook --no-auto-title story.txt"
    "ebook --no-backup story.txt"
    "ebook --keep-entities page.html"
    "ebook --remove-spaces story.txt"
    "ebook --as-text page.html"
    "ebook --bookmarks headings page.html"
    "ebook --bookmarks contents page.html"
    "ebook --bookmarks none page.html"
    "ebook --bookmarks ^Chapter story.txt"
    "ebook --reflow story.txt"
    "ebook --date-epoch palm story.txt"
    "ebook --source-encoding keep page.html"
    "ebook --source-encoding CP1252 page.html"
    "ebook --codepage CP1251 page.html"
    "ebook --out-dir walk story.txt"
    "ebook --delete-original story.txt"
    "ebook dir"
    "ebook --follow-links dir"
    "ebook --quick --title Quick"
    "ebook --no-compress --keep-tags --keep-single-breaks --no-auto-title --no-backup --keep-entities page.html story.txt"
    "extract story.pdb page.pdb"
    "extract --format epub story.pdb page.pdb"
    "extract --format html story.pdb page.pdb"
    "extract --use-title --complete-crlf story.pdb"
    "extract --chinese big5-to-gb story.pdb"
    "extract --encoding utf-8 page.pdb"
    "extract --encoding UTF-16LE page.pdb"
    "extract --bookmarks story.pdb"
    "extract --strip-tags story.pdb"
    "extract -r --out-dir dir walk"
    "extract -r --format epub --out-dir dir walk"
    "extract --out-dir walk story.pdb"
    "extract story.txt"
    "store story.txt page.html"
    "store --each story.txt page.html"
    "store --archive Books.zip dir story.txt"
    "store --date-epoch palm --out-dir walk story.txt"
    "store --codepage CP1251 --archive Kniga.zip story.txt"
    "unstore Stored.zip.pdb"
    "unstore --out-dir walk Stored.zip.pdb story.pdb"
    "merge story.pdb page.pdb"
    "merge --title Joined --type DATA --creator ABCD story.pdb page.pdb"
    "merge --output walk/Both.pdb --date-epoch palm story.pdb page.pdb"
    "merge --type \"\" story.pdb page.pdb"
    "info story.pdb"
    "info --title Renamed --attributes 0x0018 --created 2020-01-02 story.pdb"
    "info gone.pdb"
    "dump story.pdb"
    "dump story.txt"
    "users"
    "ebook gone.txt story.txt"
)

work="$root/work"
status=0
run() { # build case: the outputs, streams and status of one build in $work
    rm -rf "$work" && cp -a "$inputs" "$work"
    (cd "$work" && eval "\"$1\" $2" <"$inputs/story.txt" >"$root/out" 2>"$root/err"; echo "exit $?" >>"$root/err")
    mv "$root/out" "$work/.stdout" && mv "$root/err" "$work/.stderr"
}
day=$(date +%F)
for c in "${cases[@]}"; do
    run "$before" "$c" && rm -rf "$root/was" && mv "$work" "$root/was"
    run "$after" "$c"
    if diff -r "$root/was" "$work" >"$root/diff"; then
        written=$(diff -rq "$inputs" "$work" | grep -cv '\.std\(out\|err\)$')
        echo "same       folidex-cli $c ($written files written or changed, $(tail -1 "$work/.stderr"))"
    else
        echo "DIFFERENT  folidex-cli $c"
        sed 's/^/    /' "$root/diff" | head -20
        status=1
    fi
done
[ "$(date +%F)" = "$day" ] || { echo "the day changed during the comparison: run it again"; status=1; }
exit $status
