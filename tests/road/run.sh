#!/usr/bin/env bash
# The main road on the real program (GTK host) under a private Xvfb with openbox, driven as a person drives
# it: keys go down, are held and come up through the X server (xdotool keydown/keyup with pauses), so the
# program sees them through its own key grab. Judged by what a person sees: the windows mapped, the window in
# front (_NET_ACTIVE_WINDOW) and the stacking order (_NET_CLIENT_LIST_STACKING), the clipboard, and the
# editor's text read back through the editor's own copy. Usage: tests/road/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=road
source "$root/tests/gtk/checks.sh" "${1:-build}"

for tool in Xvfb openbox xdotool xwininfo xprop xset xclip dbus-launch mousepad xterm import; do
  if ! command -v "$tool" >/dev/null; then
    echo "road: $tool is not installed: desktop road skipped"
    finish
  fi
done
[ -x "$bin" ] || { echo "road: no program at $bin: desktop road skipped"; finish; }

source "$root/tests/gtk/x_session.sh"
# Keys held for 600 ms repeat, as on most desktops (Xvfb's own delay is 660 ms).
xset r rate 300 25

visible_window() { timeout "${2:-20}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
gone() { for _ in $(seq 50); do [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0; sleep 0.1; done; return 1; }
clipboard() { xclip -selection "${1:-clipboard}" -o 2>/dev/null; }
# Bounded wait until the clipboard (or the named selection) holds the text.
clipboard_is() {
  for _ in $(seq 50); do [ "$(clipboard "${2:-clipboard}")" = "$1" ] && return 0; sleep 0.1; done
  echo "  ${2:-clipboard} holds: $(clipboard "${2:-clipboard}")"
  return 1
}
# Presses the keys in order, holds them, and lets them go in the reverse order: "hold 0.15 alt shift v".
hold() {
  local seconds=$1 i
  shift
  for key in "$@"; do xdotool keydown "$key"; done
  sleep "$seconds"
  for ((i = $#; i > 0; i--)); do xdotool keyup "${!i}"; done
}
# What the user does to close the palette: click it, press Escape.
close_palette() {
  local overlay
  overlay=$(visible_window "Tavimore Inline" 1)
  [ -n "$overlay" ] || return 0
  xdotool windowactivate --sync "$overlay" 2>/dev/null
  xdotool key Escape
  gone "Tavimore Inline"
}
# The editor's whole text, copied by the editor itself.
editor_text() {
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  clipboard
}
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*')"; }
# Whether the first window is above the second in the window manager's stacking order.
above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' '\n' | while read -r id; do printf '%d\n' "$id"; done)
  local first second
  first=$(grep -nx "$1" <<<"$order" | cut -d: -f1)
  second=$(grep -nx "$2" <<<"$order" | cut -d: -f1)
  [ -n "$first" ] && [ -n "$second" ] && [ "$first" -gt "$second" ]
}
user_copies() { printf '%s' "$1" | xclip -selection clipboard -i; clipboard_is "$1"; }

"$bin" --data-dir="$work/app" >"$work/app.log" 2>&1 &
session_pids+=($!)
main=$(visible_window "Bexona Tavimore" 60)
check "the main window maps" test -n "$main"
[ -n "$main" ] || { cat "$work/app.log"; finish; }
xdotool windowminimize --sync "$main"

printf 'hello world' >"$work/road.txt"
env XDG_CONFIG_HOME="$work/editor" XDG_DATA_HOME="$work/editor" XDG_CACHE_HOME="$work/editor" GSETTINGS_BACKEND=memory \
  mousepad --disable-server "$work/road.txt" >/dev/null 2>&1 &
session_pids+=($!)
editor=$(visible_window ".*road.txt.*" 30)
check "the editor maps" test -n "$editor"
[ -n "$editor" ] || finish
sleep 0.5

# The inline shortcut held as a person holds it (about 150 ms), and once past the X auto-repeat delay (600
# ms). The palette writes the text it acts on to the clipboard, so the clipboard tells which text it got.
for seconds in 0.15 0.6; do
  user_copies "the user's clip"
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool key ctrl+End shift+ctrl+Left
  clipboard_is "world" primary
  hold "$seconds" alt shift v
  check "Alt+Shift+V held ${seconds}s opens the palette" test -n "$(visible_window "Tavimore Inline" 10)"
  check "the palette acts on the selected word, not on the old clipboard" clipboard_is "world"
  close_palette
  text=$(editor_text)
  check "the editor's text is untouched, no stray character (\"$text\")" test "$text" = "hello world"
done

# The panel shortcut with the panel minimised, and then with the panel open under the editor the user
# clicked into.
for from in "from minimised" "after a click into the editor"; do
  [ "$from" = "from minimised" ] && xdotool windowminimize --sync "$main"
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool mousemove --window "$editor" 200 120 click 1
  sleep 0.3
  hold 0.15 alt v
  for _ in $(seq 30); do [ "$(active)" = "$main" ] && above "$main" "$editor" && break; sleep 0.1; done
  check "Alt+V $from: the panel is the active window" test "$(active)" = "$main"
  check "Alt+V $from: the panel is above the editor" above "$main" "$editor"
done

# The capture shortcut opens the capture overlay; Escape ends it.
xdotool windowactivate --sync "$editor" 2>/dev/null
hold 0.15 alt shift s
capture=$(visible_window "Tavimore Capture" 10)
check "Alt+Shift+S held 0.15s opens the capture overlay" test -n "$capture"
if [ -n "$capture" ]; then
  xdotool windowactivate --sync "$capture" 2>/dev/null
  xdotool key Escape
  check "Escape closes the capture overlay" gone "Tavimore Capture"
fi

# In xterm the selection is read from PRIMARY (Ctrl+C would interrupt the program in it).
xterm -title "road terminal" -e sh -c 'echo terminal words; exec cat' &
session_pids+=($!)
terminal=$(visible_window "road terminal" 30)
check "xterm maps" test -n "$terminal"
if [ -n "$terminal" ]; then
  user_copies "the user's clip"
  xdotool windowactivate --sync "$terminal" 2>/dev/null
  # A triple click on the first line selects it.
  xdotool mousemove --window "$terminal" 30 8 click --repeat 3 --delay 60 1
  clipboard_is "terminal words" primary
  hold 0.15 alt shift v
  check "Alt+Shift+V in xterm opens the palette" test -n "$(visible_window "Tavimore Inline" 10)"
  check "the palette acts on the terminal's selected line" clipboard_is "terminal words"
  close_palette
fi

mkdir -p "$root/artifacts"
import -window root "$root/artifacts/road-desktop.png" 2>/dev/null
finish
