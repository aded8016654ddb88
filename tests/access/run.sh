#!/usr/bin/env bash
# Desktop tests of the real program as a screen reader and a large scale meet it, under a private Xvfb of
# 1600 x 1000 with the program at GDK_SCALE=2 (800 x 500 in the toolkit's units): the main window and its frame
# lie on the screen, Settings' Save and Close are on screen, and the accessibility tree (AT-SPI, as a screen
# reader reads it) names each history card by its parts, none as a toggle, and each Ignored Apps check box by
# its application. Keeps screenshots in artifacts/. Usage: tests/access/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=access
source "$root/tests/gtk/checks.sh" "${1:-build}"

needs_tools "desktop accessibility tests" Xvfb openbox xdotool xwininfo xprop xclip sqlite3 import dbus-launch
needs_program "desktop accessibility tests"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  { echo "$suite: the AT-SPI bindings for Python (gir1.2-atspi-2.0, python3-gi) are missing: skipped"; finish; }

screen_w=1600
screen_h=1000
scale=2
x_screen="${screen_w}x${screen_h}x24"
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"

data="$work/app"
GDK_SCALE=$scale "$bin" --data-dir="$data" >"$work/app.log" 2>&1 &
app=$!
session_pids+=($app)
main=$(visible_window "Bexona Tavimore" 30)
check "the main window maps at scale $scale" test -n "$main"
[ -n "$main" ] || { cat "$work/app.log"; finish; }

# What a screen reader finds in the main window now: role, name, box on the screen (toolkit units), states.
tree() { timeout 60 "$root/tests/access/tree.py" tavimore "Bexona Tavimore" 2>/dev/null; }
# Waits (bounded) until the tree has a line matching the pattern; keeps the last tree in $work/tree.
tree_has() {
  for _ in $(seq 40); do
    tree >"$work/tree"
    grep -qP "$1" "$work/tree" && return 0
    sleep 0.25
  done
  return 1
}
# Clicks the middle of the first object of that role and exact name, as a person clicks what they see.
click_named() {
  local box x y w h
  box=$(awk -F'\t' -v role="$1" -v name="$2" '$1 == role && $2 == name && $4 ~ /showing/ { print $3; exit }' "$work/tree")
  [ -n "$box" ] || return 1
  IFS=, read -r x y w h <<<"$box"
  xdotool mousemove $(((x + w / 2) * scale)) $(((y + h / 2) * scale)) click 1
}
# Whether the object of that role and name shows wholly on the screen.
on_screen() {
  awk -F'\t' -v role="$1" -v name="$2" -v sw=$((screen_w / scale)) -v sh=$((screen_h / scale)) '
    $1 == role && $2 == name && $4 ~ /showing/ {
      split($3, b, ","); found = 1
      if (b[1] < 0 || b[2] < 0 || b[1] + b[3] > sw || b[2] + b[4] > sh) bad = 1
    }
    END { exit !(found && !bad) }' "$work/tree"
}
# The main window with its frame: every edge on the screen.
frame_on_screen() {
  local x y w h left right top bottom
  eval "$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print "x=" $NF} /Absolute upper-left Y/ {print "y=" $NF} /Width:/ {print "w=" $NF} /Height:/ {print "h=" $NF}')"
  IFS=', ' read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //')
  frame="$((w + left + right)) x $((h + top + bottom)) at $((x - left)),$((y - top))"
  [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le $screen_w ] && [ $((y + h + bottom)) -le $screen_h ]
}
frame=""
# Bounded: the window manager and the program settle the size and place after the map.
for _ in $(seq 20); do frame_on_screen && break; sleep 0.25; done
check "the main window with its frame fits the $screen_w x $screen_h screen at scale $scale (it is $frame)" frame_on_screen

# Three copies made in another program while the main window is put away are three history cards. A copy
# made while the window still holds the focus is only loaded into its input: one is made until one is saved.
saved() { [ "$(sqlite3 "$data/tavimore.sqlite3" "SELECT count(*) FROM clipboard_history WHERE text = '$1'" 2>/dev/null)" = 1 ]; }
xdotool windowminimize --sync "$main"
for n in $(seq 10); do
  printf 'a copy before the cards %d' "$n" | xclip -selection clipboard -i
  for _ in $(seq 20); do saved "a copy before the cards $n" && break 2; sleep 0.1; done
done
copies=("Invoice 42 is due on Friday" "Meeting moved to room B" "Call the supplier back")
for text in "${copies[@]}"; do
  printf '%s' "$text" | xclip -selection clipboard -i
  for _ in $(seq 50); do saved "$text" && break; sleep 0.1; done
  check "the copy \"$text\" is in the history" saved "$text"
done
xdotool key alt+v
visible_window "Bexona Tavimore" 30 >/dev/null
xdotool windowactivate --sync "$main" 2>/dev/null
# The welcome tour of the first start holds the page: put away for good.
tree_has '^push button\tSkip — don.t show again\t' && click_named "push button" "Skip — don't show again"

# Newest first: "Text, Call the supplier back, #1, <age>" as a plain button in the list, not a toggle.
card() { printf '^push button\tText, %s, #%s, [^\t]+\t' "$1" "$2"; }
tree_has "$(card "${copies[2]}" 1)"
for n in 1 2 3; do
  check "card #$n reads as kind, text, number and age" grep -qP "$(card "${copies[$((3 - n))]}" "$n")" "$work/tree"
done
check "no card is announced as a toggle" bash -c '! grep -P "^toggle button\t" "$1" | grep -q "#[0-9]"' _ "$work/tree"
mkdir -p "$root/artifacts"
import -window root "$root/artifacts/access-main-scale2.png" 2>/dev/null

# Settings from the gear: Save and Close at its foot are on the screen.
click_named "toggle button" "Settings"
tree_has '^push button\tSave\t'
check "Settings' Save is on the screen" on_screen "push button" "Save"
check "Settings' Close is on the screen" on_screen "push button" "Close"
check "the main window with its frame still fits in Settings (it is $frame)" frame_on_screen
import -window root "$root/artifacts/access-settings-scale2.png" 2>/dev/null

# Ignored Apps: each check box names its application.
click_named "page tab" "Ignored Apps"
tree_has '^check box\tSkip clipboard history for 1Password\t'
for app_name in 1Password Bitwarden KeePassXC KeePass LastPass Dashlane; do
  check "the Ignored Apps check boxes of $app_name name it" \
    bash -c 'grep -qP "^check box\tSkip clipboard history for $1\t" "$2" && grep -qP "^check box\tSkip inline floating icon for $1\t" "$2"' _ "$app_name" "$work/tree"
done
check "no check box is named only by what it skips" bash -c '! grep -qP "^check box\tSkip (clipboard history|inline floating icon)\t" "$1"' _ "$work/tree"
import -window root "$root/artifacts/access-ignored-apps-scale2.png" 2>/dev/null

check "no script error on the page" bash -c '! grep "CONSOLE JS ERROR" "$1"' _ "$work/app.log"
finish
