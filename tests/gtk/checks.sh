# Sourced by the desktop test scripts with the build folder (relative to the repository root $root): the
# program to test ($bin), named checks, counted, and the summary line that ends a script. The scripts set
# suite to their name first.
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
