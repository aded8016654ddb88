# Sourced by the desktop test and benchmark scripts after x_session.sh: what a person does on the X display
# (keys held and let go, clicks, drags, all through the X server) and what they see (windows mapped, the window
# in front, the clipboard, pixels).

# How long, in seconds, a script waits for what it expects to see: minutes, as a slow or busy machine may need.
# What comes ends the wait at once, so only a step that is broken waits this long.
result_wait=120

# Waits (bounded, result_wait unless told) until a window of exactly this title is visible; prints its id. Asked
# again and again rather than with --sync: a window that goes while xdotool looks at it ends its search
# empty-handed.
visible_window() {
  local id
  for _ in $(seq $((${2:-$result_wait} * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits (bounded) until the program's log, written with TAVIMORE_TRACE_PAGE_LOADS=1, says the main window's
# page was painted: a click before it finds no page to take it.
painted() { for _ in $(seq $((result_wait * 10))); do grep -q "window main painted" "$1" && return 0; sleep 0.1; done; return 1; }
gone() { for _ in $(seq $((result_wait * 10))); do [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0; sleep 0.1; done; return 1; }
clipboard() { xclip -selection "${1:-clipboard}" -o 2>/dev/null; }
# Bounded wait until the clipboard (or the named selection) holds the text.
clipboard_is() {
  for _ in $(seq $((result_wait * 10))); do [ "$(clipboard "${2:-clipboard}")" = "$1" ] && return 0; sleep 0.1; done
  echo "  ${2:-clipboard} holds: $(clipboard "${2:-clipboard}")"
  return 1
}
user_copies() { printf '%s' "$1" | xclip -selection clipboard -i; clipboard_is "$1"; }
# Presses the keys in order, holds them, and lets them go in the reverse order: "hold 0.15 alt shift v".
hold() {
  local seconds=$1 i
  shift
  for key in "$@"; do xdotool keydown "$key"; done
  sleep "$seconds"
  for ((i = $#; i > 0; i--)); do xdotool keyup "${!i}"; done
}
# The same with the modifiers let go first and the last key after them: "hold_mods_first 2 alt shift v".
hold_mods_first() {
  local seconds=$1 i
  shift
  for key in "$@"; do xdotool keydown "$key"; done
  sleep "$seconds"
  for ((i = 1; i < $#; i++)); do xdotool keyup "${!i}"; done
  xdotool keyup "${!#}"
}
# A left-button drag within a window from one point to another, in steps as a hand moves: "drag WIN 100 80 400 300".
drag() {
  local window=$1 x0=$2 y0=$3 x1=$4 y1=$5 step
  xdotool mousemove --window "$window" "$x0" "$y0" mousedown 1
  for step in 1 2 3 4 5; do
    sleep 0.05
    xdotool mousemove --window "$window" $((x0 + (x1 - x0) * step / 5)) $((y0 + (y1 - y0) * step / 5))
  done
  sleep 0.05
  xdotool mouseup 1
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
# The box (WxH+X+Y) of the filled button in the theme's accent colour within a window (the one primary button
# a view shows), thin outlines and text in that colour worn away; 0x0 when there is none. A second argument
# WxH looks only within that much of the window's top left corner.
# Light mode fills buttons with the accent darkened to a quarter black, so white text reads on it.
accent='srgb(163,89,50)'
accent_box() {
  import -window "$1" png:- 2>/dev/null |
    convert - ${2:+-crop "$2+0+0"} -fuzz 6% -fill black +opaque "$accent" -fill white -opaque "$accent" \
      -morphology Erode Square:3 -format '%@' info: 2>/dev/null
}
# The box of the accent once the window shows it (a page still drawing, or a window mapped but not yet shown,
# shows none), waited for with a bound of result_wait.
accent_shown() {
  local box
  for _ in $(seq $((result_wait * 10))); do
    box=$(accent_box "$@")
    [ -n "$box" ] && [ "${box%%+*}" != 0x0 ] && { echo "$box"; return 0; }
    sleep 0.1
  done
  return 1
}
# A window mapped is not yet seen: the palette shows once its page has drawn (its accent is there).
palette_shown() { [ -n "$1" ] && accent_shown "$1" >/dev/null; }
click_box() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$2"
  xdotool mousemove --window "$1" $((x + w / 2)) $((y + h / 2)) click 1
}
# The colour at a point of a window, as "srgb(r,g,b)".
pixel() { import -window "$1" -crop "1x1+$2+$3" png:- 2>/dev/null | convert - -format '%[pixel:p]' info: 2>/dev/null; }
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

# Places in the main window at its first size: the welcome tour's dialog is centred, the gear sits at the top
# right. The tour shows on the first run, its veil dimming the window's corner (white without it).
tour_veiled() { [[ "$(pixel "$1" 5 5)" =~ ^(gray\(127\)|srgb\(127,127,127\))$ ]]; }
# Waits (bounded) for the tour, which a busy page may draw well after the rest of the page, and clicks its Skip
# until its veil is gone.
skip_tour() {
  local width height
  xdotool windowactivate --sync "$1" 2>/dev/null
  for _ in $(seq $((result_wait * 10))); do tour_veiled "$1" && break; sleep 0.1; done
  IFS='x' read -r width height < <(window_size "$1")
  for _ in $(seq $((result_wait * 2))); do
    xdotool mousemove --window "$1" $((width / 2 - 59)) $((height / 2 + 76)) click 1
    sleep 0.5
    tour_veiled "$1" || break
  done
}
click_gear() {
  local width
  IFS='x' read -r width _ < <(window_size "$1")
  xdotool mousemove --window "$1" $((width - 35)) 40 click 1
}

# What a person sees, frame by frame: each picture of the whole screen that differs from the one before, read
# in one request a few milliseconds apart (screen_frames of the build), into a folder, each file named by its
# moment in ms since the epoch, until stopped.
frames_start() {
  mkdir -p "$1"
  "$build_dir/tests/gtk/screen_frames" "$1" &
  frames_pid=$!
}
frames_stop() { touch "$1/stop"; wait "$frames_pid" 2>/dev/null; }
# A window's box on the screen as WxH+X+Y.
screen_box() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h "+" x "+" y}'
}
# How many pixels of a box differ between two frames (a little colour noise forgiven).
frames_differ() {
  convert "$1" -crop "$3" +repage "$1.box.png" && convert "$2" -crop "$3" +repage "$2.box.png" &&
    compare -metric AE -fuzz 10% "$1.box.png" "$2.box.png" null: 2>&1 | awk '{printf "%d\n", $1}'
}
# A box of a frame counts as the same picture as another's when at most this many pixels differ: a caret's
# blink passes, a word of other text does not.
same_picture_px=60
# Judges the frames of a folder in a box as a person sees a window appear there: "settled FILE" for the first
# frame that shows what the box shows at the end, "torn FILE" for each that shows neither that nor what the box
# showed at the start (a blank box, the previous content, a half-drawn window, a change after it settled).
judge_frames() {
  local shots before last settled="" frame
  mapfile -t shots < <(ls "$1"/*.ppm | sort)
  before=${shots[0]}
  last=${shots[${#shots[@]} - 1]}
  for frame in "${shots[@]}"; do
    if [ "$(frames_differ "$frame" "$last" "$2")" -le "$same_picture_px" ]; then
      [ -n "$settled" ] || { settled=$frame; echo "settled $frame"; }
      continue
    fi
    [ -z "$settled" ] && [ "$(frames_differ "$frame" "$before" "$2")" -le "$same_picture_px" ] && continue
    echo "torn $frame"
  done
}

# The inline palette opened as a person opens it over the editor $editor: the selection made with the keys
# given, the user's own text on the clipboard, the shortcut held 150 ms and let go while the screen is recorded
# into FOLDER, until the palette shows its accent and holds the text, and a second more. Sets
# palette_released (the last key's release, ms since the epoch) and palette_box; the palette stays open.
# Usage: record_palette_opening FOLDER TEXT KEY...
record_palette_opening() {
  local folder=$1 text=$2 overlay shown
  shift 2
  user_copies "the user's clip" >/dev/null
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool key "$@"
  clipboard_is "$text" primary >/dev/null || return 1
  xdotool keydown alt keydown shift keydown v
  sleep 0.15
  frames_start "$folder"
  xdotool keyup v keyup shift
  xdotool keyup alt
  # The copy starts only when the last key is up: the moment counts from there. Read once that key has gone
  # out and without starting a process, so a busy machine's process start is not counted as the palette's.
  palette_released=$((${EPOCHREALTIME/./} / 1000))
  overlay=$(visible_window "Tavimore Inline" 10) && palette_shown "$overlay" && clipboard_is "$text" >/dev/null
  shown=$?
  sleep 1
  frames_stop "$folder"
  [ "$shown" = 0 ] && palette_box=$(screen_box "$overlay")
}

