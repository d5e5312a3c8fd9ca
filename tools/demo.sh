#!/usr/bin/env bash
# Runs veldrane on its bundled demo game (demo/, built into BUILD/demo): in a window
# with sound when a display exists, headless for 10 seconds otherwise.
#
# The program goes to a folder of its own (bin/) beside the demo's GCS and ROMS
# folders, where its settings file, log, snapshot and audio capture land; started
# there with no game name it opens the game selector, which lists the demo under
# System E. Headless, a short event script plays the demo (moves the ship, fires, then
# leaves it to the demo's autopilot) and
# the timed run leaves a snapshot (native-test.pcx) and an audio capture
# (native-test.pcm, 22050 Hz signed 16-bit mono); their paths are printed at the end.
# A VLD_TEST_SECONDS given by the caller makes a window run timed the same way.
# GAME "select" starts in the selector instead; headless, the scripted visit passes
# the title, opens the System E list, captures it (selector.pcx), starts the demo from
# it and prints the front end's event log.
#
# Usage: tools/demo.sh [BUILD] [GAME] [veldrane options...]
set -eu
build=${1:-build}
if [ $# -gt 0 ]; then shift; fi
game=demo
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  game=$1
  shift
fi
if [ ! -f "$build/demo/GCS/demo.gcs" ] || [ ! -x "$build/veldrane" ]; then
  echo "The demo is not built: run 'make demo' (or build the demo_game target)." >&2
  exit 1
fi
demo=$(mktemp -d "${TMPDIR:-/tmp}/veldrane-demo.XXXXXX")
mkdir -p "$demo/bin"
cp "$build/veldrane" "$demo/bin/"
[ -f "$build/vdlogo.pcx" ] && cp "$build/vdlogo.pcx" "$demo/bin/"
cp -r "$build/demo/GCS" "$build/demo/ROMS" "$demo/"
cd "$demo/bin"

has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
}

if has_display && [ -z "${VLD_HEADLESS:-}" ]; then
  echo "Running the demo in a window: arrow keys or pad move the ship, Ctrl or button 1 fires, Esc quits."
else
  export VLD_HEADLESS=1 VLD_SKIP_INFO=1
  export VLD_TEST_SECONDS=${VLD_TEST_SECONDS:-10}
  echo "No display: running the demo headless for $VLD_TEST_SECONDS seconds."
  if [ -z "${VLD_UI_EVENTS:-}" ] && [ "$game" = select ]; then
    # Space passes the title, Enter opens the first system (System E, the only one with
    # a game) and then starts its first game.
    printf '1500 K 57 1\n1510 K 57 0\n2500 K 28 1\n2510 K 28 0\n3500 C selector.pcx\n4000 K 28 1\n4010 K 28 0\n' \
      > events.txt
    export VLD_UI_EVENTS="$PWD/events.txt" VLD_UI_LOG="$PWD/ui.log" VLD_INPUT_EXTERNAL=1
  elif [ -z "${VLD_UI_EVENTS:-}" ]; then
    # Milliseconds from start-up: up and right, two shots, down; left idle from 4.6 s,
    # the demo's autopilot takes the ship over three seconds later.
    cat > events.txt <<'EOF'
1500 K 77 1
1500 K 72 1
2100 K 77 0
2300 K 72 0
3000 K 29 1
3100 K 29 0
3600 K 29 1
3700 K 29 0
4200 K 80 1
4600 K 80 0
EOF
    export VLD_UI_EVENTS="$PWD/events.txt" VLD_INPUT_EXTERNAL=1
  fi
fi
status=0
./veldrane "$game" "$@" || status=$?
if [ -n "${VLD_TEST_SECONDS:-}" ]; then
  [ -f native-test.pcx ] && echo "Snapshot (PCX, 256x192): $PWD/native-test.pcx"
  [ -f native-test.pcm ] && echo "Audio capture (raw PCM, 22050 Hz, signed 16-bit mono): $PWD/native-test.pcm"
fi
if [ -f ui.log ]; then
  echo "--- front-end events ---"
  cat ui.log
  [ -f selector.pcx ] && echo "The selector picture: $PWD/selector.pcx"
fi
echo "The demo's folder: $demo (run bin/veldrane there with no game for the selector)."
exit $status
