# Sourced by the window's desktop checks: private settings, runtime and user folders below $work, and
# an X display of its own (Xvfb) with a window manager (openbox), their process ids added to pids.
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export FOLIDEX_REGISTRY=$work/registry.reg XDG_RUNTIME_DIR=$work/run HOME=$work/home
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR

# Xvfb takes a display number no other server holds (checks run side by side, and a killed server may
# leave its lock behind) and writes it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
