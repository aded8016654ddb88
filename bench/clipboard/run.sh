#!/usr/bin/env bash
# The clipboard over a session of use, on the GTK host under a private Xvfb (openbox, session bus), each figure
# beside its baseline from the same run. The main window is put away (minimised) first, as it sits most of
# the day.
# - idle CPU: milliseconds of CPU per second over IDLE seconds, the program (split by process) beside a bare
#   WebKitGTK window (bench/gtk/bare_window.cpp) and a reference reader of the clipboard
#   (reference_reader.cpp, what a plain clipboard manager does).
# - copy catching: 50 texts copied with xclip 0.4 s apart; how many the history recorded (each insert
#   noted by a trigger the bench adds to the program's database, so the history's own limit does not hide
#   any) and in which order, beside how many the reference reader read.
# - idle memory: PSS and USS of the program's whole tree (main, web and network processes) beside the bare
#   window's whole tree, at the end of the idle stretch, with their ratios.
# - memory with use: the web process's private memory (USS) after start, after 20 and after 150 copies
#   (0.4 s apart; the 50 counted above among them) and LATER seconds after the last, beside the bare window's
#   at the same moments.
# Then bench/clipboard/shown.sh: what a copy costs with the main window shown beside put away.
# Usage: bench/clipboard/run.sh [build folder] [idle seconds, default 30] [later seconds, default 60]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-build}
idle_seconds=${2:-30}
later_seconds=${3:-60}
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
bare="$build_dir/bench/gtk/bare_webkit_window"
reader="$build_dir/bench/clipboard/clipboard_reference_reader"

source "$root/bench/common/needs.sh"
bench_needs "clipboard bench" Xvfb openbox dbus-launch xdotool xclip xprop sqlite3 -- "$bin" "$bare" "$reader"
source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/bench/common/process_stats.sh"
source "$root/bench/common/program.sh"

start_program "clipboard bench"
"$bare" >/dev/null 2>&1 &
bare_pid=$!
"$reader" >"$work/reader.txt" 2>/dev/null &
reader_pid=$!
session_pids+=("$bare_pid" "$reader_pid")
xdotool windowminimize --sync "$main"
sleep 5

memory_line() {
  echo "clipboard: memory $1: program's main web process USS $(web_uss_mib "$app") MiB, the program in all $(memory_mib "$app");" \
       "bare window's web process USS $(web_uss_mib "$bare_pid") MiB"
}

cpu_start=$(cpu_ticks "$app")
bare_start=$(cpu_ticks "$bare_pid")
reader_start=$(cpu_ticks "$reader_pid")
sleep "$idle_seconds"
echo "clipboard: idle CPU ms per second over ${idle_seconds} s: program $(cpu_per_second "$app" "$cpu_start" "$idle_seconds");" \
     "bare window $(cpu_per_second "$bare_pid" "$bare_start" "$idle_seconds");" \
     "reference reader $(cpu_per_second "$reader_pid" "$reader_start" "$idle_seconds")"
read -r app_pss app_uss < <(memory_kib "$app")
read -r bare_pss bare_uss < <(memory_kib "$bare_pid")
awk -v ap="$app_pss" -v au="$app_uss" -v bp="$bare_pss" -v bu="$bare_uss" 'BEGIN {
  printf "clipboard: idle memory, whole process trees: program PSS %d MiB (USS %d), bare window PSS %d MiB (USS %d);" \
    " ratio PSS %.2f, USS %.2f\n", ap / 1024, au / 1024, bp / 1024, bu / 1024, ap / (bp > 0 ? bp : 1), au / (bu > 0 ? bu : 1)
}'

db="$data/tavimore.sqlite3"
sqlite3 "$db" "CREATE TABLE IF NOT EXISTS bench_seen (text TEXT);
  CREATE TRIGGER IF NOT EXISTS bench_note AFTER INSERT ON clipboard_history BEGIN INSERT INTO bench_seen VALUES (new.text); END;" ||
  { echo "clipboard bench: cannot add the trigger to $db"; exit 1; }
copy_burst() {
  local prefix=$1 count=$2 i
  for i in $(seq "$count"); do
    printf '%s %03d: %s' "$prefix" "$i" "$(head -c 600 /dev/zero | tr '\0' 'w')" | xclip -selection clipboard -i
    sleep 0.4
  done
  # The last copy is waited for (bounded), so that a slow machine does not count as a lost copy.
  for _ in $(seq 50); do
    [ "$(sqlite3 "$db" "SELECT count(*) FROM bench_seen WHERE text LIKE '$prefix $(printf %03d "$count"):%'")" -gt 0 ] && break
    sleep 0.1
  done
}
seen_in_order() {
  local prefix=$1 count=$2
  sqlite3 "$db" "SELECT text FROM bench_seen WHERE text LIKE '$prefix %'" | cut -d: -f1 >"$work/seen"
  seq -f "$prefix %03g" "$count" >"$work/copied"
  echo "$(wc -l <"$work/seen") recorded, $(sort -u "$work/seen" | wc -l) different," \
       "$(cmp -s "$work/seen" "$work/copied" && echo "all in order" || echo "not the copies in order")"
}

memory_line "after start"
copy_burst use 20
memory_line "after 20 copies"
copy_burst catch 50
echo "clipboard: 50 copies 0.4 s apart: program $(seen_in_order catch 50); reference reader read $(grep -c '^catch ' "$work/reader.txt")"
copy_burst more 80
memory_line "after 150 copies"
sleep "$later_seconds"
memory_line "${later_seconds} s after the last copy"
# its own session, with this one's programs gone so they cost it nothing
end_x_session
trap - EXIT
"$root/bench/clipboard/shown.sh" "$build_dir" 60 0.35 "$later_seconds"
exit 0
