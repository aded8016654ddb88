#!/usr/bin/env bash
# Memory and start-up time of the real program on the GTK host, under a private Xvfb (openbox, session bus).
# - start-up: from the process's start to the main window's page loaded (the host's own trace line), five
#   runs; target under 1 s.
# - memory: proportional set size (PSS) summed over the program and all its web processes, with the five
#   windows created and idle; target under 250 MB (a comparable three-window tray app is reported at about
#   320 MB). RSS summed over processes counts shared libraries once per process, so PSS is the fair sum;
#   /usr/bin/time -v gives the UI process's own peak RSS beside it.
# Usage: bench/gtk/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
runs=5
idle_seconds=5

for tool in Xvfb openbox dbus-launch /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "gtk bench: $tool is not installed: skipped"; exit 0; }
done
[ -x "$bin" ] || { echo "gtk bench: no program at $bin: skipped"; exit 0; }
source "$root/tests/gtk/x_session.sh"

tree_pids() {
  local pid
  echo "$1"
  for pid in $(pgrep -P "$1"); do tree_pids "$pid"; done
}
pss_kib() {
  local total=0 pid kib
  for pid in $(tree_pids "$1"); do
    kib=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null)
    total=$((total + ${kib:-0}))
  done
  echo "$total"
}

startup=()
for ((run = 1; run <= runs; run++)); do
  mkfifo "$work/trace$run"
  TAVIMORE_TRACE_PAGE_LOADS=1 /usr/bin/time -v -o "$work/time$run" "$bin" --data-dir="$work/app$run" \
    2>"$work/trace$run" &
  timer=$!
  exec {trace}<"$work/trace$run"
  main_ms=""
  loaded=0
  while [ "$loaded" -lt 5 ] && IFS= read -r -t 60 -u "$trace" line; do
    case "$line" in
      "tavimore: page of "*" loaded "*)
        loaded=$((loaded + 1))
        [[ "$line" == "tavimore: page of main loaded "* ]] && main_ms=$(awk '{print $(NF-3)}' <<<"$line")
        ;;
    esac
  done
  cat <&"$trace" >/dev/null &
  drain=$!
  app=$(pgrep -P "$timer" | head -1)
  if [ -z "$main_ms" ] || [ -z "$app" ]; then
    echo "gtk bench: run $run: the main page did not load"
    kill "$timer" 2>/dev/null
    exit 1
  fi
  startup+=("$main_ms")
  if [ "$run" -eq "$runs" ]; then
    # All five pages have loaded; let them settle before measuring.
    sleep "$idle_seconds"
    processes=$(tree_pids "$app" | wc -l)
    pss=$(pss_kib "$app")
  fi
  kill "$app"
  wait "$timer" 2>/dev/null
  wait "$drain" 2>/dev/null
  exec {trace}<&-
done

sorted=($(printf '%s\n' "${startup[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
peak_rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time$runs")
echo "gtk: start to main page loaded, ms: ${startup[*]} (median $median; target under 1000)"
echo "gtk: memory with five windows idle: PSS $((pss / 1024)) MiB over $processes processes" \
     "(target under 250 MB; comparable app about 320 MB); UI process peak RSS $((peak_rss / 1024)) MiB"
[ "$median" -lt 1000 ] && [ "$((pss / 1024))" -lt 250 ]
