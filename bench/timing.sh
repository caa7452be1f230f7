# The timing loop of the comparison scripts (sourced, not run).
#
#   source bench/timing.sh
#   timing_add NAME 'COMMAND'     # once per command, in the order to report
#   timing_run RUNS [WARMUP]      # runs every command RUNS times, interleaved
#   timing_ratio A B              # prints A's median / B's median (time and peak memory)
#
# The commands run round after round, each once per round in the order added,
# so that a change of the machine's load meets all of them alike. Each run is
# timed with /usr/bin/time (wall seconds and peak resident memory); a command
# that fails stops the script. Medians go into TIMING_SECONDS[NAME] and
# TIMING_KB[NAME]. Needs Debian's `time` package and python3.
#
#   median_ms COMMAND ARGS...     # prints the median wall time in milliseconds
#                                 # of the command run $runs times (output dropped)

median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

TIMING_NAMES=()
declare -A TIMING_COMMANDS=() TIMING_SECONDS=() TIMING_KB=()

timing_add() {
  TIMING_NAMES+=("$1")
  TIMING_COMMANDS["$1"]=$2
}

timing_run() {
  local runs=$1 warmup=${2:-1} log name round
  log=$(mktemp)
  for ((round = -warmup; round < runs; round++)); do
    for name in "${TIMING_NAMES[@]}"; do
      if ! /usr/bin/time -f "%e %M" -o "$log.one" bash -c "${TIMING_COMMANDS[$name]}" >/dev/null 2>"$log.err"; then
        echo "$name failed:" >&2
        cat "$log.err" >&2
        rm -f "$log" "$log.one" "$log.err"
        return 1
      fi
      ((round >= 0)) && echo "$name $(tail -n 1 "$log.one")" >>"$log"
    done
  done
  local line
  while read -r line; do
    set -- $line
    TIMING_SECONDS["$1"]=$2
    TIMING_KB["$1"]=$3
  done < <(/usr/bin/python3 - "$log" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, seconds, kb = line.split()
    runs.setdefault(name, []).append((float(seconds), int(kb)))
for name, r in runs.items():
    print(name, statistics.median(s for s, _ in r), int(statistics.median(k for _, k in r)))
PY
  )
  printf "\n%-24s %10s %12s\n" command "median s" "peak MB"
  for name in "${TIMING_NAMES[@]}"; do
    printf "%-24s %10.3f %12.1f\n" "$name" "${TIMING_SECONDS[$name]}" "$(echo "${TIMING_KB[$name]} / 1024" | bc -l)"
  done
  rm -f "$log" "$log.one" "$log.err"
}

timing_ratio() {
  printf "%-52s time %6.2fx   memory %6.2fx\n" "$1 / $2" \
    "$(echo "${TIMING_SECONDS[$1]} / ${TIMING_SECONDS[$2]}" | bc -l)" \
    "$(echo "${TIMING_KB[$1]} / ${TIMING_KB[$2]}" | bc -l)"
}
