#!/usr/bin/env bash
# The screenshot tour: the real window under Xvfb through every page, dialog and prompt, at each
# screen scale (QT_SCALE_FACTOR; 1 and 2 unless told) and desktop font size in points (9 unless
# told), one PNG per step in <build>/screenshots/scaleS, or font<P>-scaleS for a font other than 9
# (logo.png: the skin's header alone).
#   tools/screenshot.sh [build-folder] [output-folder] [scales] [font-sizes]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${2:-$build/screenshots}
scales=${3:-1 2}
fonts=${4:-9}
cmake --build "$build" --target folidex-screentour -j2 >/dev/null
samples=$(mktemp -d)
xvfb=""
trap 'rm -rf "$samples"; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true' EXIT
printf 'A short story\r\n\r\nOnce upon a time.\r\n' >"$samples/story.txt"
printf '<html><title>Page</title>text</html>' >"$samples/page.html"
printf 'x' >"$samples/book.pdb"
head -c 100 /dev/zero | tr '\0' '\377' >"$samples/noise.pdb"
printf 'x' >"$samples/letter.docx"
printf 'x' >"$samples/novel.epub"
printf 'Gr\303\274\303\237e aus K\303\266ln \342\200\224 \342\200\236Caf\303\251\342\200\234\r\n\320\237\321\200\320\270\320\262\320\265\321\202, \316\232\316\261\316\273\316\267\316\274\316\255\317\201\316\261\r\n' >"$samples/Grüße.txt"
# The tour's own settings file and runtime folder: it never touches the user's.
export FOLIDEX_REGISTRY=$samples/registry.reg XDG_RUNTIME_DIR=$samples
for font in $fonts; do
    for scale in $scales; do
        name=scale$scale
        [ "$font" = 9 ] || name=font$font-scale$scale
        # A screen with room for the window at the largest size the font asks for.
        room=$(((font > 9 ? font : 9) * scale))
        # A display number no other server holds, written by Xvfb once it accepts connections.
        rm -f "$samples/display"
        Xvfb -displayfd 3 -screen 0 "$((800 * room / 9))x$((500 * room / 9))x24" -nolisten tcp \
            3>"$samples/display" >/dev/null 2>&1 &
        xvfb=$!
        for _ in $(seq 50); do
            [ -s "$samples/display" ] && break
            sleep 0.1
        done
        display=:$(head -1 "$samples/display")
        rm -rf "${out:?}/$name"
        DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
            "$build/bin/folidex-screentour" "$out/$name" "$samples" --desktop-font "$font"
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=""
        echo "Screenshots at scale $scale, desktop font $font pt, in $out/$name"
    done
done
