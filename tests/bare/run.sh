#!/usr/bin/env bash
# Desktop tests of the real program on the GTK host on a bare desktop: openbox with no tray host and no
# notifications. A start on a damaged history database, on a folder where the database should be or on a
# read-only data folder shows a dialog that says what happened and where, keeps the exit code 101 and loses
# nothing; choosing "Start with a new history" keeps the damaged file (or the folder, whole) aside and starts. Closing the main window with nothing in a tray to bring it back
# minimises it. Keeps screenshots of the dialogs in artifacts/. Usage: tests/bare/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=bare
source "$root/tests/gtk/checks.sh" "${1:-build}"

needs_tools "desktop tests" Xvfb openbox xdotool xprop import dbus-launch cmp unshare
needs_program "desktop tests"

source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
mkdir -p "$root/artifacts"
dialog_title="Bexona Tavimore could not start"

# Waits (bounded) for the program started in the background ($app) to end; sets code to its exit code.
wait_app() {
  timeout 30 tail --pid="$app" -f /dev/null
  wait "$app"
  code=$?
}

# The start-up dialog found by its title, kept as a picture (artifacts/bare-NAME-dialog.png), and quit with
# its key.   quit_dialog "what it is shown for" NAME
quit_dialog() {
  local dialog
  dialog=$(visible_window "$dialog_title")
  check "$1 shows the start-up dialog by its title" test -n "$dialog"
  [ -n "$dialog" ] || return
  import -window "$dialog" "$root/artifacts/bare-$2-dialog.png" 2>/dev/null
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  xdotool key alt+q
}

# A history overwritten with random bytes, its log and index with it.
garbage_folder() {
  mkdir -p "$1/images"
  head -c 65536 /dev/urandom >"$1/tavimore.sqlite3"
  head -c 4000 /dev/urandom >"$1/tavimore.sqlite3-wal"
  head -c 32768 /dev/urandom >"$1/tavimore.sqlite3-shm"
  head -c 500 /dev/urandom >"$1/images/3.png"
  cp -r "$1" "$1.before"
}

# 1. Damaged, and the person quits: 101, the stderr line, the dialog by its title, every file as it was.
data="$work/damaged"
garbage_folder "$data"
"$bin" --data-dir="$data" >"$work/damaged.log" 2>&1 &
app=$!
quit_dialog "a damaged database" damaged
wait_app
check "quitting the dialog ends with 101 (ended with $code)" test "$code" -eq 101
check "stderr keeps its line naming the reason" grep -q "^Failed to setup app: .*file is not a database" "$work/damaged.log"
check "quitting leaves every file as it was (the web view's own folder aside)" diff -r -x webview "$data.before" "$data"

# 2. Damaged, and the person starts a new history with the dialog's key: the main window comes, the damaged
# files and their screenshots are kept beside them byte for byte under a dated name.
"$bin" --data-dir="$data" >"$work/new-history.log" 2>&1 &
app=$!
session_pids+=($app)
dialog=$(visible_window "$dialog_title")
check "the dialog shows again on the next start" test -n "$dialog"
if [ -n "$dialog" ]; then
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  xdotool key alt+s
fi
main=$(visible_window "Bexona Tavimore" 60)
check "choosing a new history starts the program and shows its main window" test -n "$main"
kept=$(ls "$data" | grep -E '^tavimore-damaged-[0-9]{8}-[0-9]{6}\.sqlite3$' | head -1)
check "the damaged database is kept aside under a dated name" test -n "$kept"
if [ -n "$kept" ]; then
  for suffix in "" -wal -shm; do
    check "the kept file${suffix:+ ($suffix)} is the damaged one byte for byte" \
      cmp -s "$data.before/tavimore.sqlite3$suffix" "$data/$kept$suffix"
  done
fi
[ -n "$kept" ] && check "its screenshots are kept aside with it byte for byte" \
  cmp -s "$data.before/images/3.png" "$data/${kept%.sqlite3}-images/3.png"
# The windows come before the database is opened.
for _ in $(seq $((result_wait * 10))); do [ -f "$data/tavimore.sqlite3" ] && break; sleep 0.1; done
check "a new history database is in place" test -f "$data/tavimore.sqlite3"

# 3. Closing the main window with no tray host: minimised (iconic, still there), not hidden; Alt+V brings it
# back. The close is the window manager's (WM_DELETE_WINDOW from openbox's Alt+F4).
iconic() { xprop -id "$1" _NET_WM_STATE WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_HIDDEN\|window state: Iconic"; }
not_iconic() { ! iconic "$1"; }
if [ -n "$main" ]; then
  xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool key alt+F4
  for _ in $(seq $((result_wait * 10))); do iconic "$main" && break; sleep 0.1; done
  check "closing without a tray host minimises the main window" iconic "$main"
  check "the minimised window still exists" bash -c 'xprop -id "$1" WM_NAME >/dev/null' _ "$main"
  xdotool key alt+v
  check "Alt+V brings it back" test -n "$(visible_window "Bexona Tavimore")"
  for _ in $(seq $((result_wait * 10))); do iconic "$main" || break; sleep 0.1; done
  check "and it is no longer minimised" not_iconic "$main"
fi
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null

# 4. A read-only data folder (a read-only mount: root writes through mode bits) says so and where.
data="$work/readonly"
mkdir -p "$data"
unshare -rm sh -c 'mount --bind -o ro "$1" "$1" && exec "$2" --data-dir="$1"' _ "$data" "$bin" >"$work/readonly.log" 2>&1 &
app=$!
quit_dialog "a read-only folder" readonly
wait_app
check "a read-only folder ends with 101 (ended with $code)" test "$code" -eq 101
check "stderr keeps its line" grep -q "^Failed to setup app: " "$work/readonly.log"
check "nothing was written there" test -z "$(ls -A "$data")"

# 5. A folder where the database should be: the same dialog and the same way out, the folder kept aside whole.
data="$work/folder"
mkdir -p "$data/tavimore.sqlite3/inside" "$data/images"
echo "a person's own notes" >"$data/tavimore.sqlite3/inside/notes.txt"
head -c 500 /dev/urandom >"$data/images/3.png"
cp -r "$data" "$data.before"
"$bin" --data-dir="$data" >"$work/folder.log" 2>&1 &
app=$!
quit_dialog "a folder in the database's place" folder
wait_app
check "quitting the dialog ends with 101 (ended with $code)" test "$code" -eq 101
check "stderr keeps its line" grep -q "^Failed to setup app: " "$work/folder.log"
check "quitting leaves the folder and the rest as they were" diff -r -x webview "$data.before" "$data"
"$bin" --data-dir="$data" >"$work/folder-new-history.log" 2>&1 &
app=$!
session_pids+=($app)
dialog=$(visible_window "$dialog_title" 30)
check "the dialog offers a new history for the folder" test -n "$dialog"
if [ -n "$dialog" ]; then
  xdotool windowactivate --sync "$dialog" 2>/dev/null
  xdotool key alt+s
fi
check "choosing a new history starts the program and shows its main window" \
  test -n "$(visible_window "Bexona Tavimore" 60)"
kept=$(ls "$data" | grep -E '^tavimore-damaged-[0-9]{8}-[0-9]{6}\.sqlite3$' | head -1)
check "the folder is kept aside under a dated name" test -n "$kept"
[ -n "$kept" ] && check "the kept folder holds what it held, byte for byte" \
  diff -r "$data.before/tavimore.sqlite3" "$data/$kept"
[ -n "$kept" ] && check "the screenshots are kept aside with it" \
  cmp -s "$data.before/images/3.png" "$data/${kept%.sqlite3}-images/3.png"
check "stderr names where the folder is kept" grep -q "kept as $data/$kept; starting with a new one" \
  "$work/folder-new-history.log"
for _ in $(seq 100); do [ -f "$data/tavimore.sqlite3" ] && break; sleep 0.1; done
check "a new history database is in place" test -f "$data/tavimore.sqlite3"
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
finish
