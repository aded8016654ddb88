#!/usr/bin/env bash
# The real program's command line on the browser host: --version, a value after a space, a missing value,
# a second launch that hands over (even with a bad value) and prints nothing else, and the simulated
# desktop's temporary folder gone after a quit and after SIGTERM, and SIGTERM, SIGINT and SIGHUP ending it the
# way Quit does.
#   command_line.sh PROGRAM
set -uo pipefail
program=$1
version=$(cat "$(dirname "$0")/../../VERSION")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY
export XDG_RUNTIME_DIR=$work/run TMPDIR=$work/tmp
mkdir -m 700 "$XDG_RUNTIME_DIR" "$TMPDIR"
failures=0
check() {
  local what=$1; shift
  if "$@"; then echo "ok - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

# Tries a command again and again (bounded) until it succeeds: the program prints its address before its
# setup has made the database and the tray.
eventually() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Starts the program in the background with its output in $work/<name>.out and .err; waits (bounded) for
# its address and sets $url, $origin and $token.
start() {
  local name=$1; shift
  "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  pid=$!
  for _ in $(seq 600); do
    line=$(head -n1 "$work/$name.out")
    [[ $line =~ ^tavimore:\ open\ (http://127\.0\.0\.1:[0-9]+)/\?token=([A-Za-z0-9_-]+)$ ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  origin=${BASH_REMATCH[1]:-} token=${BASH_REMATCH[2]:-}
  [ -n "$origin" ] || { echo "FAIL - $name never printed its address: $(cat "$work/$name.err")"; exit 1; }
}
# Waits (bounded) for a process to end; its status in $status ("hung" when it did not end, then killed).
wait_end() {
  for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1"; wait "$1"; status=hung
  else
    wait "$1"; status=$?
  fi
}

out=$("$program" --version); code=$?
check "--version prints the name and version and exits 0" test "$out/$code" = "Bexona Tavimore $version/0"
check "-V does the same" test "$("$program" -V)" = "Bexona Tavimore $version"
"$program" --host=browser --port >"$work/missing.out" 2>"$work/missing.err"; code=$?
check "a missing value exits 2" test "$code" = 2
check "... with the error and the usage" grep -q "^tavimore: option \`--port\` needs a value" "$work/missing.err"
check "... and the usage" grep -q '^Usage: tavimore' "$work/missing.err"
check "... and starts nothing" test ! -s "$work/missing.out"

data=$work/data
start first --host browser --desktop sim --port 0 --data-dir "$data"
first=$pid
check "--data-dir PATH is the data folder" eventually test -f "$data/tavimore.sqlite3"
for args in "--data-dir $data --port=abc" "--host=browser --desktop=sim --data-dir=$data" "--data-dir $data --some-flag"; do
  # shellcheck disable=SC2086
  "$program" $args >"$work/second.out" 2>"$work/second.err"; code=$?
  check "second launch ($args) hands over with 0" test "$code" = 0
  check "... prints nothing on standard output" test ! -s "$work/second.out"
  check "... and only its hand-over on standard error" \
    test "$(cat "$work/second.err")" = "tavimore: handed over to the instance already running on $data"
done
check "the first is still running" kill -0 "$first"

start scratch --host=browser --desktop=sim --port=0
scratch=$pid
check "without --data-dir the simulated desktop gets a temporary folder" compgen -G "$TMPDIR/tavimore-sim-*" >/dev/null
control() {
  curl -s -X POST -H "X-Tavimore-Token: $token" -H 'Content-Type: application/json' -d "$2" "$origin/__control/$1"
}
tray_has_quit() { control list_tray_items '{}' | grep -q '"id":"quit"'; }
check "the tray is there" eventually tray_has_quit
control choose_tray_item '{"id":"quit"}' >/dev/null  # the answer may not come: the program is ending
wait_end "$scratch"
check "the tray's quit ends it with 0" test "$status" = 0
check "... and its temporary folder is gone" test -z "$(ls -A "$TMPDIR")"

start scratch --host=browser --desktop=sim --port=0
scratch=$pid
kill -TERM "$scratch"
wait_end "$scratch"
check "SIGTERM still ends it as SIGTERM does" test "$status" = 143
check "... and its temporary folder is gone" test -z "$(ls -A "$TMPDIR")"

kill -TERM "$first"; wait_end "$first"

# SIGTERM, SIGINT and SIGHUP end it as Quit does (the history's log folded into the database) and then by that
# signal. A new database's first pages are in its log while the program runs.
for signal in TERM INT HUP; do
  start "sig$signal" --host browser --desktop sim --port 0 --data-dir "$work/data-$signal"
  check "a new history's log holds its first pages ($signal)" eventually test -s "$work/data-$signal/tavimore.sqlite3-wal"
  kill -"$signal" "$pid"; wait_end "$pid"
  check "SIG$signal ends it by that signal ($status)" test "$status" = $((128 + $(kill -l "$signal")))
  check "... and folds the history's log into the database" \
    bash -c '! test -s "$1/tavimore.sqlite3-wal"' _ "$work/data-$signal"
done
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
