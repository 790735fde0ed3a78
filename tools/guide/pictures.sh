#!/usr/bin/env bash
# The user guide's pictures: the screenshot tour at scale 1, each chosen step cut to the window (and the
# dialog over it) and kept in docs/pictures/. Run by make guide-pictures after the window's look changes.
#   tools/guide/pictures.sh [build-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
"$root/tools/screenshot.sh" "$build" "$shots" 1 >/dev/null
declare -A pictures=(
    [welcome]=00-welcome
    [editor]=10-ebook-page1
    [ebook]=10-ebook-page2
    [extract]=20-extract-page2
    [store]=31-storage-page0
    [header]=52-header-attributes
    [merge]=60-merge-page0
    [results]=75-results-written-skipped-failed
)
mkdir -p "$root/docs/pictures"
for name in "${!pictures[@]}"; do
    # The screen around the window is black: cut it off. No dates in the file, so a picture that did not
    # change stays the same bytes.
    convert "$shots/scale1/${pictures[$name]}.png" -trim +repage -strip "$root/docs/pictures/$name.png"
done
echo "Pictures of the guide in docs/pictures/"
