#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a short fixed number of runs on its
# seed corpus (fuzz/corpus/<name> for fuzz_<name>): the seeds first, then mutations.
# New inputs go to a scratch folder in the build, never into the checked-in corpus.
# FUZZ_JOBS targets (default 2) run at once.
# Usage: fuzz/smoke.sh BUILD_DIR [RUNS]
set -eu
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
build=$1
runs=${2:-500}
here=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz-smoke"
rm -rf "$work"
mkdir -p "$work"
shopt -s nullglob
targets=("$build"/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz smoke: no fuzz targets in $build" >&2
  exit 1
fi

# One target: prints its line, and its log's tail when it fails; the status says which.
run_one() {
  local bin=$1 name seeds start
  name=$(basename "$bin")
  seeds="$here/corpus/${name#fuzz_}"
  mkdir -p "$work/$name"
  local args=("$work/$name")
  [ -d "$seeds" ] && args+=("$seeds")
  start=$(date +%s)
  if "$bin" -runs="$runs" -timeout=20 -rss_limit_mb=4096 -close_fd_mask=3 \
       -artifact_prefix="$work/$name-" "${args[@]}" > "$work/$name.log" 2>&1; then
    echo "fuzz smoke: $name ok ($(( $(date +%s) - start )) s)"
  else
    echo "fuzz smoke: $name FAILED, see $work/$name.log"
    tail -40 "$work/$name.log"
    return 1
  fi
}
export -f run_one
export here work runs

status=0
for bin in "${targets[@]}"; do [ -x "$bin" ] && printf '%s\0' "$bin"; done |
  xargs -0 -P "${FUZZ_JOBS:-2}" -I{} bash -c 'run_one "$1"' _ {} || status=1
exit $status
