#!/usr/bin/env python3
"""End-to-end runs of veldrane on synthetic packets of the boards with their own
schedules (TURBO, the bitmap board, both T3 boards, VIC Dual, DJBOY, and the boards without a
Z80: BOARD49, ST50, SS50, EQ50), headless.

Each case builds its packet with the packet tool from programs assembled at build
time (and, where it names one, a generated sample container in the samples folder), runs 120 frames (or the case's own count) with scripted events (a screen
capture on the frame before the last, quit on the last, the state dumps of
VLD_UI_EVENTS at exit), and checks: exit code 0; the "DEDICATED profile=T frames=N
... errors=0" line and the case's own exit lines; the sizes of the state dumps; a
picture that is not blank; for the cases with sound, a captured stream
(VLD_AUDIO_CAPTURE60) that is not silent; and that a second run with every
reference switch set gives the same dumps and the same screen capture.

Usage: e2e_boards.py PROGRAM PACKET_TOOL PROGRAM_DIR WORKDIR CASE
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import re
import shutil
import subprocess
import sys

from e2e_dedicated import REFERENCE_SWITCHES, finish, read

DSTATE = 3 * 65536 + 32 + 8 + 0x12000 * 2

# type, variant, programs (main, second, extra region placements), exit-line patterns,
# dump files with their sizes, the dump and byte range whose 16-bit cells must show
# at least `pens` different pens.
CASES = {
    "turbo": dict(type=12, variant=0, main="turbo_main.bin", second=None, extra=[],
                  lines=[r"^TURBO dialreads=120 steerframes=0 gearshifts=0 ledwrites=16 collisionlines=\d+ clears=120 "
                         r"soundwrites=\d+ missing=1$"],
                  dumps={"TSTATE.BIN": 16 + 16 + 0x6000 * 2, "DSTATE.BIN": DSTATE},
                  picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=4),
    "bitmap": dict(type=13, variant=0, main="bitmap_main.bin", second=None, extra=[], lines=[],
                   dumps={"DSTATE.BIN": DSTATE}, picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=2),
    "t3": dict(type=15, variant=0, main="t15_main.bin", second=None, extra=[],
               lines=[r"^T3 PCM missing=1 triggers=\d+ audible=0 clipped=0$",
                      r"^T3 commands=0 stars=0 spriteLines=\d+ writes=\d+ PPI=[0-9a-f]{2},[0-9a-f]{2},[0-9a-f]{2},80$"],
               dumps={"T3STATE.BIN": 0x1C000 * 2 + 0xE000 + 8, "DSTATE.BIN": DSTATE},
               picture=("T3STATE.BIN", 0, 0x1C000 * 2), pens=4),
    # The second variant: the second CPU takes the main CPU's commands and sets overlay bits.
    "t3_16": dict(type=16, variant=0, main="t16_main.bin", second="t16_second.bin", extra=[],
                  lines=[r"^T3 PCM missing=1 triggers=\d+ audible=0 clipped=0$",
                         r"^T3 commands=120 stars=120 spriteLines=[1-9]\d* writes=\d+ PPI=78,00,80,c0$"],
                  dumps={"T3STATE.BIN": 0x1C000 * 2 + 0xE000 + 8, "DSTATE.BIN": DSTATE},
                  picture=("T3STATE.BIN", 0, 0x1C000 * 2), pens=4),
    # Frogs: the sound group 1 writes reach the analog circuit, whose output is heard.
    "vic_frogs": dict(type=14, variant=1, main="vic_main.bin", second=None, extra=[], audio=True,
                      lines=[r"^VIC48 init id=1 map=0$", r"^VIC48 headerid=1 map=0 paletteflag=0$",
                             r"^GVNET48 writes=[1-9]\d* late=0 ", r"^VIC_NET48 hash=[0-9a-f]{8}$",
                             r"^VIC48_SOUND musicCPU=000 instructions=0 failed=0 AYwrites=0 activeSamples=0 "
                             r"ports=[0-9a-f]{2},[0-9a-f]{2} events=[1-9]\d* coins=0$"],
                      dumps={"DSTATE.BIN": DSTATE}, picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=2),
    # Head On: sound group 0, its bits rearranged, drives the discrete circuit.
    "vic_headon": dict(type=14, variant=3, main="vic_main.bin", second=None, extra=[], audio=True,
                       lines=[r"^HEADON48 writes=[1-9]\d* late=0 pending=\d+ samples48k=[1-9]\d* hash=[0-9a-f]{8}$"],
                       dumps={"DSTATE.BIN": DSTATE}, picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=2),
    # Carnival's board: the music CPU sets the AY-3-8910 to a tone; no sample file.
    "vic_music": dict(type=14, variant=14, main="vic_main.bin", second="vic_music.bin", extra=[], audio=True,
                      lines=[r"^VIC48_PCM count=0 missing=1 triggers=0 activeSamples=0 clipped=0$",
                             r"^VIC48_SOUND musicCPU=[0-9a-f]{3} instructions=[1-9]\d* failed=0 AYwrites=3 "],
                      dumps={"DSTATE.BIN": DSTATE}, picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=2),
    "djboy": dict(type=27, variant=0, main="djboy_main.bin", second=None, extra=[("12@0", "djboy_sub.bin")],
                  lines=[r"^DJBOY subPC=[0-9a-f]{4} subTicks=[1-9]\d* beastPC=[0-9a-f]{4} beastErrors=\d+ "
                         r"beastCycles=[1-9]\d* replies=\d+ soundCommands=\d+ samplesTriggered=\d+ bankCopies=\d+ "
                         r"reset=\d+$"],
                  # The third CPU's memory, the MCU's program and state, and the sub-CPU records follow.
                  dumps={"DSTATE.BIN": DSTATE + 65536 + 4096 + 288 + 192 + 64 + 76},
                  picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=4),
    "board49": dict(type=29, variant=0, main="b49_main.bin", second=None, extra=[], audio=True,
                    refs=["VLD_REFERENCE49"],
                    lines=[r"^BOARD49 variant=0 PC=[0-9a-f]{4} instructions=\d+ coins=0 READYwaits=120 samplesMissing=1 "
                           r"soundTriggers=0 audioHash=[0-9a-f]{8} rendered=\d+ reused=\d+$"],
                    dumps={"CPU49.BIN": 32, "DSTATE.BIN": DSTATE}, picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE), pens=2),
    # Variant 4: characters in RAM, no READY wait, five recorded voices from a
    # generated B49DEPTH.PCM started by the sample port.
    "board49_v4": dict(type=29, variant=4, main="b49v4_main.bin", second=None, extra=[], audio=True,
                       samples=("B49DEPTH.PCM", 5), refs=["VLD_REFERENCE49"],
                       lines=[r"^BOARD49 variant=4 PC=[0-9a-f]{4} instructions=[1-9]\d* coins=0 READYwaits=0 "
                              r"samplesMissing=0 soundTriggers=[1-9]\d* audioHash=[0-9a-f]{8} rendered=\d+ "
                              r"reused=[1-9]\d*$"],
                       dumps={"CPU49.BIN": 32, "DSTATE.BIN": DSTATE}, picture=("DSTATE.BIN", 3 * 65536 + 40, DSTATE),
                       pens=2),
    "st50": dict(type=30, variant=0, main="st50_main.bin", second=None, extra=[],
                 lines=[r"^ST50 irq=11[89] xy=0,0 beam=\d+ speed=9 motor=1 draws=120$", r"^AUDIO50 hash=[0-9a-f]{8}$"],
                 dumps={"STATE50.BIN": 128 + 0x23000 + 64, "DSTATE.BIN": DSTATE},
                 picture=("STATE50.BIN", 128, 128 + 0x23000), pens=4),
    "ss50": dict(type=31, variant=0, main="ss50_main.bin", second=None, extra=[], frames=40, audio=True,
                 lines=[r"^GVNET48 writes=[1-9]\d* ", r"^SS50 segments=80 coin=0 netlist=1$"],
                 dumps={"STATE50.BIN": 128 + 1024 * 768 * 2, "DSTATE.BIN": DSTATE},
                 picture=("STATE50.BIN", 128, 128 + 1024 * 768 * 2), pens=2),
    # The 8085's program sets every register of the mix: the board is heard.
    "eq50": dict(type=32, variant=0, main="eq50_main.bin", second="eq50_sound.bin", extra=[], audio=True,
                 refs=["VLD_VIDEO_REFERENCE50"],
                 lines=[r"^EQ50 samplesMissing=1 bongoTriggers=0$",
                        r"^EQ50 irq=120,120 MCU=[0-9a-f]{4} errors=0 writes=0 bus=0 commands=1\d\d traps=0 "],
                 dumps={"STATE50.BIN": 128 + 4096 + 4096 + 2048 + 512, "DSTATE.BIN": DSTATE},
                 picture=("STATE50.BIN", 128 + 4096, 128 + 4096 + 4096), pens=2),
}


def write_samples(folder, name, count):
    """A "TPCM" container of `count` entries, entry k a square wave of period 20 + 4k
    samples, 2,000 + 500k samples long."""
    import struct
    waves = [[9000 if (i // (10 + 2 * k)) % 2 else -9000 for i in range(2000 + 500 * k)] for k in range(count)]
    offset = 12 + 8 * count
    table = b""
    for w in waves:
        table += struct.pack("<II", offset, len(w))
        offset += 2 * len(w)
    data = b"".join(struct.pack("<%dh" % len(w), *w) for w in waves)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"TPCM" + struct.pack("<II", 22050, count) + table + data)


def event_script(case):
    n = case.get("frames", 120)
    return "%d C snap.pcx\n%d Q\n" % (n - 1, n)


def run(program, tool, programs, work, case, reference):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    args = [tool, str(case["type"]), str(case["variant"]), os.path.join(work, "ROMS", "T.BIN"),
            os.path.join(work, "GCS", "dtest.gcs"), os.path.join(programs, case["main"])]
    if case["second"] or case["extra"]:
        args.append(os.path.join(programs, case["second"]) if case["second"] else os.devnull)
    args += ["%s=%s" % (place, os.path.join(programs, name)) for place, name in case["extra"]]
    subprocess.run(args, check=True)
    if case.get("samples"):
        write_samples(os.path.join(work, "bin", "zipsampl"), *case["samples"])
    events = os.path.join(work, "events.txt")
    open(events, "w").write(event_script(case))
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1", VLD_UI_EVENTS=events, VLD_FRAME_EVENTS="1")
    if case.get("audio"):
        env["VLD_AUDIO_CAPTURE60"] = "1"
    switches = REFERENCE_SWITCHES + tuple(case.get("refs", []))
    for k in ("VLD_TEST_SECONDS",) + switches:
        env.pop(k, None)
    if reference:
        env.update({k: "1" for k in switches})
    return subprocess.run([exe, "dtest", "-notitle"], cwd=os.path.join(work, "bin"), env=env, capture_output=True,
                          text=True, timeout=100)


def main():
    program, tool, programs, work = (os.path.abspath(a) for a in sys.argv[1:5])
    case = CASES[sys.argv[5]]
    problems = []
    fast_dir, ref_dir = os.path.join(work, "fast"), os.path.join(work, "reference")
    p = run(program, tool, programs, fast_dir, case, False)
    print(p.stderr.strip())
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    want = [r"^DEDICATED profile=%d frames=%d PC=[0-9a-f]{4} soundPC=[0-9a-f]{4} errors=0 " %
            (case["type"], case.get("frames", 120))] + case["lines"]
    for pattern in want:
        if not re.search(pattern, p.stderr, re.M):
            problems.append("no line matching %s" % pattern)
    bindir = os.path.join(fast_dir, "bin")
    for name, size in case["dumps"].items():
        data = read(os.path.join(bindir, name))
        if data is None or len(data) != size:
            problems.append("%s: %s bytes, want %d" % (name, "no" if data is None else len(data), size))
    name, start, end = case["picture"]
    data = read(os.path.join(bindir, name)) or b""
    pens = set(data[i] | data[i + 1] << 8 for i in range(start, min(end, len(data)) - 1, 2))
    if len(pens) < case["pens"]:
        problems.append("the picture holds %d pens" % len(pens))
    if case.get("audio"):
        capture = read(os.path.join(bindir, "AUDIO50.S8")) or b""
        heard = sum(1 for b in capture[len(capture) // 2:] if b not in (0, 255, 1))
        print("audio: %d samples, %d of the second half away from silence" % (len(capture), heard))
        if heard < 100:
            problems.append("the board is silent (%d samples away from zero)" % heard)
    snap = read(os.path.join(bindir, "snap.pcx"))
    if snap is None:
        problems.append("no screen capture")
    r = run(program, tool, programs, ref_dir, case, True)
    if r.returncode != 0:
        problems.append("reference run exit code %d" % r.returncode)
    for f in ["snap.pcx"] + list(case["dumps"]):
        if read(os.path.join(ref_dir, "bin", f)) != read(os.path.join(bindir, f)):
            problems.append("the reference switches change %s" % f)
    return finish(problems, p)


if __name__ == "__main__":
    sys.exit(main())
