#!/usr/bin/env bash
# make run: starts the Folidex window. Without a display it says so and makes e-books from the
# sample texts with folidex-cli instead, so the run still shows the engine at work.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/$build/bin/folidex" "${@:2}"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): run 'make run' from a desktop session to open"
echo "the window, or 'tools/screenshot.sh $build' to see its pages under Xvfb."
out="$root/$build/samples-out"
mkdir -p "$out"
"$root/$build/bin/folidex-cli" ebook --out-dir "$out" "$root"/resources/samples/*.txt
echo "E-books written to $out"
