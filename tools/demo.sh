#!/usr/bin/env bash
# Runs veldrane on its bundled demo: in a window when a display exists, headless otherwise.
set -eu
build=${1:-build}
if [ $# -gt 0 ]; then shift; fi
demo=$(mktemp -d)
cp "$build/veldrane" "$demo/"
cp -r demo/. "$demo/" 2>/dev/null || true
cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running headless."
  export VLD_HEADLESS=1
fi
./veldrane "$@" || true
echo "--- VELDRANEW.LOG ---"
cat VELDRANEW.LOG 2>/dev/null || true
