#!/usr/bin/env python3
"""End-to-end run of veldrane on a synthetic board type 3 packet, headless.

The packet's main Z80 fills the tilemap and scrolls a row every frame; its sound Z80
sets tone chip 0 to period 254 at full volume. Scripted events (frame-clocked) capture
the screen at frame 119 and quit at frame 120; the audio capture (VLD_AUDIO_CAPTURE60)
records every produced sample.

Checks: exit code 0; the exit lines "DEDICATED profile=3 frames=120 ..." and
"DEDICATED_AUDIO samples=N ..."; the capture holds exactly N bytes and N is 120 frames
of 22050 Hz at 60 frames per second; the tone's pitch from zero crossings is within
0.5 % of 4,000,000 / (32 x 254); the picture is not blank; a second run with every
reference switch set gives the same state dump and the same screen capture.

Usage: e2e_dedicated.py PROGRAM PACKET_TOOL PROGRAM_DIR WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import re
import shutil
import subprocess
import sys

REFERENCE_SWITCHES = ("VLD_GFX_SCALAR", "VLD_TRANSFER_REFERENCE48", "VLD_ROTATION_C48", "VLD_BUS_REFERENCE48",
                      "VLD_CPU_REFERENCE48", "VLD_VIDEO_REFERENCE48")
EVENTS = "119 C snap.pcx\n120 Q\n"


def run(program, tool, programs, work, reference):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    subprocess.run([tool, "3", "0", os.path.join(work, "ROMS", "T3.BIN"), os.path.join(work, "GCS", "dtest.gcs"),
                    os.path.join(programs, "t3_main.bin"), os.path.join(programs, "t3_sound.bin")], check=True)
    events = os.path.join(work, "events.txt")
    open(events, "w").write(EVENTS)
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_UI_EVENTS=events, VLD_FRAME_EVENTS="1", VLD_AUDIO_CAPTURE60="1")
    for k in ("VLD_TEST_SECONDS",) + REFERENCE_SWITCHES:
        env.pop(k, None)
    if reference:
        env.update({k: "1" for k in REFERENCE_SWITCHES})
    p = subprocess.run([exe, "dtest", "-notitle"], cwd=os.path.join(work, "bin"), env=env, capture_output=True,
                       text=True, timeout=100)
    return p


def read(path):
    return open(path, "rb").read() if os.path.exists(path) else None


def finish(problems, p):
    """Prints the failures with the run's output; the exit code of the check."""
    if problems:
        print("\n".join(problems))
        print("--- stdout\n" + p.stdout + "--- stderr\n" + p.stderr)
        return 1
    return 0


def main():
    program, tool, programs, work = (os.path.abspath(a) for a in sys.argv[1:5])
    problems = []
    p = run(program, tool, programs, os.path.join(work, "fast"), False)
    bindir = os.path.join(work, "fast", "bin")
    print(p.stderr.strip())
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    if not re.search(r"^DEDICATED profile=3 frames=120 PC=[0-9a-f]{4} soundPC=[0-9a-f]{4} errors=0 ", p.stderr, re.M):
        problems.append("no DEDICATED line for 120 frames")
    m = re.search(r"^DEDICATED_AUDIO samples=(\d+) underruns=\d+ queued=\d+$", p.stderr, re.M)
    capture = read(os.path.join(bindir, "AUDIO50.S8"))
    if not m or capture is None:
        problems.append("no audio line or no capture")
    else:
        samples = int(m.group(1))
        if len(capture) != samples or samples != 120 * 22050 // 60:
            problems.append("capture of %d bytes, %d samples reported" % (len(capture), samples))
        s = [b - 256 if b > 127 else b for b in capture]
        tail = s[len(s) // 2:]
        rises = sum(1 for i in range(1, len(tail)) if tail[i - 1] < 0 <= tail[i])
        pitch, want = rises * 22050.0 / len(tail), 4000000.0 / (32 * 254)
        print("tone %.2f Hz (register pitch %.2f Hz)" % (pitch, want))
        if abs(pitch - want) > want * 0.005:
            problems.append("tone at %.2f Hz, want %.2f Hz" % (pitch, want))
    snap, state = read(os.path.join(bindir, "snap.pcx")), read(os.path.join(bindir, "DSTATE.BIN"))
    if snap is None or state is None:
        problems.append("no screen capture or state dump")
    else:
        frame = state[3 * 65536 + 40:]
        if len(set(frame[i] for i in range(0, len(frame), 2))) < 8:
            problems.append("the native frame holds fewer than 8 pens")
    r = run(program, tool, programs, os.path.join(work, "reference"), True)
    rbin = os.path.join(work, "reference", "bin")
    if r.returncode != 0:
        problems.append("reference run exit code %d" % r.returncode)
    if read(os.path.join(rbin, "snap.pcx")) != snap:
        problems.append("the reference switches change the picture")
    if read(os.path.join(rbin, "DSTATE.BIN")) != state:
        problems.append("the reference switches change the state dump")
    return finish(problems, p)


if __name__ == "__main__":
    sys.exit(main())
