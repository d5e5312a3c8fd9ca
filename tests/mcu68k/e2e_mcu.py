#!/usr/bin/env python3
"""End-to-end runs of the microcontroller boards through the real veldrane, headless:
an 8751 board (System 16B type, board5704 with an i8751 line) and a pre-System 16 board
(board16a 0, preboard 1 with its microcontroller program).

The 68000 program (mcu_main.s) counts its main-loop rounds in work RAM, copies DIP
switch 1 and the player-1 byte there and sends the sound command once it reads player 1's
key down; the 8751 program (count51.asm) counts in its own RAM, two instructions in three
machine cycles. Checks:
- the run ends normally and leaves its SRAM file (the work RAM);
- the exit report's line shows the 8751 ran its program beside the 68000: one slice a
  frame, the machine cycles of an 8 MHz 8751 for those frames (666,666 a second, to the
  cycle), and two instructions for every three cycles;
- the 68000 ran its whole budget in every slice: rounds = slices x 15,000 / 5 (five
  instructions a round), within a round;
- work RAM holds the inverted DIP switch 1 of the game's settings and the player-1 byte
  with bit 0 cleared, the key of player-1 slot 0 being held from frame 30;
- the sound command reached the sound CPU: the captured output is silent while the key
  is up (the sound CPU has no command yet; the capture's first 0.4 s, the frames before
  the key less a margin for the wall clock's placing) and carries the tone its Z80
  program starts on command 1 from 0.9 s on.

Usage: e2e_mcu.py BOARD PROGRAM PROGRAM_DIR WORKDIR   (BOARD: i8751 or pre16)
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402

BUDGET = 15000
DIP1 = 0x5A
KEY = 30  # scan code held on player 1, slot 0
PRESS_FRAME = 30
RATE = 22050

COMMON = """.romsize 4
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0xfe 64
.define soundbank 0xfe
.z80load Z80.BIN
.ym2151
.define soundsubboard 3
.z80com 0
.sound 3
"""

BOARDS = {
    # System 16B type with its 8751; the I/O image on bank 0xC4, one of the common banks.
    "i8751": {"io": 0xC4, "tag": "S18 profile", "script": COMMON + "".join(
        ".defram 0x%02x 64\n" % b for b in (0x10, 0x11, 0x14, 0x20, 0xC4)) + """.define io 0xc4
.define iopl1 0x1003
.i8751 MCU.BIN
.board5704
.game mcu8751
.shortname mcu8751
.end
"""},
    # Pre-System 16 with its microcontroller. Bank 0xC4 is the System 16A I/O chip's
    # (board16a), so the input ports go to a plain bank of the board, 0xC7.
    "pre16": {"io": 0xC7, "tag": "PRE16 kind=1 mcu=1", "script": COMMON + "".join(
        ".defram 0x%02x 64\n" % b for b in (0xC7, 0x40, 0x41, 0x44, 0x84, 0xC4)) + """.define io 0xc7
.define iopl1 0x1003
.board16a 0
.preboard 1 MCU.BIN
.game mcupre16
.shortname mcupre
.end
"""},
}


def main():
    board, program, prog_dir, work = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
    cfg = BOARDS[board]
    short = re.search(r"\.shortname (\w+)", cfg["script"]).group(1)
    game = re.search(r"\.game (\w+)", cfg["script"]).group(1)
    main68k = bytearray(open(os.path.join(prog_dir, "mcu_main.bin"), "rb").read())
    main68k[0x300:0x304] = (cfg["io"] << 16).to_bytes(4, "big")
    run = e2e68k.Run(program, work)
    even, odd = e2e68k.split_lanes(bytes(main68k), 0x40000)
    run.rom("PE.BIN", even)
    run.rom("PO.BIN", odd)
    run.rom("MCU.BIN", open(os.path.join(prog_dir, "count51.bin"), "rb").read().ljust(4096, b"\x00"))
    run.rom("Z80.BIN", open(os.path.join(prog_dir, "s16b_sound.bin"), "rb").read())
    run.script(game, cfg["script"])
    with open(run.path("VELDRANE.INI"), "w") as f:
        f.write("[%s_config]\ndipswitch1=%d\nplayer1_0=%d\n" % (short, DIP1, KEY))
    events = run.path("events.txt")
    with open(events, "w") as f:
        f.write("%d K %d 1\n" % (PRESS_FRAME, KEY))
    proc = run.run(game, seconds=2, env={"VLD_UI_EVENTS": events, "VLD_FRAME_EVENTS": "1"})
    problems = []
    if proc.returncode != 0:
        problems.append("exit code %d" % proc.returncode)

    line = next((l for l in (proc.stdout + proc.stderr).splitlines() if l.startswith(cfg["tag"] + " ")), None)
    fields = dict(re.findall(r"(\w+)=([0-9a-fA-F]+)", line or ""))
    if not line:
        problems.append("no %s report line" % cfg["tag"])
    else:
        print(line)
        slices, cycles, instr = int(fields["slices"]), int(fields["cycles"]), int(fields["instructions"])
        owed = slices * 12 * 66666600 // 72000
        if slices < 60:
            problems.append("only %d slices" % slices)
        if not owed <= cycles <= owed + 2:
            problems.append("8751 cycles %d for %d slices, expected %d" % (cycles, slices, owed))
        if abs(3 * instr - 2 * cycles) > 3:
            problems.append("8751 instructions %d for %d cycles: not the program's 2 in 3" % (instr, cycles))
        if int(fields["illegal"]) != 0 or int(fields["PC"], 16) not in (0, 2):
            problems.append("8751 left its program: %s" % line)

    ram = run.read("datas", short + ".ram")
    if ram is None or len(ram) != 65536:
        problems.append("SRAM file: %s" % (None if ram is None else len(ram)))
    elif line:
        rounds = int.from_bytes(ram[0:4], "big")
        want = slices * BUDGET // 5
        print("68000 rounds %d (slices x budget / 5 = %d), DIP 1 %02x, player 1 %02x" % (rounds, want, ram[4], ram[5]))
        if abs(rounds - want) > 2:
            problems.append("68000 rounds %d, expected about %d" % (rounds, want))
        if ram[4] != DIP1 ^ 0xFF:
            problems.append("DIP switch 1 read as %02x, expected %02x" % (ram[4], DIP1 ^ 0xFF))
        if ram[5] != 0xFE:
            problems.append("player 1 read as %02x, expected fe (slot 0 held)" % ram[5])

    cap = run.read("native-test.pcm")
    if not cap:
        problems.append("no sound capture")
    else:
        s = struct.unpack("<%dh" % (len(cap) // 2), cap[: len(cap) // 2 * 2])
        quiet = max((abs(x) for x in s[: int(0.4 * RATE)]), default=0)
        loud = max((abs(x) for x in s[int(0.9 * RATE): int(1.8 * RATE)]), default=0)
        print("sound: peak %d before the key (to 0.4 s), %d after it (0.9 s to 1.8 s)" % (quiet, loud))
        if quiet > 100:
            problems.append("sound before the command (peak %d)" % quiet)
        if loud < 500:
            problems.append("no tone after the sound command (peak %d)" % loud)
    return e2e68k.report(problems, proc)


if __name__ == "__main__":
    sys.exit(main())
