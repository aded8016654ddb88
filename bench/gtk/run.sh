#!/usr/bin/env bash
# Start-up and memory of the real program on the GTK host under a private Xvfb (openbox, session bus), each
# beside a bare WebKitGTK window (one blank page, bench/gtk/bare_window.cpp) measured in the same run.
# - painted start: from the process's start to the main window's first frame drawn after its page is ready
#   (the host's own trace line), five runs each; one run's whole start-up trace is printed.
# - memory: proportional set size (PSS) summed over the process and its web and network processes, after start
#   (settled), after a walk (50 texts copied into the history, the capture overlay shown and closed, the main
#   window shown again), and over an idle of IDLE seconds (sampled every 10 s): first, last and highest
#   sample, and the CPU time the idle cost. RSS summed over processes counts shared libraries once per
#   process, so PSS is the fair sum.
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

for tool in Xvfb openbox dbus-launch xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "gtk bench: $tool is not installed: skipped"; exit 0; }
done
for program in "$bin" "$bare"; do
  [ -x "$program" ] || { echo "gtk bench: no program at $program: skipped"; exit 0; }
done
source "$root/tests/gtk/x_session.sh"

tree_pids() {
  local pid
  echo "$1"
  for pid in $(pgrep -P "$1"); do tree_pids "$pid"; done
}
pss_mib() {
  local total=0 pid kib
  for pid in $(tree_pids "$1"); do
    kib=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null)
    total=$((total + ${kib:-0}))
  done
  echo $((total / 1024))
}
# User + system CPU time of the whole tree, in clock ticks.
cpu_ticks() {
  local total=0 pid
  for pid in $(tree_pids "$1"); do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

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
    else start_traced bare "$run" "$bare"; fi || { echo "gtk bench: $who was never painted"; exit 1; }
    painted[$who]+="$painted_ms "
    if [ "$run" -lt "$runs" ]; then kill "$started"; wait "$started" 2>/dev/null; fi
    [ "$who" = main ] && app=$started || bare_pid=$started
  done
done
echo "gtk: start to first paint, ms: program ${painted[main]}(median $(median ${painted[main]}));" \
     "bare WebKitGTK window ${painted[bare]}(median $(median ${painted[bare]}))"
echo "gtk: start-up trace of the last run:"
sleep 2
grep '^tavimore: ' "$work/trace.main.$runs" | sed 's/^tavimore: /  /'

sleep "$settle_seconds"
echo "gtk: PSS after start: program $(pss_mib "$app") MiB over $(tree_pids "$app" | wc -l) processes;" \
     "bare window $(pss_mib "$bare_pid") MiB over $(tree_pids "$bare_pid" | wc -l) processes"

# The walk, as a person would: texts copied in other programs, the capture overlay opened and closed, the
# main window brought back.
for i in $(seq 50); do
  printf 'history row %d: %s\n' "$i" "$(head -c 600 /dev/zero | tr '\0' 'w')" | xclip -selection clipboard
  sleep 0.2
done
xdotool key alt+shift+s
sleep 2
xdotool key Escape
sleep 1
xdotool key alt+v
sleep "$settle_seconds"
echo "gtk: PSS after the walk: program $(pss_mib "$app") MiB; bare window $(pss_mib "$bare_pid") MiB"

samples=()
bare_samples=()
cpu_start=$(cpu_ticks "$app")
bare_cpu_start=$(cpu_ticks "$bare_pid")
for ((t = 0; t <= idle_seconds; t += 10)); do
  samples+=("$(pss_mib "$app")")
  bare_samples+=("$(pss_mib "$bare_pid")")
  [ "$t" -lt "$idle_seconds" ] && sleep 10
done
ticks=$(getconf CLK_TCK)
idle_cpu=$(( ($(cpu_ticks "$app") - cpu_start) * 1000 / ticks ))
bare_idle_cpu=$(( ($(cpu_ticks "$bare_pid") - bare_cpu_start) * 1000 / ticks ))
highest() { printf '%s\n' "$@" | sort -n | tail -1; }
echo "gtk: idle ${idle_seconds} s, PSS MiB first/last/highest: program ${samples[0]}/${samples[-1]}/$(highest "${samples[@]}")," \
     "bare window ${bare_samples[0]}/${bare_samples[-1]}/$(highest "${bare_samples[@]}");" \
     "CPU ms per second: program $((idle_cpu / (idle_seconds > 0 ? idle_seconds : 1))), bare $((bare_idle_cpu / (idle_seconds > 0 ? idle_seconds : 1)))"
kill "$app" "$bare_pid"
wait "$app" "$bare_pid" 2>/dev/null
exit 0
