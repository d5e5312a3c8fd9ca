#!/usr/bin/env python3
"""End-to-end run of a Mega-Play board through the real veldrane, headless, driven by a
frame-clocked event script: the control-panel key of slot 0 (scan code 6) goes down at
frame 100 and the run quits at frame 300.

The 68000 program (mp_main.s) counts rounds of its main loop and, in its level-4 handler,
frames; it records both DIP switch bytes and the panel byte of the I/O bank 0xC4 and, once
it sees panel bit 0 down, writes sound command 0xA5 into the z80com method-4 area. The
sound Z80's program (mp_sound.asm) reaches the sound Z80's memory through that area and
marks the command in its stack pointer, which the exit report of the two Z80s prints.

Checks: the run ends normally; the saved SRAM (work RAM) holds a frame count equal to the
frames the run emulated (one input poll each, counted by the analog trace), a main-loop
count that only a 68000 running its budget reaches, DIP switch 1 and 2 as the game's
defaults give them (inverted: 0xFF and the complement of the kind's dipswitch2 default),
a panel byte of 0xFF at start and with bit 0 down from the key press on; the exit reports
show the board's YM3438 set up and the sound Z80 at its end loop with the command in its
stack pointer. A second, short run of the same game without its `ym3438` line reports the
YM3438 not set up, so the report's ready bit follows the set-up.

Usage: mp_e2e.py PROGRAM PROGRAM_DIR WORKDIR
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402

KIND = 2
DIP2_DEFAULT = {1: 242, 2: 250, 3: 243}  # the board's default "dipswitch2" by kind
PRESS_FRAME, QUIT_FRAME = 100, 300
Z80_DONE = 0x000D  # address of `done` in mp_sound.asm

SCRIPT = """!REM Mega-Play end to end
.romsize 64
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0x10 64
.defram 0x11 64
.defram 0x14 64
.defram 0x20 64
.defram 0xc4 64
.define io 0xc4
.mpbios BIOS.BIN
.boardmp %d
.z80com 4 0x0000 0xff8000 64
%s.sound 1
.game mpe2e
.end
"""


def main():
    exe, program_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    main_prog = open(os.path.join(program_dir, "mp_main.bin"), "rb").read()
    sound_prog = open(os.path.join(program_dir, "mp_sound.bin"), "rb").read()
    if len(main_prog) > 0x8000 or len(sound_prog) > 63:
        return e2e68k.report(["programs too large"])
    rom = bytearray(main_prog.ljust(0x10000, b"\xff"))
    rom[0x8000:0x8000 + len(sound_prog)] = sound_prog
    run = e2e68k.Run(exe, work)
    even, odd = e2e68k.split_lanes(bytes(rom))
    run.rom("PE.BIN", even)
    run.rom("PO.BIN", odd)
    run.rom("BIOS.BIN", bytes(0x20000))
    run.script("mpe2e", SCRIPT % (KIND, ".ym3438\n"))
    with open(run.path("events.txt"), "w") as f:
        f.write("%d K 6 1\n%d Q\n" % (PRESS_FRAME, QUIT_FRAME))
    trace = os.path.join(run.work, "trace.csv")
    p = run.run("mpe2e", seconds=0, args=("-notitle", "-int", "500"),
                env={"VLD_UI_EVENTS": "events.txt", "VLD_FRAME_EVENTS": "1", "VLD_ANALOG_TRACE": trace})

    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    ram = run.read("datas", "noname.ram")
    if ram is None or len(ram) != 0x10000:
        return e2e68k.report(problems + ["no 64 KB SRAM file"], p)
    rows = open(trace).read().splitlines()[1:] if os.path.exists(trace) else []
    frames = len(rows) - 1  # the start-up's poll, then one per frame
    counter = int.from_bytes(ram[0:4], "big")
    rounds = int.from_bytes(ram[4:8], "big")
    dip1, dip2, panel, panel_start = ram[8], ram[9], ram[10], ram[11]
    pressed = int.from_bytes(ram[12:16], "big")
    print("frames %d, handler %d, main rounds %d, DIP %02x %02x, panel %02x (start %02x), pressed %d"
          % (frames, counter, rounds, dip1, dip2, panel, panel_start, pressed))
    if frames < QUIT_FRAME - 5:
        problems.append("only %d frames emulated" % frames)
    # the last frame's interrupt is raised after its slice: its handler runs next frame
    if counter not in (frames - 1, frames):
        problems.append("level-4 handler ran %d times in %d frames" % (counter, frames))
    if rounds < frames * 5000:  # 15,000 instructions a frame, two per round
        problems.append("main loop ran only %d rounds" % rounds)
    if dip1 != 0xFF:
        problems.append("DIP switch 1 read %#x, expected 0xff" % dip1)
    if dip2 != (~DIP2_DEFAULT[KIND] & 0xFF):
        problems.append("DIP switch 2 read %#x, expected %#x" % (dip2, ~DIP2_DEFAULT[KIND] & 0xFF))
    if panel_start != 0xFF or panel != 0xFE:
        problems.append("panel byte %#x at start and %#x at the end, expected 0xff and 0xfe" % (panel_start, panel))
    held = frames - PRESS_FRAME
    if not held - 3 <= pressed <= held + 1:
        problems.append("panel bit 0 down in %d frames, expected about %d" % (pressed, held))
    if "C2 YM ready=1" not in p.stderr:
        problems.append("the board's YM3438 was not set up")
    m = re.search(r"MP Z801 PC=([0-9a-f]{4}) SP=([0-9a-f]{4})", p.stderr)
    if not m:
        problems.append("no exit report of the sound Z80")
    elif int(m.group(1), 16) != Z80_DONE or int(m.group(2), 16) != 0xA5A5:
        problems.append("sound Z80 at PC=%s SP=%s, expected PC=%04x SP=a5a5" % (m.group(1), m.group(2), Z80_DONE))
    failed = e2e68k.report(problems, p)

    run.script("mpe2e", SCRIPT % (KIND, ""))
    with open(run.path("events.txt"), "w") as f:
        f.write("10 Q\n")
    p = run.run("mpe2e", seconds=0, args=("-notitle",), env={"VLD_UI_EVENTS": "events.txt", "VLD_FRAME_EVENTS": "1"})
    problems = []
    if p.returncode != 0:
        problems.append("without a YM3438: exit code %d" % p.returncode)
    if "C2 YM ready=0" not in p.stderr:
        problems.append("without a YM3438 the report does not say it is not set up")
    return failed | e2e68k.report(problems, p)


if __name__ == "__main__":
    sys.exit(main())
