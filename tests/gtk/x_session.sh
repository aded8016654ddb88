# Sourced by the desktop test and benchmark scripts: starts a private X session (Xvfb on a free display,
# a session bus, openbox) and a scratch folder $work, all ended and removed on exit. Puts HOME and the XDG
# folders in $work so nothing of the user's is touched. The screen is x_screen (default 1280x1024x24).
work=$(mktemp -d /tmp/tavimore-gtk-XXXXXX)
session_pids=()
end_x_session() {
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    kill "${session_pids[i]}" 2>/dev/null
    wait "${session_pids[i]}" 2>/dev/null
  done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
  rm -rf "$work"
}
trap end_x_session EXIT

# Xvfb tells its display number through a pipe once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 5 -screen 0 "${x_screen:-1280x1024x24}" -nolisten tcp 5>"$work/display" 2>/dev/null &
session_pids+=($!)
read -r display <"$work/display"
export DISPLAY=":$display"
eval "$(dbus-launch --sh-syntax)"
# openbox runs its startup command once it manages the screen (its children inherit no descriptors).
mkfifo "$work/wm"
openbox --startup "sh -c 'echo ready > $work/wm'" >/dev/null 2>&1 &
session_pids+=($!)
read -r _ <"$work/wm"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
