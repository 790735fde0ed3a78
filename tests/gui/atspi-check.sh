#!/usr/bin/env bash
# The window as a screen reader meets it: the real program on an X display with a window manager,
# its accessibility tree read through AT-SPI on a private session bus by atspi_check.py.
#   tests/gui/atspi-check.sh PATH-TO-folidex
# Exits 77 (skipped) when Xvfb, openbox, xdotool, dbus-run-session, the AT-SPI bus or Python's AT-SPI
# binding is missing.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
# The system's Python, which has the distribution's bindings.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
    { echo "skipped: the AT-SPI binding for Python (gir1.2-atspi-2.0, python3-gi) is not installed"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # The bus's own helpers may still be leaving their sockets.
    for _ in $(seq 20); do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT

. "$here/private-desktop.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# An address book, handed over as the file manager's "Open with" does: the window starts on the
# header page with it shown.
"$python" -c 'import struct, sys
sys.stdout.buffer.write(b"Addresses".ljust(32, b"\0") + struct.pack(">HHIIIIII", 0, 1, 0, 0, 0, 0, 0, 0)
                        + b"DATAaddr" + struct.pack(">IIH", 0, 0, 0) + b"\0\0")' >"$work/home/addresses.pdb"
printf '%s\r\n' "$work/home/addresses.pdb" >"$work/run/2Folidex1.temp"

# The bus, the program and the check in one private session; the session ends with the check.
export program python here launcher
dbus-run-session -- bash -c '
    "$launcher" --launch-immediately >/dev/null 2>&1 &
    launcher_pid=$!
    "$program" "$XDG_RUNTIME_DIR/2Folidex1.temp" >"$HOME/folidex.log" 2>&1 &
    folidex=$!
    timeout 20 xdotool search --sync --onlyvisible --name "^Folidex v" >/dev/null || { echo "FAIL: no window"; exit 1; }
    status=0
    timeout 240 "$python" "$here/atspi_check.py" "$@" || status=$?
    kill "$folidex" 2>/dev/null || true
    wait "$folidex" 2>/dev/null || true
    kill "$launcher_pid" 2>/dev/null || true
    wait "$launcher_pid" 2>/dev/null || true
    exit $status
' atspi-check "${@:2}" 2> >(grep -v "fd limit\|Activating service\|Successfully activated\|SpiRegistry" >&2)
echo "ok: every page named, valued and told apart through AT-SPI"
