#!/usr/bin/env bash
# Typing in the main window's input with a long text, beside a plain textarea in the same Chromium run
# (bench/typing/typing.mjs; needs the built front end in web/dist), then typing on the GTK host beside a bare
# WebKitGTK window in the same run (bench/typing/desktop.sh: CPU and area drawn per key, in the main input
# and in Settings). Usage: bench/typing/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ -f "$root/web/dist/index.html" ]; then
  node "$root/bench/typing/typing.mjs" "${TYPING_KEYSTROKES:-40}"
else
  echo "typing bench: no built front end in web/dist: the Chromium part skipped"
fi
"$root/bench/typing/desktop.sh" "${1:-build}" "${TYPING_KEYSTROKES:-40}"
