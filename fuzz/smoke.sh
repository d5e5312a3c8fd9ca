#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a short fixed number of runs on its
# seed corpus (fuzz/corpus/<name> for fuzz_<name>): the seeds first, then mutations.
# New inputs go to a scratch folder in the build, never into the checked-in corpus.
# FUZZ_JOBS targets (default 2) run at once.
# Usage: fuzz/smoke.sh BUILD_DIR [RUNS]
set -eu
source "$(dirname "$0")/common.sh"
build=$1
runs=${2:-500}
work="$build/fuzz-smoke"
rm -rf "$work"
mkdir -p "$work"
fuzz_targets "$build"

# One target: prints its line, and its log's tail when it fails; the status says which.
run_one() {
  local bin=$1 name start
  name=$(basename "$bin")
  start=$(date +%s)
  if fuzz_run "$bin" "$work/$name" "$work/$name-" -runs="$runs" -timeout=20 \
       -rss_limit_mb=4096 > "$work/$name.log" 2>&1; then
    echo "fuzz smoke: $name ok ($(( $(date +%s) - start )) s)"
  else
    echo "fuzz smoke: $name FAILED, see $work/$name.log"
    tail -40 "$work/$name.log"
    return 1
  fi
}
export -f run_one fuzz_run
export work runs fuzz_dir

status=0
printf '%s\0' "${targets[@]}" |
  xargs -0 -P "${FUZZ_JOBS:-2}" -I{} bash -c 'run_one "$1"' _ {} || status=1
exit $status
