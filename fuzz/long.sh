#!/usr/bin/env bash
# Long fuzz runs: each named target of a sanitizer build runs until it has made
# FUZZ_RUNS executions (default 10,000,000) or FUZZ_SECONDS have passed (default 1800),
# with a FUZZ_TIMEOUT-second limit per input (default 25) and FUZZ_RSS_MB of memory
# (default 2048); libFuzzer's leak check stays on. FUZZ_JOBS targets (default 3) run at
# once, in the order given (put the fast ones first), as the next starts when one ends.
#
# Usage: fuzz/long.sh BUILD_DIR OUT_DIR [NAME...]     (NAME as in fuzz_NAME; default all)
# It writes, for every target NAME:
#   OUT_DIR/NAME/corpus/       the run's corpus (its seeds fuzz/corpus/NAME are read only)
#   OUT_DIR/NAME/              crash-*, leak-*, timeout-*, oom-* inputs, if any
#   OUT_DIR/NAME.log           libFuzzer's output, final statistics at the end
#   OUT_DIR/RESULTS.md         one table row as each target ends
# The programs are first copied to OUT_DIR/bin, so the build may be rebuilt meanwhile.
# It takes hours: start it detached, e.g.
#   setsid nohup fuzz/long.sh build-san /tmp/fuzzruns > /tmp/fuzzruns.out 2>&1 &
set -eu
source "$(dirname "$0")/common.sh"
build=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
if [ $# -eq 0 ]; then
  fuzz_targets "$build"
  set -- $(for t in "${targets[@]}"; do basename "$t"; done | sed 's/^fuzz_//')
fi
mkdir -p "$out/bin"
for name in "$@"; do cp "$build/fuzz_$name" "$out/bin/"; done
results="$out/RESULTS.md"
if [ ! -f "$results" ]; then
  printf '%s\n' '| target | executions | seconds | execs/s | peak RSS MB | corpus files | result |' \
                '|---|---:|---:|---:|---:|---:|---|' > "$results"
fi

# The value of libFuzzer's final statistic $1 in log $2 (empty if absent).
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }

# One target: its run, then its row in the results.
run_long() {
  local name=$1 log="$out/$1.log" start seconds execs rate rss files result
  rm -rf "${out:?}/$name" && mkdir -p "$out/$name"
  start=$(date +%s)
  result=clean
  fuzz_run "$out/bin/fuzz_$name" "$out/$name/corpus" "$out/$name/" \
    -runs="${FUZZ_RUNS:-10000000}" -max_total_time="${FUZZ_SECONDS:-1800}" \
    -timeout="${FUZZ_TIMEOUT:-25}" -rss_limit_mb="${FUZZ_RSS_MB:-2048}" \
    -print_final_stats=1 > "$log" 2>&1 || result="FAILED: $(grep -m1 -E '^(==[0-9]+==)?ERROR|^SUMMARY' "$log" || echo "status $?")"
  seconds=$(( $(date +%s) - start ))
  execs=$(stat number_of_executed_units "$log")
  # A run stopped by a finding has no final statistics: take its last status line.
  [ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -1)
  rate=$(stat average_exec_per_sec "$log")
  [ -n "$rate" ] || rate=$(( ${execs:-0} / (seconds > 0 ? seconds : 1) ))
  rss=$(stat peak_rss_mb "$log")
  [ -n "$rss" ] || rss=$(sed -n 's/.* rss: \([0-9]*\)Mb.*/\1/p' "$log" | tail -1)
  files=$(find "$out/$name/corpus" -type f | wc -l)
  for f in "$out/$name"/{crash,leak,timeout,oom}-*; do
    [ -e "$f" ] && result="$result ($(basename "$f"))"
  done
  { flock 9; printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$name" "${execs:-?}" \
      "$seconds" "${rate:-?}" "${rss:-?}" "$files" "$result" >&9; } 9>> "$results"
  echo "fuzz long: $name $result ($seconds s)"
}
export -f run_long fuzz_run stat
export out results fuzz_dir

printf '%s\0' "$@" | xargs -0 -P "${FUZZ_JOBS:-3}" -I{} bash -c 'run_long "$1"' _ {}
