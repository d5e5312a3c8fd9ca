#!/usr/bin/env python3
"""End-to-end run of a synthetic System 24 game through the real veldrane, headless,
with a timed quit and the sound output captured ("native-test.pcm").

The game (programs/s24_both.s) is one code image that both CPUs start from; the first
CPU becomes the main program, the second the sub program (a lock byte in the shared work
RAM). Checks, from the SRAM file of the work RAM after the run:
- the run kept System 24's frame rate (57.52 Hz, not 60);
- both programs ran: each has its mark and a loop counter that moved, and each handled
  one level-4 interrupt per frame but the last (the runner raises it after the CPU's
  slice, so the last one is still pending when the run ends); the frames are counted
  independently by the analog-input trace (one row per input poll: the start-up's and
  one per frame);
- the main program read the I/O bank where the script put the ports: player 1 with the
  key of its first button held (0xFE), the panel with the coin key held (0xFE), and the
  two DIP switches as the inverted settings of "dipswitch1" and "dipswitch2";
- its sound code reached the sound output: the sample set's tone for code 0x20 (a
  441 Hz square wave) is measured in the capture within 1 %;
- the set-up read the NVRAM file "S2410.NVR", and the exit saver, the game having left
  the NVRAM as it was loaded, neither wrote nor replaced it: the kernel's record of the
  save folder's file events (inotify) shows a read of the file and no write, creation or
  rename onto it, and the file holds its bytes.

Usage: e2e_s24.py PROGRAM PROGRAM_DIR WORKDIR
"""
import ctypes
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))  # the tests folder: the shared harness modules
from boards68k import e2e68k  # noqa: E402
from sound import e2e_sound as sound  # noqa: E402



RATE = 22050
TONE = 441.0  # 50 samples a period at 22050 Hz
SECONDS = 3
DIP1, DIP2 = 90, 60

SCRIPT = """.romsize 4
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0x10 64
.defram 0x11 64
.defram 0x14 64
.defram 0x20 64
.defram 0xc4 64
.defram 0xfe 64
.define io 0xc4
.define iopl1 0x1003
.define soundbank 0xfe
.board24 10
.s24data rom S24ROM.BIN
.ym2151
.sound 3
.samplespath snd
.sfxrange 0x20 0x20
.game s24e2e
.end
"""

EVENTS = "10 K 29 1\n10 K 6 1\n"  # player 1's first button and the coin key, held


IN_ACCESS, IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE = 0x1, 0x2, 0x8, 0x80, 0x100
IN_WRITTEN = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE


class FolderEvents:
    """What the kernel (inotify) sees happen to the files of one folder, from the watch's
    start until `masks` reads it: a read, a write, a file created or renamed into place."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), IN_ACCESS | IN_WRITTEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify on " + folder)

    def masks(self):
        """{file name: its events OR-ed together}; ends the watch."""
        seen = {}
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                break
            at = 0
            while at < len(data):
                _, mask, _, n = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + n].rstrip(b"\0").decode()
                seen[name] = seen.get(name, 0) | mask
                at += 16 + n
        os.close(self.fd)
        return seen


def main():
    exe, program_dir, work = (os.path.abspath(a) for a in sys.argv[1:4])
    run = e2e68k.Run(exe, work)
    even, odd = e2e68k.split_lanes(open(os.path.join(program_dir, "s24_both.bin"), "rb").read(), 0x40000)
    run.rom("PE.BIN", even)
    run.rom("PO.BIN", odd)
    run.rom("S24ROM.BIN", bytes(0x400000))
    run.script("s24e2e", SCRIPT)
    sound.square_wave(run.path("snd20.wav"), int(RATE / TONE), SECONDS)
    nvram = bytes((i * 7) & 0xFF for i in range(0x10000))
    open(run.path("saves", "S2410.NVR"), "wb").write(nvram)
    open(run.path("VELDRANE.INI"), "w").write("[noname_config]\ndipswitch1=%d\ndipswitch2=%d\n" % (DIP1, DIP2))
    open(run.path("events.txt"), "w").write(EVENTS)
    trace = os.path.join(work, "trace.csv")
    saves = FolderEvents(run.path("saves"))
    p = run.run("s24e2e", seconds=SECONDS, env={"VLD_UI_EVENTS": "events.txt", "VLD_ANALOG_TRACE": trace})

    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    ram = run.read("datas", "noname.ram")
    rows = open(trace).read().splitlines()[1:] if os.path.exists(trace) else []
    frames = len(rows) - 1
    if abs(frames - 57.52 * SECONDS) > 2:  # System 24's own frame rate, 57.52 Hz
        problems.append("%d frames emulated in %d s" % (frames, SECONDS))
    if ram is None or len(ram) != 0x10000:
        problems.append("no 64 KB SRAM file")
    else:
        for name, base, mark in (("main", 0, 0xA0), ("sub", 0x100, 0xB1)):
            loops, irqs = struct.unpack(">II", ram[base:base + 8])
            print("%s: mark %02X, loops %d, interrupts %d, frames %d" % (name, ram[base + 8], loops, irqs, frames))
            if ram[base + 8] != mark:
                problems.append("%s program: mark %02X, expected %02X" % (name, ram[base + 8], mark))
            if loops < 1000:
                problems.append("%s program: only %d loops" % (name, loops))
            if irqs != frames - 1:
                problems.append("%s program: %d interrupts in %d frames" % (name, irqs, frames))
        got = list(ram[16:20])
        want = [0xFE, DIP1 ^ 0xFF, DIP2 ^ 0xFF, 0xFE]
        print("inputs read: player 1, DIP 1, DIP 2, panel = %s" % " ".join("%02X" % v for v in got))
        if got != want:
            problems.append("inputs %s, expected %s" % (got, want))
    cap = run.path("native-test.pcm")
    if "audio opened: %d Hz" % RATE not in p.stdout or not os.path.exists(cap):
        problems.append("no audio output or no capture")
    else:
        s = sound.samples(cap, 2)
        if len(s) < 2.5 * RATE:
            problems.append("capture of %d samples only" % len(s))
        else:
            f = sound.frequency(s, 0.5, 2.5)
            print("tone %.2f Hz, expected %.2f Hz" % (f, TONE))
            if abs(f - TONE) > TONE * 0.01:
                problems.append("tone at %.2f Hz, expected %.2f Hz" % (f, TONE))
    nvr = saves.masks().get("S2410.NVR", 0)
    if not nvr & IN_ACCESS:
        problems.append("S2410.NVR was not read")
    if nvr & IN_WRITTEN or run.read("saves", "S2410.NVR") != nvram:
        problems.append("S2410.NVR was written though the NVRAM did not change")
    return e2e68k.report(problems, p)


if __name__ == "__main__":
    sys.exit(main())
