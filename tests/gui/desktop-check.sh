#!/usr/bin/env bash
# The real program on an X display with a window manager (Xvfb and openbox), driven by xdotool:
#   1. minimized by the window manager while a box (About) is open, a second start brings it back;
#   2. a folder typed into the e-book page's folder field, reached by clicking its centre, is in the
#      settings file as "Doc_LF" after SIGTERM.
#   tests/gui/desktop-check.sh PATH-TO-folidex
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -euo pipefail
program=$1
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy of the program in a folder of its own, and private settings, runtime and user folders.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/private-desktop.sh"
mkdir -p "$work/program" "$work/books"
cp "$program" "$work/program/folidex"
sleep 1

"$work/program/folidex" >"$work/folidex.log" 2>&1 &
folidex=$!
pids+=($folidex)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Folidex v' | head -1) || fail "no window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y: the window's top left on the screen

# A left click at a point of the window, in its own coordinates.
click() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.4
}
visible() { xdotool search --onlyvisible --name '^Folidex v' 2>/dev/null | grep -qx "$window"; }

# 1. The About box (Ctrl+F1) open, the window minimized by the window manager, then a second start.
xdotool windowactivate --sync "$window" key ctrl+F1
timeout 20 xdotool search --sync --onlyvisible --name '^About Folidex' >/dev/null || fail "Ctrl+F1 showed no box"
xdotool windowminimize --sync "$window"
for _ in $(seq 50); do visible || break; sleep 0.1; done
visible && fail "the window did not minimize"
timeout 20 "$work/program/folidex" || fail "the second start did not end"
for _ in $(seq 200); do visible && break; sleep 0.1; done
visible || fail "a second start left the window minimized while a box was open"
# The box is still the one to close.
xdotool key --clearmodifiers Escape
sleep 0.5

# 2. Make e-Book, Next to "Save files to", "In the follow directory", then the folder field's centre.
click 24 75                                # task button 1
click $((60 + 228 + 45)) $((45 + 183 + 8)) # Next
click $((60 + 131 + 24)) $((45 + 1 + 90 + 9))   # L3's round button
click $((60 + 131 + 34 + 102)) $((45 + 1 + 109 + 10)) # Folder1's centre
folder=$work/books/
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$folder"
sleep 0.5
kill -TERM "$folidex"
for _ in $(seq 100); do kill -0 "$folidex" 2>/dev/null || break; sleep 0.1; done
kill -0 "$folidex" 2>/dev/null && fail "folidex did not end on SIGTERM"
grep -qxF "\"Doc_LF\"=\"$folder\"" "$FOLIDEX_REGISTRY" ||
    fail "Doc_LF is not $folder: $(grep Doc_LF "$FOLIDEX_REGISTRY" 2>/dev/null || echo missing)"
grep -qx '"Doc_L"=dword:00000002' "$FOLIDEX_REGISTRY" || fail "Doc_L is not 2 (In the follow directory)"
echo "ok: restored during a box; Doc_LF=$folder after SIGTERM"
