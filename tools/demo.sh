#!/usr/bin/env bash
# Runs veldrane on its bundled demo: in a window when a display exists, headless otherwise.
# With no game named the program starts in its game selector. The program goes to a
# folder of its own (bin/) beside the demo's GCS and ROMS folders, with the logo
# picture the build draws. Headless, a short event script walks past the title to the
# selector, captures it (selector.pcx) and quits, since no player can answer.
set -eu
build=${1:-build}
if [ $# -gt 0 ]; then shift; fi
demo=$(mktemp -d)
mkdir -p "$demo/bin"
cp "$build/veldrane" "$build/vdlogo.pcx" "$demo/bin/"
cp -r demo/. "$demo/" 2>/dev/null || true
cd "$demo/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running headless."
  export VLD_HEADLESS=1
  if [ -z "${VLD_UI_EVENTS:-}" ]; then
    printf '1500 K 57 1\n1510 K 57 0\n3000 C selector.pcx\n3500 Q\n' > events.txt
    export VLD_UI_EVENTS="$PWD/events.txt" VLD_UI_LOG="$PWD/ui.log"
  fi
fi
./veldrane "$@" || true
echo "--- VELDRANEW.LOG ---"
cat VELDRANEW.LOG 2>/dev/null || true
if [ -f ui.log ]; then
  echo "--- front-end events ---"
  cat ui.log
  [ -f selector.pcx ] && echo "The selector picture: $PWD/selector.pcx"
fi
