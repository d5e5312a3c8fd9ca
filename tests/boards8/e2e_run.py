#!/usr/bin/env python3
"""System 1/2 and System E through the real program, headless, on the synthetic packets
of tests/tools/make_s1e_packets.py. Two runs per family, side by side:

timed:    VLD_TEST_SECONDS=5: the program must end normally, open the audio output
          through the 8-bit families' stream (the script's "ym2151" and "sound 3"
          lines), and leave a "native-test.pcx" of the family's picture size that is
          not blank and a "native-test.pcm" capture that is not silent.
scripted: VLD_UI_EVENTS quits after frame 600 (frame-clocked events; "-int 500" only
          shortens the wall time): the exit report must say frames=600 and no invalid
          opcode, and the state dump must have its documented size and hold the
          interrupt counts the synthetic programs keep.

Usage: e2e_run.py FAMILY PROGRAM PACKET_DIR WORKDIR   (FAMILY: s1 or se)
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import shutil
import struct
import subprocess
import sys

FAMILIES = {
    "s1": {
        "board": ".board1 5\n.s1data S1TEST.BIN\n",
        "packet": "S1TEST.BIN",
        "size": (256, 224),
        "report": ["SYSTEM1 profile=5 frames=600 ", " errors=0,0 "],
        "dump": ("S1STATE.BIN", 131072 + 2 * 224 * 256),
        # (offset, bytes, expected): main interrupts at C000h, sound interrupts at 8000h
        "words": [(0xC000, 2, 600), (0x10000 + 0x8000, 2, 2400)],
    },
    "se": {
        "board": ".boarde 2\n.edata SETEST.BIN\n",
        "packet": "SETEST.BIN",
        "size": (256, 192),
        "report": ["SYSTEME profile=2 frames=600 ", " errors=0 "],
        "dump": ("ESTATE.BIN", 65536 + 2 * 32852 + 49152),
        # processor B's register 1 (display on, frame interrupt on)
        "words": [(65536 + 32852 + 32800 + 1, 1, 0x60)],
        # frame interrupts at C000h: one a frame once the set-up's block copy is over
        "at_least": [(0xC000, 2, 590)],
    },
}

SCRIPT = """!REM Synthetic_{family}
.romsize 1
.romload PE.BIN PO.BIN
.defram 0xc4 64
.define io 0xc4
{board}.ym2151
.sound 3
.game {family}test
.end
"""


def prepare(family, cfg, program, packet_dir, work):
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    exe = os.path.join(work, "bin", os.path.basename(program))
    shutil.copy(program, exe)
    shutil.copy(os.path.join(packet_dir, cfg["packet"]), os.path.join(work, "ROMS", cfg["packet"]))
    # The script's one 68000 code image (the 8-bit families need one; it never runs).
    for lane in ("PE.BIN", "PO.BIN"):
        open(os.path.join(work, "ROMS", lane), "wb").write(b"\xff" * 0x8000)
    open(os.path.join(work, "GCS", family + "test.gcs"), "w").write(SCRIPT.format(family=family, board=cfg["board"]))
    env = dict(os.environ, VLD_HEADLESS="1", VLD_INPUT_EXTERNAL="1", VLD_SKIP_INFO="1")
    for k in ("VLD_UI_EVENTS", "VLD_TEST_SECONDS", "VLD_FRAME_EVENTS", "VLD_S1_SCALAR", "VLD_GFX_SCALAR",
              "VLD_VDP_REFERENCE44"):
        env.pop(k, None)
    return exe, os.path.join(work, "bin"), env


def pcx_pixels(path):
    """Width, height, pixel bytes and the 256 palette entries of an 8-bit RLE PCX."""
    data = open(path, "rb").read()
    if len(data) < 128 + 769 or data[0] != 0x0A or data[2] != 1 or data[3] != 8:
        return None
    x0, y0, x1, y1 = struct.unpack("<4H", data[4:12])
    w, h, line = x1 - x0 + 1, y1 - y0 + 1, struct.unpack("<H", data[66:68])[0]
    out, i = bytearray(), 128
    while len(out) < line * h and i < len(data) - 769:
        c = data[i]
        i += 1
        if c & 0xC0 == 0xC0:
            out += bytes([data[i]]) * (c & 0x3F)
            i += 1
        else:
            out.append(c)
    rows = [out[r * line: r * line + w] for r in range(h)]
    pal = data[-768:]
    return w, h, b"".join(rows), [tuple(pal[3 * k: 3 * k + 3]) for k in range(256)]


def pcm_summary(path):
    """Sample count of a 16-bit capture, and its second half's peak and sign changes
    (printed too)."""
    data = open(path, "rb").read()
    s = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
    tail = s[len(s) // 2:]
    peak = max((abs(x) for x in tail), default=0)
    crossings = sum(1 for a, b in zip(tail, tail[1:]) if (a < 0) != (b < 0))
    print("%s: %d samples, peak %d, %d sign changes in the second half" % (os.path.basename(path), len(s), peak, crossings))
    return len(s), peak, crossings


def check_timed(cfg, out, err, bindir):
    problems = []
    if "audio opened: 22050 Hz" not in out:
        problems.append("no audio open line")
    pcx = os.path.join(bindir, "native-test.pcx")
    pic = pcx_pixels(pcx) if os.path.exists(pcx) else None
    if pic is None:
        problems.append("native-test.pcx missing or not an 8-bit PCX")
    else:
        w, h, pixels, pal = pic
        colours = {pal[p] for p in set(pixels)}
        print("native-test.pcx: %dx%d, %d colours" % (w, h, len(colours)))
        if (w, h) != cfg["size"]:
            problems.append("picture %dx%d, expected %dx%d" % ((w, h) + cfg["size"]))
        if len(colours) < 8:
            problems.append("picture nearly blank: %d colours" % len(colours))
    pcm = os.path.join(bindir, "native-test.pcm")
    if not os.path.exists(pcm):
        problems.append("native-test.pcm missing")
    else:
        count, peak, crossings = pcm_summary(pcm)
        if count < 22050 * 4:
            problems.append("capture of %d samples, under 4 seconds" % count)
        if peak < 500 or crossings < 1000:
            problems.append("capture silent or flat: peak %d, %d sign changes" % (peak, crossings))
    return problems


def check_scripted(cfg, out, err, bindir):
    problems = [("no %r in the exit report" % want) for want in cfg["report"] if want not in err]
    name, size = cfg["dump"]
    path = os.path.join(bindir, name)
    if not os.path.exists(path):
        return problems + ["no " + name]
    dump = open(path, "rb").read()
    print("%s: %d bytes" % (name, len(dump)))
    if len(dump) != size:
        return problems + ["%s of %d bytes, expected %d" % (name, len(dump), size)]
    for at, n, want in cfg["words"]:
        got = int.from_bytes(dump[at: at + n], "little")
        if got != want:
            problems.append("%s at %#x holds %d, expected %d" % (name, at, got, want))
    for at, n, least in cfg.get("at_least", []):
        got = int.from_bytes(dump[at: at + n], "little")
        if got < least:
            problems.append("%s at %#x holds %d, expected at least %d" % (name, at, got, least))
    return problems


def main():
    family, program, packet_dir, work = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
    cfg = FAMILIES[family]
    runs = []
    for kind in ("timed", "scripted"):
        d = os.path.join(work, kind)
        exe, bindir, env = prepare(family, cfg, program, packet_dir, d)
        args = [exe, family + "test", "-notitle"]
        if kind == "timed":
            env["VLD_TEST_SECONDS"] = "5"
        else:
            open(os.path.join(bindir, "events.txt"), "w").write("600 Q\n")
            env.update(VLD_UI_EVENTS="events.txt", VLD_FRAME_EVENTS="1")
            args += ["-int", "500"]
        p = subprocess.Popen(args, cwd=bindir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        runs.append((kind, bindir, p))
    problems = []
    for kind, bindir, p in runs:
        out, err = p.communicate(timeout=100)
        found = [] if p.returncode == 0 else ["exit code %d" % p.returncode]
        found += (check_timed if kind == "timed" else check_scripted)(cfg, out, err, bindir)
        if found:
            problems += ["%s: %s" % (kind, f) for f in found]
            print("--- %s stdout\n%s--- %s stderr\n%s" % (kind, out, kind, err))
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
