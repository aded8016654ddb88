#!/usr/bin/env bash
# The self-update on the GTK host, as a maker and a person do it, under a private Xvfb: a key made with
# Debian's minisign; program A (this version) installed into a temporary prefix with `cmake --install`,
# built for a local update server on 127.0.0.1 and that key; release B (the next version, stripped) signed by
# tools/sign-update and served there. The person skips the tour, the automatic check shows the offer, they
# click "Update now", the progress bar fills, they click "Relaunch now", and the same process runs B. The data
# folder is byte for byte what it was before the update, A's debug file is gone with A, and no process of A is
# left a zombie. Before that, the download is cut off by SIGTERM (nothing is left) and by kill -9 (the next
# start removes what is left). Usage: tests/update/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=update
source "$root/tests/gtk/checks.sh" "${1:-build}"
started=$SECONDS

needs_tools "desktop update test" Xvfb openbox xdotool import convert dbus-launch minisign node objcopy
if ! grep -q TAVIMORE_HAVE_GTK "$build_dir/compile_commands.json" 2>/dev/null; then
  echo "update: this build has no GTK host: desktop update test skipped"
  finish
fi

source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"

version=$(head -n1 "$root/VERSION")
next=$(node -e 'const [a, b, c] = process.argv[1].split(/[.-]/); console.log(`${a}.${b}.${Number(c) + 1}`)' "$version")

# The maker's side: the key pair and the update server.
minisign -G -W -p "$work/update.pub" -s "$work/update.key" >/dev/null
mkdir -p "$work/site"
node "$root/e2e/update_server.mjs" "$work/site" "$work/server.log" >"$work/server.out" 2>&1 &
session_pids+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" && break; sleep 0.1; done
base="http://127.0.0.1:$(sed -n 's/^port //p' "$work/server.out")"
pubkey=$(base64 -w0 "$work/update.pub")

# A and B: the program with that server and key, at this version and at the next; one compile and a link each.
mkdir -p "$build_dir/update-e2e"
for pair in "settings:$version" "next:$next"; do
  printf '#define TAVIMORE_VERSION "%s"\n#define TAVIMORE_UPDATER_BASE "%s"\n#define TAVIMORE_UPDATER_PUBKEY "%s"\n' \
    "${pair#*:}" "$base" "$pubkey" >"$build_dir/update-e2e/${pair%%:*}.h"
done
echo "update: ready to build after $((SECONDS - started)) s"
check "A and B build" cmake --build "$build_dir" --target tavimore_update_e2e tavimore_update_e2e_next
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null &&
  cmake --install "$build_dir" --prefix "$prefix" --component update_e2e >/dev/null &&
  cmake --install "$build_dir" --prefix "$prefix" --component debug >/dev/null
check "A is installed into the prefix, stripped, with its debug file" \
  bash -c '[ -x "$1/bin/tavimore" ] && ! readelf -S "$1/bin/tavimore" | grep -q "\.debug_info" &&
    [ -s "$1/bin/.debug/tavimore.debug" ]' _ "$prefix"
objcopy --strip-all "$build_dir/tavimore_update_e2e_next" "$work/tavimore"
check "tools/sign-update publishes B" \
  "$root/tools/sign-update" "$work/tavimore" "$work/update.key" "$next" "$base" "$work/site" "Faster rewrites"

echo "update: built and published after $((SECONDS - started)) s"
# The person's side.
data="$work/app"
# The banner sits at the top of the main window, left of the history's switch (also in the accent colour).
banner_area=640x260
mkdir -p "$root/artifacts/update"
start_a() {
  : >"$work/server.log"
  TAVIMORE_WEBVIEW_CONSOLE=1 "$prefix/bin/tavimore" --data-dir="$data" >>"$work/app.log" 2>&1 &
  app=$!
  session_pids+=($app)
  main=$(visible_window "Bexona Tavimore" 60)
  check "A's main window maps ($1)" test -n "$main"
  [ -n "$main" ] || { cat "$work/app.log"; finish; }
}
# The automatic check comes five seconds after start; its offer shows the banner's accent "Update now".
offered() {
  for _ in $(seq 300); do grep -q "GET /tavimore/latest.json" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
  check "the automatic check asks the update server ($1)" grep -q "GET /tavimore/latest.json" "$work/server.log"
  grep -q "GET /tavimore/latest.json" "$work/server.log" 2>/dev/null || { tail -20 "$work/app.log"; finish; }
  sleep 1
  box=$(accent_box "$main" "$banner_area")
  check "the banner offers the update ($1)" test "${box%%x*}" != 0 -a -n "$box"
}
staged() { compgen -G "$prefix/bin/.tavimore.update-*" >/dev/null; }
sent() { grep -c "SENT /tavimore/tavimore-$next" "$work/server.log"; }
# "Update now", and the moment its file is being written beside the program.
download_begins() {
  sent_before=$(sent)
  click_box "$main" "$box"
  for _ in $(seq 100); do staged && break; sleep 0.1; done
  check "the download writes its file beside the program ($1)" staged
}

# The server sends a cut-off download's pieces to the end; A starts again once it has, so the server's log
# is then the next start's alone.
cut_off_sent() { for _ in $(seq 100); do [ "$(sent)" -gt "$sent_before" ] && break; sleep 0.1; done; }

# Cut off while downloading: SIGTERM, as a session's end sends, ends A the way Quit does (its history's log
# folded into the database, the half-written file removed) and then by that signal; kill -9 leaves the file,
# and the next start removes it.
start_a "first start"
skip_tour "$main"
offered "first start"
download_begins "to be cut off by SIGTERM"
kill -TERM "$app"
timeout 30 tail --pid="$app" -f /dev/null
wait "$app"
code=$?
cut_off_sent
check "SIGTERM during the download ends A by that signal (status $code)" test "$code" -eq 143
check "... and leaves no file beside the program" bash -c '! compgen -G "$1/bin/.tavimore.update-*"' _ "$prefix"
check "... and the history's log is folded in" bash -c '! test -s "$1/tavimore.sqlite3-wal"' _ "$data"
start_a "after SIGTERM"
offered "after SIGTERM"
download_begins "to be cut off by kill -9"
kill -KILL "$app"
wait "$app" 2>/dev/null
cut_off_sent
check "kill -9 leaves the half-written file (nothing of A ran after it)" staged
start_a "after kill -9"
check "the next start removes what the cut-off update left" bash -c '! compgen -G "$1/bin/.tavimore.update-*"' _ "$prefix"
offered "after kill -9"
import -window "$main" "$root/artifacts/update/available.png" 2>/dev/null

# Every file byte for byte; a database (SQLite's own files, and WebKit's local storage, which is one) by its
# whole content, its write-ahead log folded in: the log's bytes change with every checkpoint.
snapshot() {
  local file
  (cd "$data" && find . -type f ! -name '*-wal' ! -name '*-shm' -print | LC_ALL=C sort) | while read -r file; do
    if [ "$(head -c 15 "$data/$file")" = "SQLite format 3" ]; then
      printf '%s  %s (content)\n' "$(sqlite3 -readonly "$data/$file" .dump | sha256sum | cut -d' ' -f1)" "$file"
    else
      printf '%s  %s\n' "$(sha256sum <"$data/$file" | cut -d' ' -f1)" "$file"
    fi
  done
}
snapshot >"$work/before"
echo "update: the data folder holds $(wc -l <"$work/before") files"
click_box "$main" "$box"
xdotool mousemove --window "$main" 500 600

# While the pieces arrive the banner's bar, in the accent colour, grows: its filled width, found by keeping
# only runs of that colour at least 15 px wide (the banner's edge and its symbol are narrower).
# The bar is drawn in the accent itself, lighter than a button's fill.
bar_colour='srgb(217,119,66)'
bar_width() {
  import -window "$1" png:- 2>/dev/null |
    convert - -crop "$banner_area+0+0" -fuzz 6% -fill black +opaque "$bar_colour" -fill white -opaque "$bar_colour" \
      -morphology Erode Rectangle:15x1 -format '%@' info: 2>/dev/null | cut -dx -f1
}
widths=()
for _ in $(seq 200); do
  grep -q "SENT /tavimore/tavimore-$next" "$work/server.log" 2>/dev/null && break
  w=$(bar_width "$main")
  [ -n "$w" ] && [ "$w" != 0 ] && widths+=("$w")
  sleep 0.1
done
import -window "$main" "$root/artifacts/update/downloading.png" 2>/dev/null
grows() { [ "$#" -ge 2 ] && [ "$(printf '%s\n' "$@" | sort -un | wc -l)" -ge 2 ]; }
check "the download is asked for, and its progress is seen growing (widths: ${widths[*]:-none})" grows "${widths[@]}"
check "the server sent the whole file" grep -q "SENT /tavimore/tavimore-$next" "$work/server.log"

# Done: the banner says the update is installed and offers the relaunch, in the accent colour.
for _ in $(seq 100); do cmp -s "$prefix/bin/tavimore" "$work/tavimore" && break; sleep 0.1; done
check "the installed program is now B" cmp -s "$prefix/bin/tavimore" "$work/tavimore"
check "nothing is left beside it, and A's debug file went with A" test "$(ls -A "$prefix/bin" | tr '\n' ' ')" = "tavimore "
sleep 1
import -window "$main" "$root/artifacts/update/installed.png" 2>/dev/null
box=$(accent_box "$main" "$banner_area")
check "the banner offers the relaunch" test "${box%%x*}" != 0 -a -n "$box"
pages=$(ps --ppid "$app" -o pid= | tr -d ' ' | paste -sd' ')
click_box "$main" "$box"

runs_next() { grep -qaF "TAVIMORE_VERSION=$next" "/proc/$app/exe"; }
for _ in $(seq 200); do runs_next && break; sleep 0.1; done
check "the relaunch runs B ($next) in the same process" runs_next
main=$(visible_window "Bexona Tavimore" 60)
check "B's main window maps" test -n "$main"
# B's page has loaded when an accent-coloured control shows anywhere: with nothing newer found there is no
# banner, so none shows in the banner's area, and waiting there took the whole bound.
accent_shown "$main" >/dev/null
# A's page processes end with A; B waits for them, so none stays behind as a zombie.
reaped() {
  local pid
  for pid in $pages; do [ ! -e "/proc/$pid" ] || return 1; done
}
for _ in $(seq 300); do reaped && break; sleep 0.1; done
check "A's page processes ($pages) are gone after the relaunch, none a zombie of B ($(ps --ppid "$app" -o pid=,stat=,comm= | paste -sd' '))" reaped
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
snapshot >"$work/after"
check "the data folder is byte for byte as it was" diff "$work/before" "$work/after"

echo "update: took $((SECONDS - started)) s"
finish
