#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in their own build folder and runs each for a
# while, one after another.
#
#   scripts/fuzz.sh [--seconds N] [--out DIR] [TARGET...]
#
#   --seconds N  how long each target runs (default 60)
#   --out DIR    where the runs keep what they find: DIR/TARGET/corpus (the
#                inputs that reached new code), crash and leak reproducers, the
#                log (default build-fuzz/runs)
#   TARGET       the targets to run (default all of them)
#
# Each run has -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10. Prints
# "target NAME ok (E executions)" for each target, or what went wrong
# with its reproducer file, and exits 1 on any crash, leak, timeout or
# out-of-memory. A reproducer is also copied into the target's corpus
# (fuzz/corpus/TARGET/), where it stays as a regression input. The build
# folder is KELO_FUZZ_BUILD (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

all=(container stream_filer xml_object form_text project picture_jpeg picture_png picture_bmp picture_ico advert
  install_script page)
build=${KELO_FUZZ_BUILD:-build-fuzz}
seconds=60
out=""
targets=()

usage() { sed -n '6,13p' "$0" | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; shift 2 ;;
    --seconds=*) seconds=${1#--seconds=}; shift ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --out=*) out=${1#--out=}; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *)
      if [[ " ${all[*]} " != *" $1 "* ]]; then
        echo "fuzz.sh: unknown target $1 (the targets: ${all[*]})" >&2
        exit 2
      fi
      targets+=("$1"); shift ;;
  esac
done
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz.sh: --seconds needs a whole number of seconds above 0" >&2
  exit 2
fi
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
out=${out:-$build/runs}

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1 || {
  tail -n 40 "$build/build.log" >&2
  echo "fuzz.sh: the fuzz targets did not build" >&2
  exit 1
}

# Leaks are findings; a single allocation beyond the memory limit is one too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for t in "${targets[@]}"; do
  work="$out/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  log="$work/log.txt"
  set +e
  # No single allocation may exceed the largest picture's pixels (250 megapixels
  # of 4 bytes) much: a small input that makes a reader take more is a finding.
  "$build/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 \
    -artifact_prefix="$work/" "${dict[@]}" "$work/corpus" "fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [ $rc -eq 0 ]; then
    echo "target $t ok (${runs:-0} executions)"
    continue
  fi
  status=1
  reproducer=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | head -n 1 || true)
  what=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer): [^ ]+( [^ ]+)?|runtime error: .*' "$log" || true)
  if [ -n "$reproducer" ]; then
    kept="fuzz/corpus/$t/regression-$(basename "$reproducer")"
    cp "$reproducer" "$kept"
    echo "target $t FAILED: ${what:-exit code $rc} (reproducer $reproducer, kept as $kept; log $log)"
  else
    echo "target $t FAILED: ${what:-exit code $rc} (log $log)"
  fi
  grep -m1 -A12 -E '^==[0-9]+==ERROR|runtime error' "$log" | sed 's/^/  /' || true
done
exit $status
