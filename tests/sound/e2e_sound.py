#!/usr/bin/env python3
"""End-to-end sound runs of veldrane through its real start-up, headless, with the output
captured ("native-test.pcm", written while VLD_TEST_SECONDS runs). Each board class has a
synthetic game: a 68000 program that sends sound commands, and a sound program (Z80, or
the 68000 itself on System C2) that plays an FM or PSG tone and a PCM or speech part.

Checks, per board: the run ends normally and opened the audio device (and a third run
with "-soundcard 0" ends normally without opening it); the tone's pitch,
measured from zero crossings in a window where it plays alone, is within 1 % of the pitch
its registers ask for; the PCM or speech part is present where it plays; two runs give
the same capture hash over the part of the capture that the emulated time fixes (the
sounds all start in the first frame; later commands land where the wall clock puts them).

Usage: e2e_sound.py BOARD PROGRAM PROGRAM_DIR WORKDIR   (BOARD: s16b, s18 or c2)
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import hashlib
import math
import os
import shutil
import struct
import subprocess
import sys
import wave

RATE = 22050
SECONDS = 5  # about 300 frames at 60 Hz


def split_lanes(program):
    code = program.ljust(0x10000, b"\xff")
    return code[0::2], code[1::2]


def ramp_rom(size):
    return bytes(i & 0xFF for i in range(size))


def s18_sound_rom(program):
    """The System 18 sound ROM (2 MB): the Z80 program at 0 (its first 40 KB are the Z80's
    memory) and at 0x10000 a 256-byte ramp of sign-and-magnitude wave bytes (0xFF is the
    RF5C68's loop marker, so the ramp tops out at 0xFE)."""
    rom = bytearray(0x200000)
    rom[: len(program)] = program
    for i in range(256):
        v = i - 128
        rom[0x10000 + i] = 0x80 | min(v, 126) if v >= 0 else min(-v, 127)
    return bytes(rom)


def c2_sample_rom():
    """A 128 KB uPD7759 bank holding sample 0: a repeat command (eight runs in all) over a
    256-code run at the slowest rate: 32 rising codes (3), 32 falling codes (11), four
    times; then the end."""
    rom = bytearray(0x20000)
    rom[0] = 0  # the bank's last sample number
    word = 0x10  # sample 0 starts at 2 x word + 1
    rom[5], rom[6] = word >> 8, word & 0xFF
    at = 2 * word + 1
    data = [0xC7, 0x7F] + ([0x33] * 16 + [0xBB] * 16) * 4 + [0x00, 0x00]
    rom[at:at + len(data)] = bytes(data)
    return bytes(rom)


def note(kc, clock, octave_base=440.0):
    """YM2151 key code pitch: note codes 0-14 (no 3, 7, 11) from C#; code 10 is A."""
    octave, code = kc >> 4, kc & 15
    semis = [1, 2, 3, None, 4, 5, 6, None, 7, 8, 9, None, 10, 11, 12][code] - 9
    return octave_base * 2 ** (octave - 4 + semis / 12.0) * clock / 3579545.0


BOARDS = {
    "s16b": {
        "main": "s16b_main", "sound": "s16b_sound",
        "script": """.romsize 1
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0xfe 64
.define soundbank 0xfe
.z80load Z80.BIN
.z80data 0x10000 PCM.BIN
.ym2151
.define soundsubboard 3
.z80com 0
.sound 3
.game snd16b
.end
""",
        "roms": lambda progs: {"Z80.BIN": progs["sound"], "PCM.BIN": ramp_rom(0x10000)},
        # YM2151 at 4.05 MHz (no fixed bank layout): key code 0x4A, then 0x5A after frame 120.
        "tone": (0.7, 1.5, note(0x4A, 4050000)),
        "second": (2.6, 4.2, note(0x5A, 4050000)),
        "part": (0.0, 0.45, 8000),  # the SegaPCM ramp, loud, before the tone settles in
        "hash": 1.5,
    },
    "s18": {
        "main": "s18_main", "sound": "s18_sound",
        "script": """.romsize 1
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0x10 64
.defram 0x11 64
.defram 0x14 64
.defram 0x20 64
.defram 0xc4 64
.defram 0xfe 64
.define soundbank 0xfe
.s18sound S18SND.BIN
.board18 1
.ym3438
.z80com 0
.sound 3
.game snds18
.end
""",
        "roms": lambda progs: {"S18SND.BIN": s18_sound_rom(progs["sound"])},
        # YM3438 at 8 MHz, block 4, F-number 0x26A; the RF5C68 ramp stops after frame 60.
        "tone": (1.4, 2.8, 0x26A * 8000000 / 144 / 2 ** (21 - 4)),
        "part": (0.1, 0.8, 4000),
        "hash": 0.8,
    },
    "c2": {
        "main": "c2_main",
        "script": """.romsize 1
.romload PE.BIN PO.BIN
.defram 0xff 64
.defram 0x10 64
.defram 0x11 64
.defram 0x14 64
.defram 0x20 64
.defram 0xc4 64
.boardc2 1
.c2samples C2SMP.BIN
.ym3438
.sound 3
.game sndc2
.end
""",
        "roms": lambda progs: {"C2SMP.BIN": c2_sample_rom()},
        "channels": 2,
        # PSG tone 0, period 254: 3579545 / (32 x 254) Hz, alone once the speech has ended.
        "tone": (1.3, 2.8, 3579545 / (32 * 254)),
        "part": (0.1, 0.7, 0),  # the speech: louder than the tone alone (checked below)
        "hash": 1.0,
    },
}


def samples(path, channels):
    """The first channel of the capture's 16-bit frames."""
    data = open(path, "rb").read()
    s = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
    return s[::channels]


def square_wave(path, period, seconds, level=8000):
    """A WAV file of a square wave: 16-bit mono at RATE, `period` samples a cycle."""
    frames = b"".join(struct.pack("<h", level if (i % period) < period // 2 else -level)
                      for i in range(int(RATE * seconds)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def amplitude(s, start, end, hz):
    """The amplitude of the hz component of the window from start to end (seconds), by a
    single-frequency discrete Fourier sum over the window."""
    w = s[int(start * RATE): int(end * RATE)]
    if not w:
        return 0.0
    step = 2 * math.pi * hz / RATE
    re = sum(x * math.cos(step * i) for i, x in enumerate(w))
    im = sum(x * math.sin(step * i) for i, x in enumerate(w))
    return 2 * math.hypot(re, im) / len(w)


def frequency(s, start, end):
    """Rising crossings of zero, with a hysteresis of 1/8 of the window's peak."""
    w = s[int(start * RATE): int(end * RATE)]
    if not w:
        return 0.0
    h = max(1, max(abs(x) for x in w) // 8)
    first = last = None
    count = 0
    armed = False
    for i in range(1, len(w)):
        if w[i] < -h:
            armed = True
        if armed and w[i - 1] < 0 <= w[i]:
            armed = False
            if first is None:
                first = i
            else:
                count += 1
            last = i
    return count * RATE / (last - first) if count else 0.0


def prepare(board, cfg, program_dir, work):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(sys.argv[2]))
    shutil.copy(sys.argv[2], exe)
    progs = {k: open(os.path.join(program_dir, cfg[k] + ".bin"), "rb").read() for k in ("main", "sound") if k in cfg}
    even, odd = split_lanes(progs["main"])
    open(os.path.join(work, "ROMS", "PE.BIN"), "wb").write(even)
    open(os.path.join(work, "ROMS", "PO.BIN"), "wb").write(odd)
    for name, data in cfg["roms"](progs).items():
        open(os.path.join(work, "ROMS", name), "wb").write(data)
    open(os.path.join(work, "GCS", "snd%s.gcs" % board), "w").write(cfg["script"])
    return exe


def main():
    board, program, program_dir, work = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
    cfg = BOARDS[board]
    env = dict(os.environ, VLD_HEADLESS="1", VLD_TEST_SECONDS=str(SECONDS), VLD_INPUT_EXTERNAL="1",
               VLD_SKIP_INFO="1")
    for k in ("VLD_UI_EVENTS", "VLD_AUDIO_CAPTURE63"):
        env.pop(k, None)
    runs = []
    for n in (1, 2, 3):  # all at once: the wall-clock pacing of one does not wait on another
        d = os.path.join(work, "run%d" % n)
        exe = prepare(board, cfg, program_dir, d)
        args = [exe, "snd" + board, "-notitle"] + (["-soundcard", "0"] if n == 3 else [])
        p = subprocess.Popen(args, cwd=os.path.join(d, "bin"), env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        runs.append((d, p))
    problems, hashes = [], []
    # The third run has no sound card: it runs to its end silent, with no device opened.
    d, p = runs.pop()
    out, err = p.communicate(timeout=100)
    if p.returncode != 0 or "audio opened" in out or os.path.exists(os.path.join(d, "bin", "native-test.pcm")):
        problems.append("run3 (-soundcard 0): exit code %d, output device %s" %
                        (p.returncode, "opened" if "audio opened" in out else "not opened"))
    for d, p in runs:
        out, err = p.communicate(timeout=100)
        tag = os.path.basename(d)
        if p.returncode != 0:
            problems.append("%s: exit code %d" % (tag, p.returncode))
        if "audio opened: %d Hz" % RATE not in out:
            problems.append("%s: no audio open line" % tag)
        cap = os.path.join(d, "bin", "native-test.pcm")
        if not os.path.exists(cap):
            problems.append("%s: no capture" % tag)
            print(out, err)
            continue
        channels = cfg.get("channels", 1)
        s = samples(cap, channels)
        print("%s: %d samples captured" % (tag, len(s)))
        for key in ("tone", "second"):
            if key not in cfg:
                continue
            start, end, want = cfg[key]
            if len(s) < end * RATE:
                problems.append("%s: capture of %d samples ends before the %s window" % (tag, len(s), key))
                continue
            got = frequency(s, start, end)
            print("%s: %s %.2f Hz, expected %.2f Hz" % (tag, key, got, want))
            if abs(got - want) > want * 0.01:
                problems.append("%s: %s at %.2f Hz, expected %.2f Hz" % (tag, key, got, want))
        start, end, level = cfg["part"]
        peak = max(abs(x) for x in s[int(start * RATE): int(end * RATE)])
        if not level:  # louder than the tone alone by half again
            tone_start, tone_end, _ = cfg["tone"]
            level = 3 * max(abs(x) for x in s[int(tone_start * RATE): int(tone_end * RATE)]) // 2
        print("%s: PCM or speech part peak %d (at least %d)" % (tag, peak, level))
        if peak < level:
            problems.append("%s: PCM or speech part peak %d below %d" % (tag, peak, level))
        n = int(cfg["hash"] * RATE) * 2 * channels
        data = open(cap, "rb").read()[:n]
        hashes.append(hashlib.sha256(data).hexdigest())
        if p.returncode != 0 or problems:
            print("--- stdout\n" + out + "--- stderr\n" + err)
    if len(hashes) == 2:
        print("capture hashes over %.1f s: %s %s" % (cfg["hash"], hashes[0][:16], hashes[1][:16]))
        if hashes[0] != hashes[1]:
            problems.append("the two runs' captures differ")
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
