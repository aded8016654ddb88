#!/usr/bin/env bash
# Typing on the GTK host, under a private Xvfb (openbox, session bus), beside a bare WebKitGTK window with a
# text field, a password field and a text area (bench/gtk/bare_window.cpp --input) in the same run. In each
# field, KEYS keys are typed with xdotool at PACE ms a key (key down, key up, through the X server): the bare
# window's fields, the main window's input, and in Settings → AI (OpenAI chosen) the "API key" field and the
# "Daily token cap" field.
# Per key: the CPU time of the program's own process and of its web processes (beside the bare window's),
# with the same stretch idle just before taken off, and the area the X server was told was drawn in the
# window (XDamage, bench/typing/damage_meter.cpp). The goal: a key in the program costs at most 1.5 times
# the bare window's typed the same way (letters, or digits and erasures each sent by an xdotool of its own,
# whose start alone costs a window more than a typed letter) into the same kind of field (the API key field
# hides what is typed, as the bare password field does; the main input is a text area as wide as the bare
# one, where a key redraws a longer line than in the bare text field), in each process.
# Usage: bench/typing/desktop.sh [build folder] [keys, default 40] [pace ms, default 30]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
keys=${2:-40}
pace=${3:-30}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
bare="$build_dir/bench/gtk/bare_webkit_window"
meter="$build_dir/bench/typing/damage_meter"
goal=1.5

source "$root/bench/common/needs.sh"
bench_needs "typing desktop bench" Xvfb openbox dbus-launch xdotool xprop import convert -- "$bin" "$bare" "$meter"
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/bench/common/process_stats.sh"
source "$root/bench/common/program.sh"
source "$root/tests/settings/places.sh"

start_program "typing desktop bench"
"$bare" --input >/dev/null 2>&1 &
bare_pid=$!
session_pids+=("$bare_pid")
bare_window=$(xdotool search --sync --onlyvisible --classname bare_webkit_window | head -1)
[ -n "$bare_window" ] || { echo "typing desktop bench: the bare window never showed"; exit 1; }
# Both windows at the same size and place, each shown in front in its turn.
xdotool windowmove --sync "$bare_window" 0 0
xdotool windowmove --sync "$main" 0 0
sleep 3

coproc meter { "$meter" "$main" "$bare_window"; }
# "PIXELS RECTANGLES" drawn in the main window and in the bare window since the last reading.
drawn() { echo >&"${meter[1]}"; read -r main_px _ bare_px _ <&"${meter[0]}"; }

# Ticks of each role (own process, web processes) of a tree: "own web".
role_ticks() {
  cpu_ticks "$1" | awk '{ if ($2 == "WebKitWeb") w += $3; else if ($2 != "WebKitNet") o += $3 } END {print o + 0, w + 0}'
}
text_of_keys() {
  local i
  case $1 in
    letters) for ((i = 0; i < keys; i++)); do printf '%s' "$(printf '%s' abcdefghijklmnopqrstuvwxyz0123456789 | cut -c$((i % 36 + 1)))"; done ;;
  esac
}
# Types the keys of a field as a person at the pace; the cap field gets a digit and its erasure in turns.
type_keys() {
  local kind=$1 i
  if [ "$kind" = cap ]; then
    for ((i = 0; i < keys; i++)); do
      if ((i % 2 == 0)); then xdotool key --delay 0 5; else xdotool key --delay 0 BackSpace; fi
      sleep "$(awk -v p="$pace" 'BEGIN {print p / 1000}')"
    done
  else
    xdotool type --delay "$pace" "$(text_of_keys letters)"
  fi
}
# One field: the same stretch idle, then typed; prints "own_ms web_ms px" per key, the idle taken off.
stretch=$(awk -v k="$keys" -v p="$pace" 'BEGIN {printf "%.2f", k * p / 1000 + 1.5}')
per_key() {
  local pid=$1 kind=$2 which=$3 idle_own idle_web busy_own busy_web own0 web0 own1 web1 px
  read -r own0 web0 < <(role_ticks "$pid")
  sleep "$stretch"
  read -r own1 web1 < <(role_ticks "$pid")
  idle_own=$((own1 - own0)) idle_web=$((web1 - web0))
  drawn
  local started=$EPOCHREALTIME
  type_keys "$kind"
  local spent
  spent=$(awk -v a="$started" -v b="$EPOCHREALTIME" -v s="$stretch" 'BEGIN {r = s - (b - a); print (r > 0 ? r : 0)}')
  sleep "$spent"
  read -r own0 web0 < <(role_ticks "$pid")
  busy_own=$((own0 - own1)) busy_web=$((web0 - web1))
  drawn
  [ "$which" = main ] && px=$main_px || px=$bare_px
  awk -v hz="$(getconf CLK_TCK)" -v k="$keys" -v bo="$busy_own" -v bw="$busy_web" -v io="$idle_own" -v iw="$idle_web" -v px="$px" \
    'BEGIN {f = 1000 / hz / k; printf "%.2f %.2f %d\n", (bo - io) * f, (bw - iw) * f, px / k}'
}

# "NAME OWN WEB PX KIND": KIND (textarea, password or cap) picks the bare window's figures typed the same way.
result_line() {
  local name=$1 own=$2 web=$3 px=$4 bo bw
  case $5 in
    cap) bo=$bare_cap_own bw=$bare_cap_web ;;
    password) bo=$bare_pw_own bw=$bare_pw_web ;;
    textarea) bo=$bare_ta_own bw=$bare_ta_web ;;
  esac
  awk -v n="$name" -v o="$own" -v w="$web" -v p="$px" -v bo="$bo" -v bw="$bw" -v g="$goal" 'BEGIN {
    ro = o / (bo > 0.05 ? bo : 0.05); rw = w / (bw > 0.05 ? bw : 0.05)
    printf "typing: %s: per key %.2f ms own process, %.2f ms web, %d px drawn; %.1fx / %.1fx the bare window (goal <= %.1fx): %s\n",
      n, o, w, p, ro, rw, g, (ro <= g && rw <= g) ? "met" : "MISSED"
  }'
}

# The bare window's field.
xdotool windowactivate --sync "$bare_window" 2>/dev/null
xdotool mousemove --window "$bare_window" 100 18 click 1
read -r bare_own bare_web bare_px_key < <(per_key "$bare_pid" letters bare)
echo "typing: $keys keys at $pace ms a key; bare WebKitGTK window's field: per key $bare_own ms own process, $bare_web ms web, $bare_px_key px drawn"
read -r bare_cap_own bare_cap_web bare_cap_px < <(per_key "$bare_pid" cap bare)
echo "typing: the same field given digits and erasures: per key $bare_cap_own ms own process, $bare_cap_web ms web, $bare_cap_px px drawn"
xdotool mousemove --window "$bare_window" 100 42 click 1
read -r bare_pw_own bare_pw_web bare_pw_px < <(per_key "$bare_pid" letters bare)
echo "typing: the bare window's password field given letters: per key $bare_pw_own ms own process, $bare_pw_web ms web, $bare_pw_px px drawn"
xdotool mousemove --window "$bare_window" 100 120 click 1
read -r bare_ta_own bare_ta_web bare_ta_px < <(per_key "$bare_pid" letters bare)
echo "typing: the bare window's text area given letters: per key $bare_ta_own ms own process, $bare_ta_web ms web, $bare_ta_px px drawn"

# The main window's input.
xdotool windowactivate --sync "$main" 2>/dev/null
click_main_input "$main"
read -r own web px < <(per_key "$app" letters main)
result_line "main window's input" "$own" "$web" "$px" textarea

# Settings → AI with OpenAI chosen: the key field, then the token cap.
open_openai_settings "$main" || { echo "typing desktop bench: Settings → AI → OpenAI did not open"; exit 1; }
click_api_key_field "$main"
read -r own web px < <(per_key "$app" letters main)
result_line "Settings' API key field" "$own" "$web" "$px" password
click_token_cap_field "$main"
xdotool key End
read -r own web px < <(per_key "$app" cap main)
result_line "Settings' Daily token cap field" "$own" "$web" "$px" cap
exit 0
