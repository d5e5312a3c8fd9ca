#!/usr/bin/env python3
"""The bundled demo game through the real program, headless, for 5 seconds.

The demo's folders (GCS, ROMS) go beside a copy of the program; VLD_TEST_SECONDS=5
times the run and leaves the audio capture, and a VLD_UI_EVENTS script captures the
picture at 1 s and at 4 s and holds the right arrow key (player 1's configured right)
from 1.5 s to 3 s. Checks:
  - the program ends normally, the exit report shows System E kind 2 with no invalid
    opcode, and the audio output opened;
  - both pictures are 256x192 and differ (the landscape scrolls, the title cycles);
  - the player's ship (the only sprite in its blue) is in both pictures and the key
    press moved it to the right;
  - the audio capture holds 4 s or more and is not silent in its second half.

Usage: demo_run.py PROGRAM DEMO_DIR WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "boards8"))
from e2e_run import pcm_summary, pcx_pixels  # noqa: E402

EVENTS = "1000 C at1s.pcx\n1500 K 77 1\n3000 K 77 0\n4000 C at4s.pcx\n"


def ship_centre(picture):
    """Mean x, y and count of the pixels in the ship's blue (no red, mid green, full blue)."""
    w, h, pixels, pal = picture
    pens = {p for p in range(256) if pal[p][0] < 40 and 130 <= pal[p][1] <= 190 and pal[p][2] >= 200}
    at = [i for i, p in enumerate(pixels) if p in pens]
    if not at:
        return None
    return sum(i % w for i in at) / len(at), sum(i // w for i in at) / len(at), len(at)


def main():
    program, demo_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir)
    shutil.copy(program, bindir)
    for d in ("GCS", "ROMS"):
        shutil.copytree(os.path.join(demo_dir, d), os.path.join(work, d))
    open(os.path.join(bindir, "events.txt"), "w").write(EVENTS)
    env = {k: v for k, v in os.environ.items() if not k.startswith("VLD_")}
    env.update(VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_INPUT_EXTERNAL="1", VLD_TEST_SECONDS="5",
               VLD_UI_EVENTS="events.txt")
    p = subprocess.run([os.path.join(bindir, os.path.basename(program)), "demo", "-notitle"], cwd=bindir, env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=100)
    problems = [] if p.returncode == 0 else ["exit code %d" % p.returncode]
    if "SYSTEME profile=2 " not in p.stderr or " errors=0 " not in p.stderr:
        problems.append("no clean System E exit report")
    if "audio opened: 22050 Hz" not in p.stdout:
        problems.append("the audio output did not open")

    pictures = {}
    for name in ("at1s.pcx", "at4s.pcx"):
        path = os.path.join(bindir, name)
        pic = pcx_pixels(path) if os.path.exists(path) else None
        if pic is None or pic[:2] != (256, 192):
            problems.append("%s missing or not a 256x192 picture" % name)
        else:
            pictures[name] = pic
    if len(pictures) == 2:
        first, last = pictures["at1s.pcx"], pictures["at4s.pcx"]
        if first[2] == last[2]:
            problems.append("the pictures at 1 s and 4 s are the same")
        before, after = ship_centre(first), ship_centre(last)
        print("ship at 1 s: %s, at 4 s: %s" % (before, after))
        if before is None or after is None or min(before[2], after[2]) < 20:
            problems.append("the ship is not in both pictures")
        elif after[0] - before[0] < 40:
            problems.append("the right key moved the ship %.1f pixels" % (after[0] - before[0]))

    pcm = os.path.join(bindir, "native-test.pcm")
    count, peak, crossings = pcm_summary(pcm) if os.path.exists(pcm) else (0, 0, 0)
    if count < 22050 * 4:
        problems.append("audio capture of %d samples, under 4 seconds" % count)
    elif peak < 500 or crossings < 200:
        problems.append("audio capture silent: peak %d, %d sign changes" % (peak, crossings))

    if problems:
        print("--- stdout\n%s--- stderr\n%s" % (p.stdout, p.stderr))
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
