#!/usr/bin/env bash
# Typing in the main window's input with a long text, beside a plain textarea in the same Chromium run
# (bench/typing/typing.mjs). Needs the built front end (web/dist). Usage: bench/typing/run.sh [build folder]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$root/web/dist/index.html" ] || { echo "typing bench: no built front end in web/dist: skipped"; exit 0; }
node "$root/bench/typing/typing.mjs" "${TYPING_KEYSTROKES:-40}"
