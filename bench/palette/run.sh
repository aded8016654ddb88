#!/usr/bin/env bash
# The inline palette as a person sees it, on the real program (GTK host) under a private Xvfb with openbox,
# in mousepad read with Ctrl+C: over 10 rounds, a long and a short selection in turn, the shortcut held
# 150 ms and let go, every change of the screen recorded from the key's release on.
# - key up -> palette showing the new text: the first frame in which the palette's box shows the palette as it
#   settles, median and max; beside it the baseline of the same run, a key pressed in the editor -> its glyph
#   drawn, read the same way. Target: median at most 260 ms (the fixed 200 ms copy wait + 60 ms); the line
#   says when it is missed. Both moments are read right after the key has gone out, without starting a process.
# - frames in the palette's box that show neither what was there before nor the settled palette (a blank box,
#   the previous text, a half-drawn palette), counted over all rounds, with the worst kept in artifacts/.
# Run once on the bare openbox desktop and once more with a compositing manager (xcompmgr), as most desktops
# run one; the palette is then truly see-through instead of drawn over a frozen picture.
# Usage: bench/palette/run.sh [build folder]
set -uo pipefail
if [ -z "${PALETTE_BENCH_DESKTOP:-}" ]; then
  PALETTE_BENCH_DESKTOP=openbox "$0" "$@"
  status=$?
  if command -v xcompmgr >/dev/null; then PALETTE_BENCH_DESKTOP="openbox + xcompmgr" "$0" "$@" || status=1; fi
  exit $status
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
rounds=10
target_ms=260
for tool in Xvfb openbox dbus-launch xdotool xclip xwininfo convert compare mousepad; do
  command -v "$tool" >/dev/null || { echo "palette bench: $tool is not installed: skipped"; exit 0; }
done
[ -x "$bin" ] && [ -x "$build_dir/tests/gtk/screen_frames" ] || { echo "palette bench: no program or screen_frames in $build_dir: skipped"; exit 0; }
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
xset r rate 300 25
stop() { echo "palette bench ($PALETTE_BENCH_DESKTOP): $1"; exit 1; }
if [ "$PALETTE_BENCH_DESKTOP" != openbox ]; then
  xcompmgr >/dev/null 2>&1 &
  session_pids+=($!)
  # The program asks at start whether the screen is composited: the manager must hold the screen by then.
  for _ in $(seq 50); do xwininfo -root -tree | grep -q '"xcompmgr"' && break; sleep 0.1; done
fi

"$bin" --data-dir="$work/app" >"$work/app.log" 2>&1 &
session_pids+=($!)
main=$(visible_window "Bexona Tavimore" 60) || stop "the main window did not map"
skip_tour "$main"
xdotool windowminimize --sync "$main"
printf 'hello world' >"$work/bench.txt"
env XDG_CONFIG_HOME="$work/editor" XDG_DATA_HOME="$work/editor" XDG_CACHE_HOME="$work/editor" GSETTINGS_BACKEND=memory \
  mousepad --disable-server "$work/bench.txt" >/dev/null 2>&1 &
session_pids+=($!)
editor=$(visible_window ".*bench.txt.*" 30) || stop "the editor did not map"
sleep 0.5

ms_of() { basename "$1" .ppm; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
max() { sort -n | tail -1; }

# Baseline: a letter typed at the end of the text, from its press to the first frame that shows it.
baseline=()
for round in $(seq "$rounds"); do
  xdotool windowactivate --sync "$editor" 2>/dev/null
  xdotool key ctrl+End
  sleep 0.3
  frames="$work/typed-$round"
  frames_start "$frames"
  sleep 0.1
  xdotool key x
  pressed=$((${EPOCHREALTIME/./} / 1000))
  sleep 0.5
  frames_stop "$frames"
  box=$(screen_box "$editor")
  mapfile -t shots < <(ls "$frames"/*.ppm | sort)
  first=${shots[0]}
  for frame in "${shots[@]}"; do
    [ "$(ms_of "$frame")" -le "$pressed" ] && { first=$frame; continue; }
    if [ "$(frames_differ "$frame" "$first" "$box")" -gt $((same_picture_px / 3)) ]; then
      baseline+=($(($(ms_of "$frame") - pressed)))
      break
    fi
  done
  xdotool key BackSpace
done

latency=()
bad=0
seen=0
for round in $(seq "$rounds"); do
  if ((round % 2)); then text="hello world" keys=(ctrl+a); else text="world" keys=(ctrl+End shift+ctrl+Left); fi
  frames="$work/palette-$round"
  record_palette_opening "$frames" "$text" "${keys[@]}" || stop "round $round: no palette showing \"$text\""
  while read -r kind frame; do
    moment=$(($(ms_of "$frame") - palette_released))
    if [ "$kind" = settled ]; then
      latency+=("$moment")
      continue
    fi
    bad=$((bad + 1))
    mkdir -p "$root/artifacts"
    convert "$frame" -crop "$palette_box" +repage "$root/artifacts/palette-bench-frame-$round-${moment}ms.png"
  done < <(judge_frames "$frames" "$palette_box")
  seen=$((seen + $(ls "$frames"/*.ppm | wc -l)))
  overlay=$(visible_window "Tavimore Inline" 1)
  xdotool windowactivate --sync "$overlay" 2>/dev/null
  xdotool key Escape
  gone "Tavimore Inline" || stop "round $round: the palette did not close"
done

middle=$(printf '%s\n' "${latency[@]}" | median)
verdict="met"
[ "$middle" -le "$target_ms" ] || verdict="MISSED"
echo "palette ($PALETTE_BENCH_DESKTOP): key up -> palette showing the new text: median $middle ms (target <= $target_ms ms: $verdict), max $(printf '%s\n' "${latency[@]}" | max) ms over $rounds rounds"
echo "palette ($PALETTE_BENCH_DESKTOP): baseline key press in the editor -> glyph drawn: median $(printf '%s\n' "${baseline[@]}" | median) ms, max $(printf '%s\n' "${baseline[@]}" | max) ms"
echo "palette ($PALETTE_BENCH_DESKTOP): frames in the palette's box neither before nor the settled palette: $bad of $seen"
