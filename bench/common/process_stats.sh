# Sourced by the desktop benchmarks: memory and CPU time of a process and its descendants (a program's web and
# network processes) read from /proc.

tree_pids() {
  local pid
  echo "$1"
  for pid in $(pgrep -P "$1"); do tree_pids "$pid"; done
}
# PSS and USS (the private pages, which other programs on the machine mapping the same libraries leave
# alone) in KiB, summed over the tree: "pss uss".
memory_kib() {
  local pid
  for pid in $(tree_pids "$1"); do cat "/proc/$pid/smaps_rollup" 2>/dev/null; done |
    awk '/^Pss:/ {p += $2} /^Private_(Clean|Dirty):/ {u += $2} END {print p + 0, u + 0}'
}
# memory_kib once the tree holds still: pages still loading or settling after start move it by tens of MiB.
# Read every 2 s until two readings in a row are within 2 MiB, for at most a minute.
settled_memory_kib() {
  local pss uss last_pss=-1 tries
  for ((tries = 0; tries < 30; tries++)); do
    read -r pss uss < <(memory_kib "$1")
    if ((last_pss >= 0 && (pss > last_pss ? pss - last_pss : last_pss - pss) < 2048)); then break; fi
    last_pss=$pss
    sleep 2
  done
  echo "$pss $uss"
}
memory_mib() {
  local pss uss
  read -r pss uss < <(memory_kib "$1")
  echo "$((pss / 1024)) MiB (USS $((uss / 1024)))"
}
# User + system CPU time of each process of the tree, in clock ticks: lines "pid name ticks".
cpu_ticks() {
  local pid
  for pid in $(tree_pids "$1"); do
    echo "$pid $(cut -c1-9 "/proc/$pid/comm") $(awk '{print $14 + $15}' "/proc/$pid/stat")"
  done 2>/dev/null
}
# CPU milliseconds per second over the given seconds since the ticks given (cpu_ticks' lines), one decimal,
# in all and split by process: cpu_per_second PID START_TICKS SECONDS
cpu_per_second() {
  awk -v hz="$(getconf CLK_TCK)" -v s="$(($3 > 0 ? $3 : 1))" '
    FNR == NR {start[$1] = $3; next}
    {
      role = $2 == "WebKitWeb" ? "web" : $2 == "WebKitNet" ? "network" : "own"
      spent[role] += $3 - start[$1]; total += $3 - start[$1]
    }
    END {
      f = 1000 / hz / s
      printf "%.1f (own process %.1f, web %.1f, network %.1f)", total * f, spent["own"] * f, spent["web"] * f, spent["network"] * f
    }' <(echo "$2") <(cpu_ticks "$1")
}
# Private memory (USS) in MiB of the largest web process of the tree: a program's main page holds the most.
web_uss_mib() {
  local pid best=0 uss
  for pid in $(tree_pids "$1"); do
    [ "$(cut -c1-9 "/proc/$pid/comm" 2>/dev/null)" = WebKitWeb ] || continue
    uss=$(awk '/^Private_(Clean|Dirty):/ {u += $2} END {print int(u / 1024)}' "/proc/$pid/smaps_rollup" 2>/dev/null)
    [ "${uss:-0}" -gt "$best" ] && best=$uss
  done
  echo "$best"
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
