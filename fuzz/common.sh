# Shared by fuzz/smoke.sh and fuzz/long.sh (sourced, not run): the sanitizer settings
# every fuzz run uses, the list of targets in a build, and one libFuzzer run of a
# target on a scratch corpus with its checked-in seeds as a second, read-only folder.

# Undefined behaviour stops the target so libFuzzer records the input.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
fuzz_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# fuzz_targets BUILD: sets the array `targets` to the build's fuzz target programs;
# fails with a message when there are none.
fuzz_targets() {
  local bin
  targets=()
  for bin in "$1"/fuzz_*; do [ -x "$bin" ] && targets+=("$bin"); done
  if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no fuzz targets in $1" >&2
    return 1
  fi
}

# fuzz_run BIN SCRATCH ARTIFACT_PREFIX [libFuzzer options...]: runs BIN on the corpus
# folder SCRATCH (new inputs go there) and its seeds fuzz/corpus/<name> when present;
# crashes, leaks and timeouts are written under ARTIFACT_PREFIX. The target's output
# goes to this function's stdout and stderr; its status is the function's.
fuzz_run() {
  local bin=$1 scratch=$2 prefix=$3 name
  shift 3
  name=$(basename "$bin")
  mkdir -p "$scratch"
  local dirs=("$scratch")
  [ -d "$fuzz_dir/corpus/${name#fuzz_}" ] && dirs+=("$fuzz_dir/corpus/${name#fuzz_}")
  "$bin" "$@" -close_fd_mask=3 -artifact_prefix="$prefix" "${dirs[@]}"
}
