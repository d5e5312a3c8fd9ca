#!/usr/bin/env python3
"""End-to-end run of a synthetic System C2 game through the real veldrane, headless:
the input ports reach the 68000 program through the board's I/O chip.

The script defines the I/O bank as the I/O chip's (0x80) and puts player 1, the panel
and the two DIP switches on four of its registers; the program (programs/c2_inputs.s)
copies the four registers into the work RAM over and over. Checks, from the SRAM file:
the program ran (its loop counter moved); player 1 reads 0xFE with the key of its first
button held, the panel 0xFE with the coin key held, and the DIP switches the inverted
settings of "dipswitch1" and "dipswitch2".

Usage: e2e_c2.py PROGRAM PROGRAM_DIR WORKDIR
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402

DIP1, DIP2 = 51, 204

SCRIPT = """.romsize 1
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0x10 64
.defram 0x11 64
.defram 0x14 64
.defram 0x20 64
.defram 0xc4 64
.defram 0x80 64
.define io 0x80
.define iopl1 0x0003
.define iogen 0x0005
.define iods1 0x0009
.define iods2 0x000b
.boardc2 1
.game c2in
.end
"""

EVENTS = "10 K 29 1\n10 K 6 1\n"  # player 1's first button and the coin key, held


def main():
    exe, program_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    run = e2e68k.Run(exe, work)
    even, odd = e2e68k.split_lanes(open(os.path.join(program_dir, "c2_inputs.bin"), "rb").read())
    run.rom("PE.BIN", even)
    run.rom("PO.BIN", odd)
    run.script("c2in", SCRIPT)
    open(run.path("VELDRANE.INI"), "w").write("[noname_config]\ndipswitch1=%d\ndipswitch2=%d\n" % (DIP1, DIP2))
    open(run.path("events.txt"), "w").write(EVENTS)
    p = run.run("c2in", seconds=2, env={"VLD_UI_EVENTS": "events.txt"})

    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    ram = run.read("datas", "noname.ram")
    if ram is None or len(ram) != 0x10000:
        problems.append("no 64 KB SRAM file")
    else:
        loops = struct.unpack(">I", ram[0:4])[0]
        got = list(ram[4:8])
        want = [0xFE, 0xFE, DIP1 ^ 0xFF, DIP2 ^ 0xFF]
        print("loops %d; player 1, panel, DIP 1, DIP 2 = %s" % (loops, " ".join("%02X" % v for v in got)))
        if loops < 1000:
            problems.append("only %d loops" % loops)
        if got != want:
            problems.append("inputs %s, expected %s" % (got, want))
    return e2e68k.report(problems, p)


if __name__ == "__main__":
    sys.exit(main())
