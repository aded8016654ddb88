#!/usr/bin/env bash
# The main road on the real program (GTK host) under a private Xvfb with openbox, driven as a person drives
# it: keys go down, are held and come up through the X server (xdotool keydown/keyup with pauses), so the
# program sees them through its own key grab. Judged by what a person sees: the windows mapped, the window in
# front (_NET_ACTIVE_WINDOW) and the stacking order (_NET_CLIENT_LIST_STACKING), the clipboard, and the
# editor's text read back through the editor's own copy. AI answers come from a local Ollama stand-in that the
# user picks in Settings on the first run. Usage: tests/road/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=road
source "$root/tests/gtk/checks.sh" "${1:-build}"
source "$root/scripts/node-env.sh"

needs_tools "desktop road" Xvfb openbox xdotool xwininfo xprop xset xclip dbus-launch mousepad xterm import convert node
needs_program "desktop road"

source "$root/tests/gtk/x_session.sh"
# Keys held for 600 ms repeat, as on most desktops (Xvfb's own delay is 660 ms).
xset r rate 300 25

source "$root/tests/gtk/person.sh"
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

# A local Ollama stand-in, the provider the user picks below (the desktop build has no offline one).
node "$root/tests/road/fake_ollama.mjs" >"$work/ollama.log" &
session_pids+=($!)
for _ in $(seq $((result_wait * 10))); do [ -s "$work/ollama.log" ] && break; sleep 0.1; done
ollama_port=$(head -1 "$work/ollama.log")

"$bin" --data-dir="$work/app" >"$work/app.log" 2>&1 &
session_pids+=($!)
main=$(visible_window "Bexona Tavimore" 60)
check "the main window maps" test -n "$main"
[ -n "$main" ] || { cat "$work/app.log"; finish; }

# First run: the user skips the welcome tour, opens Settings (the gear, which lands on AI while nobody is
# signed in), picks the Ollama card, types the server's address into the field two tabs on, leaves it (which
# lists the models) and saves. Places are those of the main window's first size (the card's is fixed): Save
# sits at the bottom right.
skip_tour "$main"
IFS='x' read -r width height < <(window_size "$main")
click_gear "$main"
sleep 0.8
xdotool mousemove --window "$main" 300 450 click 1
sleep 0.3
xdotool key Tab Tab ctrl+a
xdotool type --delay 10 "http://127.0.0.1:$ollama_port"
xdotool key Tab
for _ in $(seq $((result_wait * 10))); do grep -q "GET /api/tags" "$work/ollama.log" && break; sleep 0.1; done
check "Settings -> AI -> Ollama with the typed address lists the server's models" grep -q "GET /api/tags" "$work/ollama.log"
xdotool mousemove --window "$main" $((width - 113)) $((height - 59)) click 1
sleep 0.3
xdotool windowminimize --sync "$main"

printf 'hello world' >"$work/road.txt"
env XDG_CONFIG_HOME="$work/editor" XDG_DATA_HOME="$work/editor" XDG_CACHE_HOME="$work/editor" GSETTINGS_BACKEND=memory \
  mousepad --disable-server "$work/road.txt" >/dev/null 2>&1 &
session_pids+=($!)
editor=$(visible_window ".*road.txt.*")
check "the editor maps" test -n "$editor"
[ -n "$editor" ] || finish
sleep 0.5

# The inline shortcut held as a person holds it (about 150 ms), once past the X auto-repeat delay (600 ms),
# and held long (1.2, 2 and 4 s), its letter let go first or its modifiers first. The palette writes the text
# it acts on to the clipboard, so the clipboard tells which text it got.
inline_round() {
  local how=$1 seconds=$2 label=$3
  user_copies "the user's clip"
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool key ctrl+End shift+ctrl+Left
  clipboard_is "world" primary
  "$how" "$seconds" alt shift v
  local overlay
  overlay=$(visible_window "Tavimore Inline")
  check "Alt+Shift+V held ${seconds}s$label opens the palette" palette_shown "$overlay"
  check "the palette acts on the selected word, not on the old clipboard" clipboard_is "world"
  close_palette
  text=$(editor_text)
  check "the editor's text is untouched, no stray character (\"$text\")" test "$text" = "hello world"
}
for seconds in 0.15 0.6 1.2 2 4; do inline_round hold "$seconds" ""; done
for seconds in 1.2 2 4; do inline_round hold_mods_first "$seconds" ", modifiers let go first"; done
# Every core busy with another program for the seconds of one 2 s hold.
busy=()
for _ in $(seq "$(nproc)"); do
  timeout 15 sh -c 'while :; do :; done' &
  busy+=($!)
done
inline_round hold 2 " with every core busy"
for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done

# The palette's first frame, read from the screen as a person sees it from the keys' release on, over 10
# openings, a long and a short selection in turn: every frame of its box shows either what was there before or
# the palette as it settles (never a blank box, the previous text or a half-drawn palette), and the settled
# palette differs from the one before it (it shows the new text). Frames that fail are kept in artifacts/.
first_frames=0
new_text=0
previous=""
for round in $(seq 10); do
  if ((round % 2)); then text="hello world" keys=(ctrl+a); else text="world" keys=(ctrl+End shift+ctrl+Left); fi
  frames="$work/first-frames-$round"
  record_palette_opening "$frames" "$text" "${keys[@]}" || { close_palette; continue; }
  settled=""
  torn=0
  while read -r kind frame; do
    if [ "$kind" = settled ]; then settled=$frame; continue; fi
    torn=$((torn + 1))
    mkdir -p "$root/artifacts"
    convert "$frame" -crop "$palette_box" +repage "$root/artifacts/road-palette-frame-$round-$(basename "$frame" .ppm).png"
  done < <(judge_frames "$frames" "$palette_box")
  [ "$torn" = 0 ] && [ -n "$settled" ] && first_frames=$((first_frames + 1))
  if [ -z "$previous" ] || [ "$(frames_differ "$settled" "$previous" "$palette_box")" -gt "$same_picture_px" ]; then
    new_text=$((new_text + 1))
  fi
  previous=$settled
  close_palette
done
check "10 palettes, long and short selections in turn: every frame from the keys' release shows what was below or the settled palette ($first_frames of 10)" test "$first_frames" = 10
check "each settled palette differs from the one before: it shows the new text ($new_text of 10)" test "$new_text" = 10

# The palette's first action runs on the selection, and "Copy & Paste" puts the answer in its place: the user
# clicks the primary button, then the one the answer brings.
run_and_paste() {
  local overlay chip box
  overlay=$(visible_window "Tavimore Inline")
  [ -n "$overlay" ] || return 1
  chip=$(accent_shown "$overlay") || return 1
  click_box "$overlay" "$chip"
  for _ in $(seq $((result_wait * 10))); do
    box=$(accent_box "$overlay")
    [ "${box%%+*}" != 0x0 ] && [ "$box" != "$chip" ] && break
    sleep 0.1
  done
  [ "$box" != "$chip" ] || return 1
  click_box "$overlay" "$box"
  gone "Tavimore Inline"
}
xdotool windowactivate --sync "$editor" 2>/dev/null
xdotool key ctrl+End shift+ctrl+Left
clipboard_is "world" primary
hold 0.15 alt shift v
check "Copy & Paste in the palette closes it" run_and_paste
close_palette
text=$(editor_text)
check "the answer replaces the selected word in the editor (\"$text\")" test "$text" = "hello WORLD"

# A selection over the length limit: the palette's action asks first. Escape sends nothing and leaves the
# palette open; the question's "Send anyway" (its one accent button) sends the text. The editor's text is not
# read again after this.
chats() { grep -c "POST /api/chat" "$work/ollama.log"; }
# Clicks the palette's primary action and prints the box of the question's accent button once the question
# is all there: its "Send anyway" sits in the right half, and the chip (left) has gone under the dimmed ground.
ask_long() {
  local overlay chip box w x width
  overlay=$(visible_window "Tavimore Inline") || return 1
  xdotool windowactivate --sync "$overlay" 2>/dev/null
  chip=$(accent_shown "$overlay") || return 1
  click_box "$overlay" "$chip"
  IFS='x' read -r width _ < <(window_size "$overlay")
  for _ in $(seq $((result_wait * 10))); do
    box=$(accent_box "$overlay")
    IFS='x+' read -r w _ x _ <<<"$box"
    [ "$w" != 0 ] && [ "$x" -gt $((width / 2)) ] && { echo "$box"; return 0; }
    sleep 0.1
  done
  return 1
}
long=$(printf 'word %.0s' $(seq 20001))
user_copies "$long"
xdotool windowactivate --sync "$editor" 2>/dev/null
xdotool key ctrl+a ctrl+v
user_copies "the user's clip"
xdotool windowactivate --sync "$editor" 2>/dev/null
xdotool key ctrl+a
hold 0.15 alt shift v
check "Alt+Shift+V on a selection of ${#long} characters opens the palette on it" clipboard_is "$long"
before=$(chats)
check "its action asks before sending" test -n "$(ask_long)"
xdotool key Escape
check "Escape leaves the palette open" test -n "$(visible_window "Tavimore Inline" 2)"
check "and sends nothing" test "$(chats)" -eq "$before"
close_palette
xdotool windowactivate --sync "$editor" 2>/dev/null
hold 0.15 alt shift v
send=$(ask_long)
check "asked again, the question's Send anyway is there" test -n "$send"
[ -n "$send" ] && click_box "$(visible_window "Tavimore Inline" 2)" "$send"
for _ in $(seq $((result_wait * 10))); do [ "$(chats)" -gt "$before" ] && break; sleep 0.1; done
check "Send anyway sends the text" test "$(chats)" -eq $((before + 1))
close_palette

# The panel shortcut with the panel minimised, and then with the panel open under the editor the user
# clicked into.
for from in "from minimised" "after a click into the editor"; do
  [ "$from" = "from minimised" ] && xdotool windowminimize --sync "$main"
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool mousemove --window "$editor" 200 120 click 1
  sleep 0.3
  hold 0.15 alt v
  for _ in $(seq $((result_wait * 10))); do [ "$(active)" = "$main" ] && above "$main" "$editor" && break; sleep 0.1; done
  check "Alt+V $from: the panel is the active window" test "$(active)" = "$main"
  check "Alt+V $from: the panel is above the editor" above "$main" "$editor"
done

# The capture shortcut opens the capture overlay; Escape ends it.
xdotool windowactivate --sync "$editor" 2>/dev/null
hold 0.15 alt shift s
capture=$(visible_window "Tavimore Capture")
check "Alt+Shift+S held 0.15s opens the capture overlay" test -n "$capture"
if [ -n "$capture" ]; then
  xdotool windowactivate --sync "$capture" 2>/dev/null
  xdotool key Escape
  check "Escape closes the capture overlay" gone "Tavimore Capture"
fi

# In xterm the selection is read from PRIMARY (Ctrl+C would interrupt the program in it).
xterm -title "road terminal" -e sh -c 'echo terminal words; exec cat' &
session_pids+=($!)
terminal=$(visible_window "road terminal")
check "xterm maps" test -n "$terminal"
if [ -n "$terminal" ]; then
  user_copies "the user's clip"
  xdotool windowactivate --sync "$terminal" 2>/dev/null
  # A triple click on the first line selects it.
  xdotool mousemove --window "$terminal" 30 8 click --repeat 3 --delay 60 1
  clipboard_is "terminal words" primary
  hold 0.15 alt shift v
  check "Alt+Shift+V in xterm opens the palette" palette_shown "$(visible_window "Tavimore Inline")"
  check "the palette acts on the terminal's selected line" clipboard_is "terminal words"
  check "Copy & Paste in the palette over xterm closes it" run_and_paste
  close_palette
  # The answer is typed at cat's prompt, the line under the first; a triple click there selects what shows.
  # xterm opens 24 rows high inside a border of 2 pixels.
  line_height=$((($(xwininfo -id "$terminal" | sed -n 's/.*Height: //p') - 4) / 24))
  xdotool mousemove --window "$terminal" 30 $((8 + line_height)) click --repeat 3 --delay 60 1
  check "the answer appears at the terminal's prompt" clipboard_is "TERMINAL WORDS" primary
fi

mkdir -p "$root/artifacts"
import -window root "$root/artifacts/road-desktop.png" 2>/dev/null
finish
