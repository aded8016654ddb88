# Sourced by the desktop benchmarks: ends the bench as skipped, saying why, unless every tool is on the PATH and
# every program is built.   bench_needs "clipboard bench" TOOL... -- PROGRAM...
bench_needs() {
  local what=$1
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    command -v "$1" >/dev/null || { echo "$what: $1 is not installed: skipped"; exit 0; }
    shift
  done
  [ $# -gt 0 ] && shift
  while [ $# -gt 0 ]; do
    [ -x "$1" ] || { echo "$what: no program at $1: skipped"; exit 0; }
    shift
  done
}
