#!/usr/bin/env bash
# What a copy costs with the main window shown beside put away (minimised), on the GTK host under a private
# Xvfb, in the same run, with a bare WebKitGTK window (bench/gtk/bare_window.cpp) running beside it:
# - CPU per copy: the program's CPU (all its processes, split) over COUNT copies made with xclip GAP s apart,
#   divided by the copies; first put away, then shown. Goal: 50 ms a copy while shown. The bare window's CPU
#   over the same stretch is printed per copy too (what the machine costs doing nothing).
# - area drawn per copy while shown (XDamage, bench/typing/damage_meter.cpp) beside the window's own area, and
#   how often its size changed.
# - memory: the main web process's private memory (USS) before the shown copies, just after and LATER seconds
#   after, beside the bare window's web process. Goal: back within 10 MiB of before.
# The history is filled first, so the strip shows its full 20 cards.
# Usage: bench/clipboard/shown.sh [build folder] [count, default 60] [gap s, default 0.35] [later seconds, default 60]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
count=${2:-60}
gap=${3:-0.35}
later_seconds=${4:-60}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
bare="$build_dir/bench/gtk/bare_webkit_window"
meter="$build_dir/bench/typing/damage_meter"

for tool in Xvfb openbox dbus-launch xdotool xclip xprop sqlite3; do
  command -v "$tool" >/dev/null || { echo "clipboard shown bench: $tool is not installed: skipped"; exit 0; }
done
for program in "$bin" "$bare" "$meter"; do
  [ -x "$program" ] || { echo "clipboard shown bench: no program at $program: skipped"; exit 0; }
done
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/bench/common/process_stats.sh"
source "$root/bench/common/program.sh"

start_program "clipboard shown bench"
"$bare" >/dev/null 2>&1 &
bare_pid=$!
session_pids+=("$bare_pid")
db="$data/tavimore.sqlite3"

# Copies of distinct texts (each one a new card), waiting (bounded) for the last one's row.
copies() {
  local prefix=$1 n=$2 i
  for i in $(seq "$n"); do
    printf '%s %03d: %s' "$prefix" "$i" "$(head -c 300 /dev/zero | tr '\0' 'w')" | xclip -selection clipboard -i
    sleep "$gap"
  done
  for _ in $(seq 50); do
    [ "$(sqlite3 "$db" "SELECT count(*) FROM clipboard_history WHERE text LIKE '$prefix $(printf %03d "$n"):%'" 2>/dev/null)" -gt 0 ] && break
    sleep 0.1
  done
}
# CPU ms per copy over a burst: "total (own, web, network); bare window B" from the ticks before.
per_copy() {
  local start=$1 bare_start=$2 hz
  hz=$(getconf CLK_TCK)
  awk -v hz="$hz" -v n="$count" '
    FNR == NR {start[$1] = $3; next}
    {
      role = $2 == "WebKitWeb" ? "web" : $2 == "WebKitNet" ? "network" : "own"
      spent[role] += $3 - start[$1]; total += $3 - start[$1]
    }
    END {
      f = 1000 / hz / n
      printf "%.1f ms (own process %.1f, web %.1f, network %.1f)", total * f, spent["own"] * f, spent["web"] * f, spent["network"] * f
    }' <(echo "$start") <(cpu_ticks "$app")
  awk -v hz="$hz" -v n="$count" 'FNR == NR {s[$1] = $3; next} {t += $3 - s[$1]} END {printf "; bare window %.1f ms\n", t * 1000 / hz / n}' \
    <(echo "$bare_start") <(cpu_ticks "$bare_pid")
}
burst() {
  local label=$1 start bare_start
  start=$(cpu_ticks "$app")
  bare_start=$(cpu_ticks "$bare_pid")
  copies "$label" "$count"
  echo "clipboard shown: CPU per copy, $count copies ${gap} s apart, main window $label: $(per_copy "$start" "$bare_start")"
}

# 25 copies fill the strip's 20 cards while the window shows.
copies fill 25
sleep 3
xdotool windowminimize --sync "$main"
sleep 3
burst hidden
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 5
before=$(web_uss_mib "$app")
bare_before=$(web_uss_mib "$bare_pid")
size_before=$(window_size "$main")
coproc meter { "$meter" "$main"; }
echo >&"${meter[1]}"
read -r _ _ <&"${meter[0]}"
burst shown
echo >&"${meter[1]}"
read -r drawn_px _ <&"${meter[0]}"
after=$(web_uss_mib "$app")
echo "clipboard shown: area drawn per copy while shown $((drawn_px / count)) px; the window is ${size_before}" \
     "($(echo "$size_before" | awk -Fx '{print $1 * $2}') px), after the copies $(window_size "$main")"
sleep "$later_seconds"
later=$(web_uss_mib "$app")
echo "clipboard shown: main web process USS before the shown copies $before MiB, just after $after MiB," \
     "${later_seconds} s later $later MiB (+$((later - before)) MiB; goal: within 10); bare window's web process" \
     "$bare_before MiB then $(web_uss_mib "$bare_pid") MiB"
echo "clipboard shown: goal: 50 ms a copy while shown"
exit 0
