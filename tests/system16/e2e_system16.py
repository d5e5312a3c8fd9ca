#!/usr/bin/env python3
"""System 16A, 16B and 18 through the real program, headless, on assembled programs.

One table of boards. Each board's game runs the same 68000 program (programs/s16_main.s):
its level-4 handler counts frames in work RAM and copies the DIP switches, the control
panel and player 1 from the I/O bank 0xC4 every frame; it writes the two output bytes and
reads them back; it sends sound command 1 through the sound-command bank. The runs hold
the panel key and player 1's first key down (scripted events) and set both DIP switches
in the game's section of VELDRANE.INI. Checks, read from the SRAM file of the work RAM
and from the run's output:
- the frame count equals the frames emulated (the analog trace's rows: one per input
  poll, the start-up's and one per frame) less the last, whose handler has not run yet,
  and at least 100 of them ran;
- DIP 1 and 2 read as the inverted settings, the panel and player 1 as 0xFE (bit 0
  pressed), the word at 0x1002 as 0xFFFE, the output bytes as written;
- the sound command reached the sound CPU: its tone, measured in the capture, is within
  1 % of the pitch its registers ask for; the streamed-speech board reports the command
  signalled and accepted; the System 18 sound CPU's byte for the main CPU is reported;
- the held keys are no hotkeys: the run saved no snapshot.
Then, on System 18 with the light-gun controls, "LGHOST.NVR": a first run writes a mark
into the first 16 KB of work RAM; the SRAM file is then zeroed; a second run finds the
mark in work RAM (its program copies it where the SRAM file shows it). And the uPD7751
firmware digest of System 16A: unset, the firmware is used and its CRC logged; set to
another value, the script fails with "MCU_FIRMWARE"; set to the CRC, it runs.

Usage: e2e_system16.py PROGRAM PROGRAM_DIR WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402
from sound import e2e_sound as sound  # noqa: E402



SECONDS = 3
DIP1, DIP2 = 90, 60           # the settings; the ports hold their complements
PANEL_KEY, PLAYER_KEY = 30, 44  # A and Z: no hotkey (31, S, is the snapshot key)

COMMON_BANKS = "".join(".defram 0x%02x 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xFE))
PORTS = """.define io 0xc4
.define iopl1 0x1003
.define soundbank 0xfe
"""
YM2151_SOUND = """.z80load Z80.BIN
.ym2151
.z80com 0
.sound 3
"""

YM2151_A4 = 0x4A
S18_TONE = 0x26A * 8000000 / 144 / 2 ** (21 - 4)


def firmware():
    """A uPD7751 firmware of NOPs (1 KB): the processor idles."""
    return bytes(1024)


def firmware_register():
    """CRC-32 register after the firmware, without the final inversion."""
    return zlib.crc32(firmware()) ^ 0xFFFFFFFF


def s18_sound_rom(program):
    rom = bytearray(0x200000)
    rom[: len(program)] = program
    return bytes(rom)


BOARDS = [
    {
        "name": "s16a",
        "romsize": 1,
        "board": ".board16a\n.mcu7751 FW.BIN\n.speech uPD7751 8k SP.BIN\n",
        "sound": YM2151_SOUND,
        "roms": lambda p: {"Z80.BIN": p["ym2151_sound"], "FW.BIN": firmware(), "SP.BIN": bytes(0x8000)},
        "tone": sound.note(YM2151_A4, 4000000),  # the System 16A board clocks its YM2151 at 4 MHz too
        "log": ["uPD7751 firmware CRC %08x used" % firmware_register()],
    },
    {
        "name": "s16b",  # board 171-5704: the latch interrupts the sound CPU at once
        "romsize": 8,
        "board": ".board5704\n",
        "sound": YM2151_SOUND,
        "roms": lambda p: {"Z80.BIN": p["ym2151_sound"]},
        "tone": sound.note(YM2151_A4, 4000000),
    },
    {
        "name": "s16b_streamed",  # board 171-5797 with the streamed uPD7759: signalled
        "romsize": 4,
        "board": ".board5797\n.updstream\n.speech uPD7759 8k SP.BIN\n",
        "sound": YM2151_SOUND,
        "roms": lambda p: {"Z80.BIN": p["ym2151_sound"], "SP.BIN": bytes(0x8000)},
        "tone": sound.note(YM2151_A4, 4000000),
        "log": ["Timed sound IRQ writes=1 accepted=1"],
    },
    {
        "name": "s18",
        "romsize": 1,
        "board": ".board18 1\n",
        "sound": ".s18sound S18SND.BIN\n.ym3438\n.z80com 0\n.sound 3\n",
        "roms": lambda p: {"S18SND.BIN": s18_sound_rom(p["ym3438_sound"])},
        "tone": S18_TONE,
        "log": ["sound_latch_writes=1 sound_to_main_writes=1 sound_to_main=5a"],
    },
]


def script(cfg, extra=""):
    return ".romsize %d\n.romload PE.BIN PO.BIN\n" % cfg["romsize"] + COMMON_BANKS + PORTS + \
        cfg["sound"] + cfg["board"] + extra + ".game s16e2e\n.end\n"


def prepare(exe, work, cfg, programs, main="s16_main", ini="", extra=""):
    run = e2e68k.Run(exe, work)
    even, odd = e2e68k.split_lanes(programs[main], cfg["romsize"] * 0x10000)
    run.rom("PE.BIN", even)
    run.rom("PO.BIN", odd)
    for name, data in cfg["roms"](programs).items():
        run.rom(name, data)
    run.script("s16e2e", script(cfg, extra))
    with open(run.path("VELDRANE.INI"), "w") as f:
        f.write("[noname_config]\ndipswitch1=%d\ndipswitch2=%d\ncp_0=%d\nplayer1_0=%d\n" %
                (DIP1, DIP2, PANEL_KEY, PLAYER_KEY) + ini)
    with open(run.path("events.txt"), "w") as f:
        f.write("0 K %d 1\n0 K %d 1\n" % (PANEL_KEY, PLAYER_KEY))
    return run


def board_run(exe, work, cfg, programs):
    problems = []
    tag = cfg["name"]
    run = prepare(exe, os.path.join(work, tag), cfg, programs)
    trace = run.path("trace.csv")
    p = run.run("s16e2e", seconds=SECONDS, env={"VLD_UI_EVENTS": "events.txt", "VLD_ANALOG_TRACE": trace})
    if p.returncode != 0:
        return ["%s: exit code %d" % (tag, p.returncode)], p
    ram = run.read("datas", "noname.ram")
    if not ram or len(ram) != 65536:
        return ["%s: no 64 KB SRAM file" % tag], p
    counter = int.from_bytes(ram[0:4], "big")
    rows = open(trace).read().splitlines()[1:] if os.path.exists(trace) else []
    frames = len(rows) - 1
    print("%s: frames emulated %d, counter %d" % (tag, frames, counter))
    # One CPU, no synchronisation step: the last frame's interrupt is taken, but its
    # handler runs in the slice of a next frame that never comes.
    if frames < 100 or counter != frames - 1:
        problems.append("%s: counter %d, frames %d" % (tag, counter, frames))
    want = {"DIP 1": (ram[4], (~DIP1) & 0xFF), "DIP 2": (ram[5], (~DIP2) & 0xFF), "panel": (ram[6], 0xFE),
            "player 1": (ram[7], 0xFE), "output 0x0001": (ram[8], 0x5A), "output 0x3001": (ram[9], 0xA5),
            "word 0x1002": (int.from_bytes(ram[10:12], "big"), 0xFFFE)}
    for what, (got, expected) in want.items():
        if got != expected:
            problems.append("%s: %s reads 0x%02x, expected 0x%02x" % (tag, what, got, expected))
    cap = run.path("native-test.pcm")
    if not os.path.exists(cap):
        problems.append("%s: no capture" % tag)
    else:
        got = sound.frequency(sound.samples(cap, 1), 0.5, SECONDS - 0.5)
        print("%s: tone %.2f Hz, expected %.2f Hz" % (tag, got, cfg["tone"]))
        if abs(got - cfg["tone"]) > cfg["tone"] * 0.01:
            problems.append("%s: tone at %.2f Hz, expected %.2f Hz" % (tag, got, cfg["tone"]))
    for line in cfg.get("log", []):
        if line not in p.stdout:
            problems.append("%s: no line %r in the output" % (tag, line))
    pcx = run.path("pcx")
    snapshots = os.listdir(pcx) if os.path.isdir(pcx) else []
    if snapshots:
        problems.append("%s: %d snapshots saved: a held key is a hotkey" % (tag, len(snapshots)))
    return problems, p


def lghost_runs(exe, work, programs):
    cfg = dict(BOARDS[3], name="lghost")
    run = prepare(exe, os.path.join(work, "lghost"), cfg, programs, main="lghost_main", extra=".s18controls 1\n")
    problems = []
    p = run.run("s16e2e", seconds=1)
    nvr = run.read("saves", "LGHOST.NVR")
    mark = bytes(range(0x10, 0x20))
    if p.returncode != 0 or not nvr or len(nvr) != 16384 or nvr[:16] != mark or nvr[-4:] != b"\xc0\xde\xf0\x0d":
        problems.append("lghost: first run exit %d, LGHOST.NVR %s" % (p.returncode, nvr[:16].hex() if nvr else None))
        return problems, p
    with open(run.path("datas", "noname.ram"), "wb") as f:  # the SRAM file cannot give the mark back
        f.write(bytes(65536))
    p = run.run("s16e2e", seconds=1)
    ram = run.read("datas", "noname.ram")
    if p.returncode != 0 or not ram:
        return ["lghost: second run exit %d" % p.returncode], p
    print("lghost: work RAM at the second start %s ... %s" % (ram[0x8000:0x8010].hex(), ram[0x8010:0x8014].hex()))
    if ram[0x8000:0x8010] != mark or ram[0x8010:0x8014] != b"\xc0\xde\xf0\x0d":
        problems.append("lghost: the second run started with %s" % ram[0x8000:0x8014].hex())
    return problems, p


def digest_runs(exe, work, programs):
    cfg = BOARDS[0]
    problems = []
    run = prepare(exe, os.path.join(work, "digest_other"), cfg, programs,
                  ini="[sound]\nupd7751digest=%08x\n" % (firmware_register() ^ 1))
    p = run.run("s16e2e", seconds=1)
    if p.returncode != 2 or "MCU_FIRMWARE" not in p.stdout + p.stderr:
        problems.append("digest set to another value: exit code %d" % p.returncode)
        return problems, p
    run = prepare(exe, os.path.join(work, "digest_same"), cfg, programs,
                  ini="[sound]\nupd7751digest=0x%08X\n" % firmware_register())
    p = run.run("s16e2e", seconds=1)
    if p.returncode != 0 or "uPD7751 firmware CRC" in p.stdout:
        problems.append("digest set to the firmware's CRC: exit code %d" % p.returncode)
    return problems, p


def main():
    exe, program_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    programs = {}
    for stem in ("s16_main", "lghost_main", "ym2151_sound", "ym3438_sound"):
        with open(os.path.join(program_dir, stem + ".bin"), "rb") as f:
            programs[stem] = f.read()
    failed = 0
    steps = [lambda c=c: board_run(exe, work, c, programs) for c in BOARDS]
    steps += [lambda: lghost_runs(exe, work, programs), lambda: digest_runs(exe, work, programs)]
    for step in steps:
        problems, p = step()
        failed |= e2e68k.report(problems, p)
    return failed


if __name__ == "__main__":
    sys.exit(main())
