#!/usr/bin/env bash
# Settings on the GTK host under a private Xvfb (openbox, session bus, a gnome-keyring of its own), driven as
# a person does through the X server: a 40-character API key typed at 10 ms a key (a password manager's pace)
# and saved at once is stored whole, read back from the keyring with secret-tool, also while the page stalls;
# with the keyring daemon stopped, a save ends in "The key was not saved: …", read from the page by selecting
# it with the mouse; a token cap typed the moment the session ends is there at the next start.
# Usage: tests/settings/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=settings
source "$root/tests/gtk/checks.sh" "${1:-build}"

needs_tools "Settings desktop tests" Xvfb openbox xdotool xprop import convert dbus-launch gnome-keyring-daemon secret-tool xclip
needs_program "Settings desktop tests"

source "$root/tests/gtk/x_session.sh"
source "$root/tests/gtk/person.sh"
source "$root/tests/settings/places.sh"

# The keyring's login collection is made unlocked with the password on standard input. Its name is awaited
# without a call to it: a call before the name is taken would have the bus start a second, locked keyring,
# whose first store then waits on an unlock prompt that nobody answers.
printf 'test' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$work/keyring.log" 2>&1 &
keyring=$!
session_pids+=("$keyring")
for _ in $(seq $((result_wait * 10))); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.1
done

"$bin" --data-dir="$work/app" >"$work/app.log" 2>&1 &
app=$!
session_pids+=("$app")
main=$(visible_window "Bexona Tavimore" 30)
check "the main window maps" test -n "$main"
[ -n "$main" ] || { cat "$work/app.log"; finish; }
skip_tour "$main"
check "Settings → AI opens with OpenAI chosen" open_openai_settings "$main"

stored() { secret-tool lookup service bexona-tavimore user openai 2>/dev/null; }
key="sk-$(head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 37)"
click_api_key_field "$main"
sleep 0.3
xdotool type --delay 10 "$key"
click_save_key "$main"
for _ in $(seq 300); do [ -n "$(stored)" ] && break; sleep 0.1; done
check "a 40-character key typed at 10 ms a key and saved at once is stored whole (stored: $(stored | wc -c) characters)" \
  test "$(stored)" = "$key"
mkdir -p "$root/artifacts"
import -window "$main" "$root/artifacts/settings-key-saved.png" 2>/dev/null

# A busy machine taken to its end: the page stalls while the field is clicked, the key typed and Save clicked,
# and runs again after. Each must reach the page in the order it was made.
web=$(pgrep -P "$app" -f WebKitWebProcess | head -1)
check "the page's web process is found" test -n "$web"
key="sk-$(head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 37)"
kill -STOP "$web"
click_api_key_field "$main"
xdotool type --delay 10 "$key"
click_save_key "$main"
sleep 0.5
kill -CONT "$web"
for _ in $(seq 300); do [ "$(stored)" = "$key" ] && break; sleep 0.1; done
check "a key typed and saved while the page stalls is stored whole (stored: $(stored | wc -c) characters)" \
  test "$(stored)" = "$key"

# The daemon stopped: it takes the request and never answers.
kill -STOP "$keyring"
click_api_key_field "$main"
sleep 0.3
xdotool type --delay 10 "sk-another-key"
click_save_key "$main"
# The message stands under the Save key row; three clicks select its line, which the X selection then holds.
said=""
for _ in $(seq 60); do
  from_bottom "$main" 400 252
  xdotool click --repeat 3 --delay 80 1
  said=$(clipboard primary)
  [[ "$said" == "The key was not saved: "* ]] && break
  sleep 1
done
import -window "$main" "$root/artifacts/settings-keyring-stopped.png" 2>/dev/null
kill -CONT "$keyring"
check "with the keyring daemon stopped a save says why the key was not saved (said: ${said:-nothing})" \
  test "$said" = "The key was not saved: keyring set error: the keyring did not answer within 20 s"

# A session's end (SIGTERM) a tenth of a second after a token cap is typed (the keys are with the X server; the
# typing has not paused, which the page waits 0.4 s for), the field still focused: at the next start the field
# shows what was typed. Ctrl+A in the field selects its text, which the X selection then holds.
cap_shown() {
  click_token_cap_field "$main"
  xdotool key ctrl+a
  sleep 0.3
  clipboard primary
}
click_token_cap_field "$main"
xdotool key ctrl+a
xdotool type --delay 30 2500
sleep 0.1
kill -TERM "$app"
timeout 30 tail --pid="$app" -f /dev/null
wait "$app"
code=$?
check "SIGTERM right after a token cap is typed ends the program by that signal ($code)" test "$code" -eq 143
TAVIMORE_TRACE_PAGE_LOADS=1 "$bin" --data-dir="$work/app" >"$work/app-again.log" 2>&1 &
app=$!
session_pids+=("$app")
main=$(visible_window "Bexona Tavimore" 30)
shown=""
if [ -n "$main" ] && painted "$work/app-again.log" && open_openai_settings "$main"; then
  for _ in $(seq 10); do
    shown=$(cap_shown)
    [ -n "$shown" ] && break
  done
fi
import -window "$main" "$root/artifacts/settings-cap-after-logout.png" 2>/dev/null
check "... and at the next start the token cap shows what was typed (shows: ${shown:-nothing})" test "$shown" = "2,500"
finish
