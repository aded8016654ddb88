#!/usr/bin/env bash
# The capture overlay of the real program on the GTK host at 4K: a private Xvfb of 3840 x 2160 (openbox,
# session bus) whose desktop shows a photo-like picture (bench/common/photo_like.h). ROUNDS times: Alt+Shift+S
# pressed through XTest until the overlay shows the frozen picture under its veil (overlay_probe.cpp), beside
# one plain grab of the whole screen in the same round, the least a frozen overlay has to do; Escape between
# rounds. Then the program's own process memory (USS) before the rounds, after them and 10 s later, and the
# memory of all its processes (PSS, the web processes with it) before the rounds, once it holds still after
# start, and a minute after the last.
# The grab to PNG on the clipboard and its size beside ImageMagick's screenshot are capture_bench's.
# Usage: bench/capture/run.sh [build folder] [rounds, default 7]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
rounds=${2:-7}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
probe="$build_dir/bench/capture/overlay_probe"
for tool in Xvfb openbox dbus-launch xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "capture bench: $tool is not installed: skipped"; exit 0; }
done
for program in "$bin" "$probe"; do
  [ -x "$program" ] || { echo "capture bench: no program at $program: skipped"; exit 0; }
done
x_screen=3840x2160x24
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/bench/common/process_stats.sh"
source "$root/bench/common/program.sh"

"$probe" paint || { echo "capture bench: could not paint the desktop"; exit 1; }
start_program "capture bench" 60
xdotool windowminimize --sync "$main"
own_uss_mib() { awk '/^Private_(Clean|Dirty):/ {u += $2} END {print int(u / 1024)}' "/proc/$app/smaps_rollup"; }
read -r tree_before_kib tree_before_uss_kib < <(settled_memory_kib "$app")
tree_before="$((tree_before_kib / 1024)) MiB (USS $((tree_before_uss_kib / 1024)))"
before=$(own_uss_mib)
overlay_ms=()
grab_ms=()
for ((round = 1; round <= rounds; round++)); do
  read -r shown grabbed < <("$probe" time 40 1200 "$round")
  [ "$shown" = never ] && { echo "capture bench: round $round: the overlay never showed the frozen picture"; exit 1; }
  overlay_ms+=("$shown")
  grab_ms+=("$grabbed")
  xdotool key Escape
  gone "Tavimore Capture" || { echo "capture bench: Escape left the overlay open"; exit 1; }
  sleep 1
done
after=$(own_uss_mib)
sleep 10
echo "capture: 4K photo-like desktop, Alt+Shift+S to the overlay drawn with its frozen picture, ms: ${overlay_ms[*]}" \
     "(median $(median "${overlay_ms[@]}")); a plain grab of the whole screen in the same rounds: ${grab_ms[*]}" \
     "(median $(median "${grab_ms[@]}"))"
echo "capture: the program's own process USS: ${before} MiB before, ${after} MiB after ${rounds} overlays, $(own_uss_mib) MiB 10 s later"
sleep 50
read -r tree_after_kib _ < <(memory_kib "$app")
grown=$(((tree_after_kib - tree_before_kib) / 1024))
echo "capture: the program's processes a minute after the last overlay: $(memory_mib "$app"), before the rounds: $tree_before;" \
     "goal: within 30 MiB of before ($((grown < 0 ? -grown : grown)) MiB $( ((grown < 0)) && echo less || echo more))"
for pid in $(tree_pids "$app"); do echo "capture:   $(cat "/proc/$pid/comm" 2>/dev/null): $(awk '/^Pss:/ {print int($2 / 1024)}' "/proc/$pid/smaps_rollup" 2>/dev/null) MiB PSS"; done
exit 0
