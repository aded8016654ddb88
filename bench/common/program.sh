# Sourced by the desktop benchmarks after tests/gtk/person.sh: starts the program ($bin) on a data folder of
# its own ($data) and waits (bounded) for its main window ($main, the process $app), the tour skipped.
# Usage: start_program "bench name" [seconds to wait for the window, default 30]
start_program() {
  data="$work/app"
  "$bin" --data-dir="$data" >"$work/app.log" 2>&1 &
  app=$!
  session_pids+=("$app")
  main=$(visible_window "Bexona Tavimore" "${2:-30}")
  [ -n "$main" ] || { echo "$1: the main window never showed"; cat "$work/app.log"; exit 1; }
  skip_tour "$main"
}
