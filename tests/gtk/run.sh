#!/usr/bin/env bash
# Desktop tests of the real program on the GTK host, under a private Xvfb with openbox and a session bus:
# start-up and the window table, the window icon, a second launch with an option it does not know, the
# panel shortcut pressed with xdotool, the tray icon's left click and quitting from its menu (both over
# D-Bus, as a tray host does it, with a stand-in watcher), the real front end's pages ready without
# script errors, and a SIGTERM as a session's end sends it losing nothing. Keeps a screenshot of the main window in artifacts/. Usage: tests/gtk/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=gtk
source "$root/tests/gtk/checks.sh" "${1:-build}"

needs_tools "desktop tests" Xvfb openbox xdotool xwininfo xprop import dbus-launch gdbus
needs_program "desktop tests"

source "$root/tests/gtk/x_session.sh"

source "$root/tests/gtk/person.sh"

# A tray host's watcher, there before the program as on a desktop with a panel.
"$build_dir/tests/gtk/fake_status_watcher" >"$work/watcher.log" 2>&1 &
session_pids+=($!)
for _ in $(seq $((result_wait * 10))); do grep -q "^ready" "$work/watcher.log" && break; sleep 0.1; done

data="$work/app"
TAVIMORE_WEBVIEW_CONSOLE=1 TAVIMORE_TRACE_PAGE_LOADS=1 "$bin" --data-dir="$data" >"$work/app.log" 2>&1 &
app=$!
session_pids+=($app)

main=$(visible_window "Bexona Tavimore")
check "the main window maps with its title" test -n "$main"
if [ -z "$main" ]; then
  if grep -q "no GTK host" "$work/app.log"; then echo "gtk: this build has no GTK host: desktop tests skipped"; fi
  cat "$work/app.log"
  finish
fi
geometry=$(xwininfo -id "$main")
check "the main window is 980 x 760" \
  bash -c 'grep -q "Width: 980" <<<"$1" && grep -q "Height: 760" <<<"$1"' _ "$geometry"
others_hidden() {
  local title
  for title in "Tavimore Inline" "Tavimore Capture" "Tavimore Image" "Tavimore Voice"; do
    [ -z "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)" ] || return 1
  done
}
check "the four other windows stay unmapped" others_hidden

convert_bin=$(command -v /usr/bin/convert || command -v convert)
# The window icon as the window manager reads it (_NET_WM_ICON: width, height, then ARGB pixels) is the
# 32 px brand mark, pixel for pixel.
mark_icon=$( { echo 32; echo 32; "$convert_bin" "$root/icons/icon-32.png" -depth 8 rgba:- |
  od -An -v -tu1 -w4 | awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'; } | paste -sd,)
window_icon() { xprop -id "$1" -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON | sed 's/^_NET_WM_ICON[^=]*=//; s/ //g'; }
check "the main window's icon is the brand mark" test "$(window_icon "$main")" = "$mark_icon"

# Docks and panels group a window with its launcher when the entry's StartupWMClass is the window's class.
entry_class=$(sed -n 's/^StartupWMClass=//p' "$root/packaging/app.tavimore.desktop.desktop.in")
wm_class() { xprop -id "$1" WM_CLASS | sed 's/^WM_CLASS(STRING) = //'; }
check "the main window's WM_CLASS ends with the desktop entry's StartupWMClass ($entry_class)" \
  test "$(wm_class "$main")" = "\"tavimore\", \"$entry_class\""

# A second launch, with an option this program does not know and a bad value, hands over to the first, which
# shows its main window again, ends with 0 and says nothing but that it handed over.
xdotool windowminimize --sync "$main"
"$bin" --data-dir "$data" --some-flag --port=abc >"$work/second.log" 2>&1
second=$?
if [ "$second" -ne 0 ]; then cat "$work/second.log"; fi
check "a second launch with an unknown option ends with 0" test "$second" -eq 0
check "it prints only its hand-over" test "$(cat "$work/second.log")" = "tavimore: handed over to the instance already running on $data"
check "a second launch shows the first one's main window" test -n "$(visible_window "Bexona Tavimore")"

# The panel shortcut (Alt+V) brings the main window back.
xdotool windowminimize --sync "$main"
xdotool key alt+v
check "Alt+V pressed with xdotool shows the main window" test -n "$(visible_window "Bexona Tavimore")"

mkdir -p "$root/artifacts"
xdotool windowactivate --sync "$main" 2>/dev/null
import -window "$main" "$root/artifacts/gtk-main-window.png" 2>/dev/null
check "a screenshot of the main window is kept" test -s "$root/artifacts/gtk-main-window.png"

# Quick copies in another program are each recorded once, in order: 20 texts copied 0.4 s apart with xclip
# end up as 20 rows of the history, read with sqlite3 once it holds the last one. The panel is put away
# first, and a copy is made until one is saved: a copy made while the panel takes or still holds the focus
# is only loaded into its input, not saved.
burst_rows() {
  sqlite3 "$data/tavimore.sqlite3" "SELECT text FROM clipboard_history WHERE text LIKE 'burst copy %' ORDER BY id" 2>/dev/null
}
saved() { [ "$(sqlite3 "$data/tavimore.sqlite3" "SELECT count(*) FROM clipboard_history WHERE text = '$1'" 2>/dev/null)" = 1 ]; }
if command -v sqlite3 >/dev/null && command -v xclip >/dev/null; then
  xdotool windowminimize --sync "$main"
  for n in $(seq 10); do
    printf 'a copy before the burst %d' "$n" | xclip -selection clipboard -i
    for _ in $(seq 20); do saved "a copy before the burst $n" && break 2; sleep 0.1; done
  done
  for i in $(seq 20); do
    printf 'burst copy %02d of a quick hand' "$i" | xclip -selection clipboard -i
    sleep 0.4
  done
  for _ in $(seq $((result_wait * 10))); do burst_rows | grep -q '^burst copy 20 ' && break; sleep 0.1; done
  check "20 copies 0.4 s apart are 20 rows of the history, in order (found: $(burst_rows | cut -c12-13 | paste -sd' '))" \
    test "$(burst_rows)" = "$(for i in $(seq 20); do printf 'burst copy %02d of a quick hand\n' "$i"; done)"
fi

# Owners that misbehave. One offers 50 MB and drips it, 16 bytes every 0.9 s: a normal copy made after our
# read of it began is recorded while that owner still drips, its read ended by the new copy (no line says
# it was given up for taking too long). Left alone, such a read is given up at its time bound with one
# line, and the next copy is recorded. Then a program takes the clipboard 5,000 times in 15 s: a normal copy
# 5 s later is recorded; the time it took and the memory of the program's processes before and after are
# printed, not judged.
owner="$build_dir/tests/gtk/clipboard_owner"
if command -v sqlite3 >/dev/null && command -v xclip >/dev/null && [ -x "$owner" ]; then
  source "$root/bench/common/process_stats.sh"
  xdotool windowminimize --sync "$main"
  gave_up() { grep -c "gave up a copy" "$work/app.log"; }
  recorded() { for _ in $(seq 600); do saved "$1" && return 0; sleep 0.1; done; return 1; }
  "$owner" drip 52428800 16 900 >"$work/drip.log" 2>&1 &
  dripper=$!
  session_pids+=("$dripper")
  for _ in $(seq 100); do grep -q "^serving" "$work/drip.log" && break; sleep 0.1; done
  check "the program begins to read the dripping owner's text" grep -q "^serving" "$work/drip.log"
  sleep 1
  printf 'a normal copy while an owner drips' | xclip -selection clipboard -i
  check "a normal copy after a dripping owner is recorded" recorded "a normal copy while an owner drips"
  check "... while that owner still drips, and nothing was given up" \
    bash -c 'kill -0 "$1" && ! grep -q "^done" "$2" && [ "$3" = 0 ]' _ "$dripper" "$work/drip.log" "$(gave_up)"

  "$owner" drip 52428800 16 900 >"$work/drip2.log" 2>&1 &
  session_pids+=($!)
  for _ in $(seq 300); do [ "$(gave_up)" -ge 1 ] && break; sleep 0.1; done
  check "a dripping owner left alone has its copy given up with one line (lines: $(gave_up))" test "$(gave_up)" = 1
  printf 'the copy after a copy given up' | xclip -selection clipboard -i
  check "the next copy is recorded" recorded "the copy after a copy given up"

  storm_rows() { sqlite3 "$data/tavimore.sqlite3" "SELECT count(*) FROM clipboard_history WHERE text LIKE 'storm copy %'" 2>/dev/null; }
  before=$(memory_mib "$app")
  "$owner" storm 5000 15 "storm copy" >"$work/storm.log" 2>&1 &
  session_pids+=($!)
  for _ in $(seq 1200); do grep -q "^storm over" "$work/storm.log" && break; sleep 0.1; done
  check "the storm of 5,000 owner changes ran" grep -q "^storm over" "$work/storm.log"
  sleep 5
  copied_at=$(date +%s%N)
  printf 'a copy 5 s after a storm' | xclip -selection clipboard -i
  check "a normal copy 5 s after the storm is recorded" recorded "a copy 5 s after a storm"
  echo "gtk: the copy after the storm was recorded after $((($(date +%s%N) - copied_at) / 1000000)) ms;" \
    "$(storm_rows) of the 5,000 storm copies were recorded"
  echo "gtk: the program's processes before the storm: $before; just after it: $(memory_mib "$app")"
fi

# Without a compositor the capture overlay shows a frozen picture of the screen under its dimming veil, not
# black: paint the desktop, open the overlay with its shortcut, and read a pixel far from its toolbar. The
# picture is let go when the overlay hides, so a second showing over another colour shows that colour, and
# no frame of its opening, as recorded from the screen, shows the picture of the showing before.
pixel=""
# The frozen colour under the veil in a picture of the screen: its own channel darker than the bare root's 204,
# the other low.   frozen_in FILE OWN OTHER
frozen_in() {
  pixel=$("$convert_bin" "$1" -crop 1x1+20+500 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: 2>/dev/null)
  read -r r g b <<<"$pixel"
  local own=${!2:-0} other=${!3:-255}
  [ "$own" -gt 100 ] && [ "$own" -lt 200 ] && [ "$other" -lt 80 ]
}
frozen_under_veil() { import -window root "$work/capture.png" 2>/dev/null && frozen_in "$work/capture.png" "$@"; }
# No frame in FOLDER shows the frozen colour.   no_frame_frozen FOLDER OWN OTHER
no_frame_frozen() {
  local frame
  for frame in "$1"/*.ppm; do
    ! frozen_in "$frame" "$2" "$3" || return 1
  done
}
overlay=""
last=""
for colour in "#cc3333 r g red" "#3333cc b r blue"; do
  read -r root_colour own other name <<<"$colour"
  command -v xsetroot >/dev/null && xsetroot -solid "$root_colour"
  frames_start "$work/capture-$name"
  xdotool key alt+shift+s
  overlay=$(visible_window "Tavimore Capture")
  # Bounded: the picture appears once the page has taken its new style.
  for _ in $(seq $((result_wait * 4))); do frozen_under_veil "$own" "$other" && break; sleep 0.25; done
  frames_stop "$work/capture-$name"
  check "the capture overlay shows the frozen $name screen, not black or the last one (pixel: $pixel, overlay window: ${overlay:-none mapped})" frozen_under_veil "$own" "$other"
  if [ -n "$last" ]; then
    read -r last_own last_other last_name <<<"$last"
    check "no frame of the $name overlay's opening shows the $last_name picture of the showing before" \
      no_frame_frozen "$work/capture-$name" "$last_own" "$last_other"
  fi
  last="$own $other $name"
  xdotool key Escape
  gone "Tavimore Capture"
  # The overlay's page is made anew once it has stayed hidden a while (letting go of its screen-sized
  # buffers): the second opening is of the new page.
  [ "$name" = red ] && sleep 7
done
check "the capture overlay's page was made anew while it stayed hidden" \
  test "$(grep -c "^tavimore: page of capture_overlay loaded" "$work/app.log")" -ge 2
[ -n "$overlay" ] && check "the capture overlay's icon is the brand mark" test "$(window_icon "$overlay")" = "$mark_icon"
[ -n "$overlay" ] && check "the capture overlay's WM_CLASS is the main window's" test "$(wm_class "$overlay")" = "$(wm_class "$main")"

# Without a compositor the voice pill's × leaves its small chip over what was below, not over black or over
# a picture of another place: the pill is summoned (and centred) over the main window, its × is clicked, and
# a corner of the chip's window, outside the rounded chip, shows the pixel the screen had there before.
# The main window, put away for the burst above, comes back first (Alt+V); the picture of the screen before
# the pill is taken once two in a row agree, so it holds the main window as drawn.
xdotool key alt+v
visible_window "Bexona Tavimore" >/dev/null
xdotool windowactivate --sync "$main" 2>/dev/null
for _ in $(seq $((result_wait * 4))); do
  import -window root "$work/before-pill.png" 2>/dev/null
  [ -f "$work/before-pill-last.png" ] && cmp -s "$work/before-pill.png" "$work/before-pill-last.png" && break
  cp "$work/before-pill.png" "$work/before-pill-last.png"
  sleep 0.25
done
xdotool key alt+shift+r
pill=$(visible_window "Tavimore Voice")
check "the voice pill maps" test -n "$pill"
corner_matches() {
  local before after
  eval "$(xdotool getwindowgeometry --shell "$pill")"
  pixel="the pill is still $WIDTH px wide"
  [ "$WIDTH" -lt 300 ] || return 1
  import -window root "$work/after-pill.png" 2>/dev/null || return 1
  local at="1x1+$((X + WIDTH - 2))+$((Y + HEIGHT - 2))" rgb='%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]'
  before=$("$convert_bin" "$work/before-pill.png" -crop "$at" -format "$rgb" info: 2>/dev/null)
  after=$("$convert_bin" "$work/after-pill.png" -crop "$at" -format "$rgb" info: 2>/dev/null)
  pixel="$before -> $after at $at"
  [ -n "$before" ] && [ -n "$after" ] || return 1
  # the picture goes through the page's drawing, which may round a channel by a step or two
  read -r r1 g1 b1 <<<"$before"
  read -r r2 g2 b2 <<<"$after"
  [ $(((r1 - r2) ** 2 + (g1 - g2) ** 2 + (b1 - b2) ** 2)) -le 48 ]
}
if [ -n "$pill" ]; then
  # Bounded: the pill is centred again once its page has settled its size; wait until it stands still.
  last=""
  for _ in $(seq $((result_wait * 4))); do
    geometry=$(xdotool getwindowgeometry --shell "$pill")
    [ "$geometry" = "$last" ] && grep -q "WIDTH=[34][0-9][0-9]$" <<<"$geometry" && break
    last=$geometry
    sleep 0.25
  done
  # The header's ×, at the card's top right, clicked where the pill is now. A pill still settling may move
  # from under the pointer (a slow page centres it late), so a click that left no chip is made again where
  # the pill then is, as a person would (bounded).
  for _ in $(seq $((result_wait / 2))); do
    eval "$(xdotool getwindowgeometry --shell "$pill")"
    grep -q "^[34][0-9][0-9]$" <<<"$WIDTH" && xdotool mousemove $((X + WIDTH - 38)) $((Y + 34)) click 1
    for _ in $(seq 8); do corner_matches && break 2; sleep 0.25; done
  done
  check "the voice pill's × leaves a chip over what was below (pixel: $pixel)" corner_matches
  import -window root "$root/artifacts/gtk-voice-pill-chip.png" 2>/dev/null
  xdotool key alt+shift+r
fi

# The tray icon registered with the watcher; a host calls Activate on a left click, which shows the main
# window, and reads the menu from the item's Menu property.
bus() { gdbus call --session --timeout 5 "$@"; }
item=""
for _ in $(seq $((result_wait * 10))); do item=$(grep -m1 "^org.kde.StatusNotifierItem-" "$work/watcher.log") && break; sleep 0.1; done
check "the tray icon registers with the tray host's watcher" test -n "$item"
read -r name item_path <<<"$item"
xdotool windowminimize --sync "$main"
bus --dest "$name" --object-path "$item_path" --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
check "a left click on the tray icon shows the main window" test -n "$(visible_window "Bexona Tavimore")"

# With a tray host the window manager's close (openbox's Alt+F4) hides the main window, and the first close
# says once, in a notification, where the program went.
notes() { grep -c "^notify Bexona Tavimore is still running: " "$work/watcher.log"; }
for close in first second; do
  xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool key alt+F4
  check "the $close close with a tray host hides the main window" gone "Bexona Tavimore"
  [ "$close" = first ] && for _ in $(seq $((result_wait * 10))); do [ "$(notes)" -ge 1 ] && break; sleep 0.1; done
  check "after the $close close one notification has said where the program went" test "$(notes)" -eq 1
  xdotool key alt+v
  visible_window "Bexona Tavimore" >/dev/null
done

# Quit from the tray menu, clicked through the menu's D-Bus interface.
menu=$(bus --dest "$name" --object-path "$item_path" --method org.freedesktop.DBus.Properties.Get \
         org.kde.StatusNotifierItem Menu | grep -o "'/[^']*'" | tr -d "'")
layout=$(bus --dest "$name" --object-path "${menu:-/}" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' 2>/dev/null)
quit_id=$(grep -o "([0-9]*, {'label': <'Quit'>" <<<"$layout" | grep -o "[0-9]\+" | head -1)
check "the tray menu offers Quit" test -n "$quit_id"
if [ -n "$quit_id" ]; then
  bus --dest "$name" --object-path "$menu" --method com.canonical.dbusmenu.Event -- "$quit_id" clicked '<"">' 0 \
    >/dev/null
  timeout 30 tail --pid="$app" -f /dev/null
  wait "$app"
  code=$?
  check "Quit in the tray menu ends the program with 0" test "$code" -eq 0
  # The log is folded into the database at the end: the file alone is a whole copy of the history.
  check "after Quit the history is in the database file, its log empty" \
    bash -c 'test -s "$1/tavimore.sqlite3" && ! test -s "$1/tavimore.sqlite3-wal"' _ "$data"
fi

# The main window fits its height to what it shows, at start-up with a history and after Settings → Save;
# the strip it grows by shows the theme's colour until its page draws there, never black. The desktop is
# painted magenta, so black in the window's box is the window's own.
# How many rows of a box (WxH+X+Y) of a frame are black from end to end.
black_rows() {
  local height=${2#*x}
  height=${height%%+*}
  "$convert_bin" "$1" -crop "$2" +repage -colorspace gray -threshold 6% -negate -scale "1x$height!" \
    -format '%c' histogram:info: 2>/dev/null | awk '/gray\(255\)|white/ {n += $1} END {print n + 0}'
}
no_black_band() {
  local frame box
  box=$(screen_box "$main")
  for frame in "$1"/*.ppm; do
    [ "$(black_rows "$frame" "$box")" -eq 0 ] || { echo "  black rows in $frame ($box)"; return 1; }
  done
}
if [ -n "${code:-}" ] && command -v xsetroot >/dev/null; then
  xsetroot -solid "#ff00ff"
  frames_start "$work/start-with-history"
  "$bin" --data-dir="$data" >"$work/app-again.log" 2>&1 &
  app=$!
  session_pids+=($app)
  main=$(visible_window "Bexona Tavimore" 30)
  accent_shown "$main" >/dev/null
  sleep 1
  frames_stop "$work/start-with-history"
  check "no frame of the main window's start-up with a history shows a black band" no_black_band "$work/start-with-history"
  frames_start "$work/settings-save"
  click_gear "$main"
  sleep 1
  save=$(accent_shown "$main") && click_box "$main" "$save"
  sleep 1.5
  frames_stop "$work/settings-save"
  check "no frame of Settings and its Save shows a black band" no_black_band "$work/settings-save"
  kill "$app"
  wait "$app" 2>/dev/null
fi

# The real front end under the real policy: every page got ready and no script failed.
check "all five pages got ready" test "$(grep -o "^tavimore: page of [a-z_]* loaded" "$work/app.log" | sort -u | wc -l)" -eq 5
check "no script error on any page" bash -c '! grep "CONSOLE JS ERROR" "$1"' _ "$work/app.log"

# A session's end sends SIGTERM. Right after "Skip — don't show again" on the tour and a settings change (the
# top bar's dark theme switch, SIGTERM the moment the window turns dark) nothing is lost: the program ends by that signal with its history's log folded
# into the database, and at the next start the window is dark and the tour stays away.
logout="$work/logout"
# What the page keeps, read back from the web engine's own store (its values are UTF-16 text).
stored() {
  python3 - "$logout/webview/data/localstorage/tavimore_app_0.localstorage" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
for (value,) in db.execute("SELECT value FROM ItemTable WHERE key = ?", (sys.argv[2],)):
    print(value.decode("utf-16-le") if isinstance(value, bytes) else value)
PY
}
# The top bar's background, well left of its buttons.
bar_is_dark() {
  local r g b
  IFS=',' read -r r g b < <(pixel "$1" 500 12 | tr -d 'srgb()')
  [ -n "$b" ] && [ $((r + g + b)) -lt 240 ]
}
bar_is_light() { ! bar_is_dark "$1"; }
tour_skipped() { stored tavimore:welcomeTour | grep -q '"dismissed":true'; }
theme_kept() { stored tavimore:settings | grep -q '"theme":"dark"'; }
TAVIMORE_TRACE_PAGE_LOADS=1 "$bin" --data-dir="$logout" >"$work/logout.log" 2>&1 &
app=$!
session_pids+=($app)
main=$(visible_window "Bexona Tavimore" 30)
check "the program starts again with a new data folder" test -n "$main"
if [ -n "$main" ]; then
  skip_tour "$main"
  check "the top bar is light at first" bar_is_light "$main"
  xdotool mousemove --window "$main" 907 40 click 1
  # The person sees the window turn dark, and the session ends at that moment.
  for _ in $(seq 100); do bar_is_dark "$main" && break; sleep 0.05; done
  kill -TERM "$app"
  timeout 30 tail --pid="$app" -f /dev/null
  wait "$app"
  code=$?
  check "SIGTERM right after Skip and a theme change ends the program by that signal ($code)" test "$code" -eq 143
  check "... with its history's log folded into the database" \
    bash -c 'test -s "$1/tavimore.sqlite3" && ! test -s "$1/tavimore.sqlite3-wal"' _ "$logout"
  TAVIMORE_TRACE_PAGE_LOADS=1 "$bin" --data-dir="$logout" >"$work/logout.log" 2>&1 &
  app=$!
  session_pids+=($app)
  main=$(visible_window "Bexona Tavimore" 30)
  painted "$work/logout.log"
  sleep 1
  import -window "$main" "$root/artifacts/gtk-after-logout.png" 2>/dev/null
  check "at the next start the window is dark" bar_is_dark "$main"
  check "... and the tour was skipped for good" tour_skipped
  check "... and the theme is kept" theme_kept
fi
finish
