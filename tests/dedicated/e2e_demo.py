#!/usr/bin/env python3
"""End-to-end run of veldrane on the demonstration packet of one dedicated board type.

The packet (dpacket_tool TYPE VARIANT ... demo) fills the board's video memory,
palette and latches, starts a tone and serves the board's watchdog. The run is
headless and frame-clocked: a screen capture at frame FRAMES - 1 and quit at frame
FRAMES (600 unless given).

Checks: exit code 0; "DEDICATED profile=TYPE frames=FRAMES ... errors=0"; the capture is
a picture of more than one colour; the sound output is not silent (some captured
sample differs from the first). Type 28 also: the exit line
"G80VECTOR ... segments=5 drawclocks=1540 ..." of the demonstration figure, and the
vector frame of the state dump equals the figure computed here (a white square with
sides of 200 from column 400, line 300, and a red stroke from (1008, 160) to the
right edge), whose FNV-1a hash is printed.

Usage: e2e_demo.py PROGRAM PACKET_TOOL WORKDIR TYPE VARIANT [FRAMES]
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import re
import shutil
import subprocess
import sys



def pcx_pixels(data):
    """The decoded pixel bytes of an 8-bit single-plane RLE PCX."""
    x0, y0, x1, y1 = (int.from_bytes(data[i:i + 2], "little") for i in (4, 6, 8, 10))
    bpl = int.from_bytes(data[66:68], "little")
    want, out, i = bpl * (y1 - y0 + 1), bytearray(), 128
    while len(out) < want and i < len(data):
        b = data[i]
        i += 1
        if b >= 0xC0:
            out += bytes([data[i]]) * (b & 0x3F)
            i += 1
        else:
            out.append(b)
    return out


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def vector_figure(turned):
    """The demonstration figure as the frame stores it (16-bit pens, little-endian)."""
    width = 832 if turned else 1024
    cells = bytearray(1024 * 832 * 2)

    def put(x, y, pen):
        at = ((1023 - x) * 832 + (831 - y)) if turned else ((831 - y) * width + x)
        cells[2 * at] = pen
    for i in range(201):
        put(400, 300 + i, 63)
        put(600, 300 + i, 63)
        put(400 + i, 300, 63)
        put(400 + i, 500, 63)
    for x in range(1008, 1024):
        put(x, 160, 0x30)
    return bytes(cells)


def main():
    program, tool, work = (os.path.abspath(a) for a in sys.argv[1:4])
    board, variant = int(sys.argv[4]), int(sys.argv[5])
    frames = int(sys.argv[6]) if len(sys.argv) > 6 else 600
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    subprocess.run([tool, str(board), str(variant), os.path.join(work, "ROMS", "DEMO.BIN"),
                    os.path.join(work, "GCS", "dtest.gcs"), "demo"], check=True)
    events = os.path.join(work, "events.txt")
    open(events, "w").write("%d C snap.pcx\n%d Q\n" % (frames - 1, frames))
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_UI_EVENTS=events, VLD_FRAME_EVENTS="1",
               VLD_AUDIO_CAPTURE60="1")
    env.pop("VLD_TEST_SECONDS", None)
    p = subprocess.run([exe, "dtest", "-notitle"], cwd=os.path.join(work, "bin"), env=env, capture_output=True,
                       text=True, timeout=120)
    print(p.stderr.strip())
    problems = []
    bindir = os.path.join(work, "bin")
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    if not re.search(r"^DEDICATED profile=%d frames=%d .* errors=0 " % (board, frames), p.stderr, re.M):
        problems.append("no DEDICATED line for %d frames without errors" % frames)
    snap = os.path.join(bindir, "snap.pcx")
    if not os.path.exists(snap):
        problems.append("no screen capture")
    else:
        colours = len(set(pcx_pixels(open(snap, "rb").read())))
        print("capture colours: %d" % colours)
        if colours < 2:
            problems.append("blank screen capture")
    audio = os.path.join(bindir, "AUDIO50.S8")
    if not os.path.exists(audio) or len(set(open(audio, "rb").read())) < 2:
        problems.append("silent sound output")
    if board == 28:
        if not re.search(r"^G80VECTOR .* variant=%d segments=5 drawclocks=1540 " % variant, p.stderr, re.M):
            problems.append("no G80VECTOR line with 5 segments and 1540 draw clocks")
        state = os.path.join(bindir, "DSTATE.BIN")
        frame_at = 3 * 65536 + 32 + 8 + 288 * 256 * 2
        data = open(state, "rb").read() if os.path.exists(state) else b""
        frame = data[frame_at:frame_at + 1024 * 832 * 2]
        want = vector_figure(variant == 3)
        print("vector frame hash %08x (figure %08x)" % (fnv1a(frame), fnv1a(want)))
        if frame != want:
            problems.append("the vector frame is not the figure")
    if problems:
        print("\n".join(problems))
        print("--- stdout\n" + p.stdout)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
