#!/usr/bin/env python3
"""A STOP after an interrupt, on System 16B, through the real program, headless.

The 68000 program (programs/s16_stop.s) takes two frame interrupts in a busy loop and
returns from them, then executes STOP: the board acknowledges an interrupt on its RTE,
so that STOP waits for the next frame's interrupt instead of ending at once; every
further STOP ends on one interrupt. Two boards run it: 171-5704, and 171-5797, whose
save state carries the board part with the 68000's status flags. Checks, read from the
SRAM file of the work RAM:
- the first STOP waited for exactly one interrupt;
- the STOPs of the loop ended once per later interrupt (frames counted less three);
- on 171-5797, a quicksave taken while the 68000 stops, its frame interrupt taken,
  holds status flags 3 (interrupt taken, stopped) at byte 119 of its board part.

Usage: e2e_stop_ack.py PROGRAM PROGRAM_DIR WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402

QUICKSAVE = 63  # F5, the default quicksave key
BANKS = "".join(".defram 0x%02x 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4))


def board_run(exe, work, program, board, romsize, quicksave):
    tag = board.strip(".\n")
    run = e2e68k.Run(exe, os.path.join(work, tag))
    even, odd = e2e68k.split_lanes(program, romsize * 0x10000)
    run.rom("PE.BIN", even)
    run.rom("PO.BIN", odd)
    run.script("stopack", ".romsize %d\n.romload" % romsize + " PE.BIN PO.BIN\n" + BANKS + ".define io 0xc4\n" + board +
               ".game stopack\n.shortname stopack\n.end\n")
    env = {}
    if quicksave:
        with open(run.path("events.txt"), "w") as f:
            f.write("30 K %d 1\n32 K %d 0\n" % (QUICKSAVE, QUICKSAVE))
        env = {"VLD_UI_EVENTS": "events.txt", "VLD_FRAME_EVENTS": "1"}
    p = run.run("stopack", seconds=1, env=env)
    if p.returncode != 0:
        return ["%s: exit code %d" % (tag, p.returncode)], p
    ram = run.read("datas", "stopack.ram")
    if not ram or len(ram) != 65536:
        return ["%s: no 64 KB SRAM file" % tag], p
    frames, waited, stops = (int.from_bytes(ram[i:i + 4], "big") for i in (0, 4, 8))
    print("%s: frames %d, interrupts the first STOP waited for %d, STOPs ended %d" % (tag, frames, waited, stops))
    problems = []
    if frames < 50 or waited != 1 or stops != frames - 3:
        problems.append("%s: frames %d, first STOP waited for %d interrupts (expected 1), %d STOPs ended "
                        "(expected %d)" % (tag, frames, waited, stops, frames - 3))
    if quicksave:
        state = run.read("saves", "stopack.saq") or b""
        at = state.find(b"B16S")
        if at < 0 or len(state) < at + 128:
            problems.append("%s: no quicksave with a board part" % tag)
        else:
            print("%s: status flags in the board part %d" % (tag, state[at + 119]))
            if state[at + 119] != 3:
                problems.append("%s: status flags %d in the board part, expected 3" % (tag, state[at + 119]))
    return problems, p


def main():
    exe, program_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    with open(os.path.join(program_dir, "s16_stop.bin"), "rb") as f:
        program = f.read()
    failed = 0
    for board, romsize, quicksave in ((".board5704\n", 8, False), (".board5797\n", 4, True)):
        failed |= e2e68k.report(*board_run(exe, work, program, board, romsize, quicksave))
    return failed


if __name__ == "__main__":
    sys.exit(main())
