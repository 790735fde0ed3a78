#!/usr/bin/env bash
# Screenshots of the real window under Xvfb: every task page, the about window and the date dialog,
# one PNG per step, taken from the X display with ImageMagick's import.
#   tools/screenshot.sh [build-folder] [output-folder] [scale]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
out=${2:-$root/$build/screens}
scale=${3:-1}
cmake --build "$root/$build" --target folidex-screentour -j2 >/dev/null
mkdir -p "$out"
samples=$(mktemp -d)
trap 'rm -rf "$samples"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT
printf 'A short story\r\n\r\nOnce upon a time.\r\n' >"$samples/story.txt"
printf '<html><title>Page</title>text</html>' >"$samples/page.html"
printf 'x' >"$samples/book.pdb"
display=:$((90 + RANDOM % 100))
width=$((800 * scale))
height=$((500 * scale))
Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display QT_SCALE_FACTOR=$scale "$root/$build/bin/folidex-screentour" "$out" "$samples"
echo "Screenshots in $out"
