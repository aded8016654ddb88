#!/usr/bin/env bash
# A program that takes the clipboard in a loop (tests/gtk/clipboard_owner.cpp), met by the program on the GTK
# host under a private Xvfb with its main window put away, beside the reference reader (reference_reader.cpp,
# what a plain clipboard manager does) in the same run:
# - copies handled per second during a storm of COUNT owner changes over SECONDS: the storm's texts the program
#   recorded (each insert noted by a trigger the bench adds to its database) while the storm lasted, and in all
#   until SETTLE seconds after it; beside the texts the reference reader read.
# - the lag after it: from a normal copy made 5 s after the storm to its row in the history, beside the time
#   until the reference reader printed it. Goal: 1000 ms.
# - memory: the program's main web process (USS) and all its processes before the storm, just after it and
#   LATER seconds after it. Goal: the web process back within 20 MiB of before within 120 s.
# Usage: bench/clipboard/storm.sh [build folder] [program, default the build's tavimore] [count 5000]
#        [seconds 15] [later seconds 120]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin=${2:-$build_dir/tavimore}
count=${3:-5000}
seconds=${4:-15}
later_seconds=${5:-120}
owner="$build_dir/tests/gtk/clipboard_owner"
reader="$build_dir/bench/clipboard/clipboard_reference_reader"

source "$root/bench/common/needs.sh"
bench_needs "clipboard storm bench" Xvfb openbox dbus-launch xdotool xclip xprop sqlite3 -- "$bin" "$owner" "$reader"
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/bench/common/process_stats.sh"
source "$root/bench/common/program.sh"

start_program "clipboard storm bench"
xdotool windowminimize --sync "$main"
"$reader" >"$work/reader.txt" 2>/dev/null &
session_pids+=($!)

db="$data/tavimore.sqlite3"
for _ in $(seq 100); do [ -s "$db" ] && break; sleep 0.1; done
sqlite3 "$db" "CREATE TABLE IF NOT EXISTS bench_seen (text TEXT);
  CREATE TRIGGER IF NOT EXISTS bench_note AFTER INSERT ON clipboard_history BEGIN INSERT INTO bench_seen VALUES (new.text); END;" ||
  { echo "clipboard storm bench: cannot add the trigger to $db"; exit 1; }
recorded() { sqlite3 "$db" "SELECT count(*) FROM bench_seen WHERE text LIKE '$1'" 2>/dev/null || echo 0; }
read_by_reader() { grep -c "^$1" "$work/reader.txt"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One copy by hand first, so that the page and the watch are warm.
printf 'a first copy' | xclip -selection clipboard -i
for _ in $(seq 100); do [ "$(recorded 'a first copy')" -gt 0 ] && break; sleep 0.1; done
sleep 5

web_before=$(web_uss_mib "$app")
all_before=$(memory_mib "$app")

"$owner" storm "$count" "$seconds" "storm copy" >"$work/storm.log" 2>&1 &
session_pids+=($!)
for _ in $(seq $((seconds * 40 + 600))); do grep -q "^storm over" "$work/storm.log" && break; sleep 0.05; done
during=$(recorded 'storm copy %')
reader_during=$(read_by_reader "storm copy")
web_after=$(web_uss_mib "$app")
all_after=$(memory_mib "$app")
sleep 5

copied=$(now_ms)
printf 'a copy after the storm' | xclip -selection clipboard -i
lag="" reader_lag=""
for _ in $(seq 1200); do
  [ -z "$reader_lag" ] && [ "$(read_by_reader "a copy after the storm")" -gt 0 ] && reader_lag=$(($(now_ms) - copied))
  [ -z "$lag" ] && [ "$(recorded 'a copy after the storm')" -gt 0 ] && lag=$(($(now_ms) - copied))
  [ -n "$lag" ] && [ -n "$reader_lag" ] && break
  sleep 0.05
done

awk -v n="$count" -v s="$seconds" -v d="$during" -v r="$reader_during" -v t="$(recorded 'storm copy %')" 'BEGIN {
  printf "clipboard storm: %d owner changes over %d s: program recorded %d during it (%.1f a second), %d by 5 s after;" \
    " reference reader read %d (%.1f a second)\n", n, s, d, d / s, t, r, r / s
}'
echo "clipboard storm: lag of a copy 5 s after the storm: program ${lag:-over 60000} ms, reference reader ${reader_lag:-over 60000} ms; goal 1000 ms"
echo "clipboard storm: main web process USS before $web_before MiB, just after $web_after MiB; all processes before $all_before, just after $all_after"
sleep "$later_seconds"
web_later=$(web_uss_mib "$app")
echo "clipboard storm: main web process USS ${later_seconds} s after the storm $web_later MiB ($((web_later - web_before)) MiB over before; goal within 20);" \
     "all processes $(memory_mib "$app")"
exit 0
