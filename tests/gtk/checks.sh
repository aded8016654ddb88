# Sourced by the desktop test scripts with the build folder (relative to the repository root $root): the
# program to test ($bin), named checks, counted, the summary line that ends a script, and the skip when a
# tool or the program is missing. The scripts set suite to their name first.
build_dir=$1
[[ "$build_dir" = /* ]] || build_dir="$root/$build_dir"
bin="$build_dir/tavimore"
passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    failed=$((failed + 1))
    echo "FAIL - $name"
  fi
}
finish() {
  echo "$suite: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
# End the script as skipped, saying what is skipped, unless every tool is on the PATH.
#   needs_tools "desktop tests" Xvfb openbox ...
needs_tools() {
  local what=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$suite: $tool is not installed: $what skipped"; finish; }
  done
}
needs_program() {
  [ -x "$bin" ] || { echo "$suite: no program at $bin: $1 skipped"; finish; }
}
