#!/usr/bin/env bash
# Start-up and memory of the real program on the GTK host under a private Xvfb (openbox, session bus), each
# beside a bare WebKitGTK window (one blank page, bench/gtk/bare_window.cpp) measured in the same run.
# - painted start: from the process's start to the main window's first frame drawn after its page is ready
#   (the host's own trace line), five runs each; one run's whole start-up trace is printed.
# - memory: proportional set size (PSS) summed over the process and its web and network processes, with the
#   unique set (USS) beside it, after start (settled), right after a walk that uses every feature once, a
#   minute after the walk's last action, and over an idle of IDLE seconds (sampled every 10 s): first, last
#   and highest sample, the growth per hour (least squares over the samples) and the CPU time the idle cost
#   (split by process). RSS summed over processes counts shared libraries once per process, so PSS is the
#   fair sum; PSS moves when other programs on the machine map the same libraries, USS does not.
# - the walk, driven as a person does through the X server, each step checked (the bench stops with a line
#   naming the step that did not happen): 50 texts copied in another program, each waited for until the
#   history holds it (its database read with sqlite3); with the panel put away, a region of the desktop
#   (painted in a colour of its own) dragged over the capture overlay, with a PNG of the region's size and
#   colour arriving on the clipboard and the image palette or the main window coming up; Settings opened
#   with the gear, a few sections picked in its rail (the accent bar follows the click), and closed.
#   Screenshots of the capture and the settings steps and the captured PNG go to artifacts/.
# Usage: bench/gtk/run.sh [build folder] [idle seconds, default 60]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
idle_seconds=${2:-60}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
bare="$build_dir/bench/gtk/bare_webkit_window"
runs=5
settle_seconds=5

for tool in Xvfb openbox dbus-launch xdotool xclip xprop xsetroot import convert sqlite3; do
  command -v "$tool" >/dev/null || { echo "gtk bench: $tool is not installed: skipped"; exit 0; }
done
for program in "$bin" "$bare"; do
  [ -x "$program" ] || { echo "gtk bench: no program at $program: skipped"; exit 0; }
done
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/bench/common/process_stats.sh"
source "$root/tests/settings/places.sh"

memory_line() { echo "gtk: PSS $1: program $(memory_mib "$app"); bare window $(memory_mib "$bare_pid")"; }

# Starts a program with its trace on $work/trace.N and waits for the line "window <name> painted"; sets
# $started (the pid) and $painted_ms.
start_traced() {
  local name=$1 run=$2
  shift 2
  TAVIMORE_TRACE_PAGE_LOADS=1 "$@" 2>"$work/trace.$name.$run" &
  started=$!
  painted_ms=""
  for _ in $(seq 600); do
    painted_ms=$(awk -v w="$name" '$2 == "window" && $3 == w && $4 == "painted" {print $5; exit}' "$work/trace.$name.$run")
    [ -n "$painted_ms" ] && return 0
    sleep 0.1
  done
  return 1
}

declare -A painted
for ((run = 1; run <= runs; run++)); do
  for who in main bare; do
    if [ "$who" = main ]; then start_traced main "$run" "$bin" --data-dir="$work/app$run"
    else start_traced bare "$run" "$bare"; fi || { kill "$started"; echo "gtk bench: $who was never painted"; exit 1; }
    painted[$who]+="$painted_ms "
    if [ "$run" -lt "$runs" ]; then kill "$started"; wait "$started" 2>/dev/null; fi
    [ "$who" = main ] && app=$started || bare_pid=$started
  done
done
session_pids+=("$app" "$bare_pid")
data="$work/app$runs"
echo "gtk: start to first paint, ms: program ${painted[main]}(median $(median ${painted[main]}));" \
     "bare WebKitGTK window ${painted[bare]}(median $(median ${painted[bare]}))"
echo "gtk: start-up trace of the last run:"
sleep 2
grep '^tavimore: ' "$work/trace.main.$runs" | sed 's/^tavimore: /  /'


sleep "$settle_seconds"
read -r start_pss start_uss < <(memory_kib "$app")
echo "gtk: PSS after start: program $(memory_mib "$app") over $(tree_pids "$app" | wc -l) processes;" \
     "bare window $(memory_mib "$bare_pid") over $(tree_pids "$bare_pid" | wc -l) processes"

# The walk. Each step is a function that tells whether it happened; the first that did not ends the bench.
walk_step() {
  local name=$1
  shift
  if ! "$@"; then
    import -window root "$root/artifacts/bench-gtk-failed.png" 2>/dev/null
    echo "gtk bench: the walk's step \"$name\" did not happen (the screen: artifacts/bench-gtk-failed.png)"
    exit 1
  fi
  echo "gtk: walk: $name: done; program $(memory_mib "$app")"
}
history_query() { sqlite3 "$data/tavimore.sqlite3" "$1" 2>/dev/null; }
# Each text is copied once the history holds the one before (bench/clipboard/run.sh copies at a quick hand's
# pace).
copy_texts() {
  local i text
  for i in $(seq 50); do
    text="history row $i: $(head -c 600 /dev/zero | tr '\0' 'w')"
    printf '%s' "$text" | xclip -selection clipboard
    for _ in $(seq 50); do
      [ "$(history_query "SELECT text FROM clipboard_history ORDER BY id DESC LIMIT 1")" = "$text" ] && continue 2
      sleep 0.1
    done
    echo "  copy $i never reached the history"
    return 1
  done
  echo "  50 texts copied, each in the history; it keeps $(history_query "SELECT count(*) FROM clipboard_history") rows"
}
main_in_front() {
  for _ in $(seq 50); do [ "$(active)" = "$main" ] && return 0; sleep 0.1; done
  return 1
}
# The panel put away first, a region dragged over the capture overlay, on the desktop right of the bare
# window, painted in a colour of its own: a PNG of the region's size and colour must reach the clipboard, and
# the image palette or the main window must come up in front.
desktop_colour=2266AA
capture_region() {
  local overlay palette bare_right found
  xsetroot -solid "#$desktop_colour"
  bare_right=$(xdotool search --onlyvisible --classname bare_webkit_window getwindowgeometry --shell %@ 2>/dev/null |
    awk -F= '$1 == "X" {x = $2} $1 == "WIDTH" {w = $2; found = 1} END {if (found) print x + w}')
  [ -n "$bare_right" ] && [ $((bare_right + 220)) -le 1280 ] ||
    { echo "  no free desktop right of the bare window (it ends at x ${bare_right:-unknown})"; return 1; }
  xdotool windowminimize --sync "$main"
  hold 0.15 alt shift s
  overlay=$(visible_window "Tavimore Capture" 10)
  [ -n "$overlay" ] || { echo "  the capture overlay never showed"; return 1; }
  # Its toolbar, with the accent-coloured mode button, shows the overlay is drawn and ready for the drag.
  accent_shown "$overlay" >/dev/null
  drag "$overlay" $((bare_right + 10)) 400 $((bare_right + 210)) 700
  for _ in $(seq 200); do xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png && break; sleep 0.1; done
  found=$(xclip -selection clipboard -t image/png -o 2>/dev/null | convert - -alpha off -format '%wx%h %[hex:p{0,0}] %[hex:p{199,299}]' info: 2>/dev/null)
  if [ "$found" != "200x300 $desktop_colour $desktop_colour" ]; then
    echo "  no 200x300 PNG of the desktop's colour on the clipboard (found: ${found:-nothing});" \
         "its targets: $(xclip -selection clipboard -t TARGETS -o 2>/dev/null | paste -sd' '); its text: $(clipboard | head -c 40)"
    return 1
  fi
  palette=$(visible_window "Tavimore Image" 3)
  [ -n "$palette" ] || main_in_front || { echo "  neither the image palette nor the main window came up"; return 1; }
  sleep 1
  import -window root "$root/artifacts/bench-gtk-capture.png" 2>/dev/null
  xclip -selection clipboard -t image/png -o >"$root/artifacts/bench-gtk-clipboard.png" 2>/dev/null
  if [ -n "$palette" ]; then
    xdotool windowactivate --sync "$palette" 2>/dev/null
    xdotool key Escape
    gone "Tavimore Image" || { echo "  Escape left the image palette open"; return 1; }
  fi
}
# Rail rows in the settings view (main window coordinates); the selected one is told as the Settings suite
# tells it (rail_selected).
declare -A rail_row=([AI]=124 [General]=216 [History]=307 [About]=384)
rail_bar_at() { rail_selected "$main" "${rail_row[$1]}"; }
visit_settings() {
  local section width height
  hold 0.15 alt v
  main_in_front || { echo "  Alt+V did not bring the main window to the front"; return 1; }
  click_gear "$main"
  # With nobody signed in Settings opens on AI.
  rail_bar_at AI || { echo "  the gear did not open Settings on AI"; return 1; }
  for section in General History About; do
    xdotool mousemove --window "$main" 58 "${rail_row[$section]}" click 1
    rail_bar_at "$section" || { echo "  a click on $section in the rail did not select it"; return 1; }
    [ "$section" = History ] && import -window "$main" "$root/artifacts/bench-gtk-settings.png" 2>/dev/null
    sleep 1
  done
  # Close stands right of Save at the bottom right of the settings view.
  IFS='x' read -r width height < <(window_size "$main")
  xdotool mousemove --window "$main" $((width - 50)) $((height - 59)) click 1
  for _ in $(seq 30); do [ "$(pixel "$main" 9 "${rail_row[About]}")" != "$rail_bar" ] && return 0; sleep 0.1; done
  echo "  Close left Settings open"
  return 1
}

mkdir -p "$root/artifacts"
main=$(visible_window "Bexona Tavimore" 10)
[ -n "$main" ] || { echo "gtk bench: the main window is not visible after start"; exit 1; }
# First run: the welcome tour is skipped first.
skip_tour "$main"
walk_step "50 texts copied into the history" copy_texts
walk_step "a region captured" capture_region
walk_step "Settings visited (AI, General, History, About) and closed" visit_settings
last_action=$SECONDS
memory_line "right after the walk"
sleep $((last_action + 60 - SECONDS))
memory_line "a minute after the walk's last action"
read -r minute_pss minute_uss < <(memory_kib "$app")
echo "gtk: the program a minute after the walk against after start: PSS $(((minute_pss - start_pss) / 1024)) MiB," \
     "USS $(((minute_uss - start_uss) / 1024)) MiB more"

samples=()
bare_samples=()
cpu_start=$(cpu_ticks "$app")
bare_cpu_start=$(cpu_ticks "$bare_pid")
for ((t = 0; t <= idle_seconds; t += 10)); do
  samples+=("$t $(memory_kib "$app")")
  bare_samples+=("$t $(memory_kib "$bare_pid")")
  [ "$t" -lt "$idle_seconds" ] && sleep 10
done
# "first/last/highest MiB, +G MiB per hour" of one column (2: PSS, 3: USS) of samples "t pss uss"; the growth
# is the least-squares slope.
idle_summary() {
  local column=$1
  shift
  printf '%s\n' "$@" | awk -v c="$column" '
    {t[NR] = $1; k[NR] = $c; if ($c > top) top = $c; st += $1; sk += $c; stt += $1 * $1; stk += $1 * $c}
    END {
      slope = NR > 1 && NR * stt != st * st ? (NR * stk - st * sk) / (NR * stt - st * st) : 0
      printf "%d/%d/%d MiB, %+.1f MiB per hour", k[1] / 1024, k[NR] / 1024, top / 1024, slope * 3600 / 1024
    }'
}
for column in 2 3; do
  echo "gtk: idle ${idle_seconds} s, $([ "$column" = 2 ] && echo PSS || echo USS) first/last/highest:" \
       "program $(idle_summary "$column" "${samples[@]}"); bare window $(idle_summary "$column" "${bare_samples[@]}")"
done
echo "gtk: idle CPU ms per second: program $(cpu_per_second "$app" "$cpu_start" "$idle_seconds");" \
     "bare window $(cpu_per_second "$bare_pid" "$bare_cpu_start" "$idle_seconds")"
exit 0
