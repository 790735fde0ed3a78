# Sourced by the window's desktop checks: private settings, runtime and user folders below $work, and
# an X display of its own (Xvfb) with a window manager (openbox), their process ids added to pids.
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export FOLIDEX_REGISTRY=$work/registry.reg XDG_RUNTIME_DIR=$work/run HOME=$work/home
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR

export DISPLAY=:$((200 + RANDOM % 300))
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
