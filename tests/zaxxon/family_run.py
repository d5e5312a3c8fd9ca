#!/usr/bin/env python3
"""Runs veldrane headless on a synthetic Zaxxon-family or G-80 raster packet.

timed:   VLD_TEST_SECONDS=5; the exit report must show errors=0, the screen picture
         (native-test.pcx) must hold more than one colour and the captured output
         (native-test.pcm) must not be silent. The script selects sound type 3 and
         the YM2151 stream path, through which the output pulls the 8-bit families.
frames:  an event script of 600 emulated frames (VLD_UI_EVENTS, VLD_FRAME_EVENTS) with
         a capture at frame 590 and a quit at 600; the exit report must show 600
         frames and errors=0, and the state dump (ZSTATE.BIN or GSTATE.BIN) must have
         its documented size.

Usage: family_run.py MODE PROGRAM FAMILY KIND PACKET WORKDIR   (FAMILY zaxxon or g80)
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import re
import shutil
import subprocess
import sys

SCRIPT = """!REM {title}
.romsize 1
.defram 0xc4 64
.define io 0xc4
.sound 3
.ym2151
.{kind_line} {kind}
.{data_line} PACKET.BIN
.game run
.shortname run
.end
"""

FAMILIES = {
    "zaxxon": dict(kind_line="boardz", data_line="zdata", tag="ZAXXON", dump="ZSTATE.BIN",
                   dump_size=65536 * 2 + 1024 * 2 + 256 + 8 + 4 + 0x1C000),
    "g80": dict(kind_line="boardg", data_line="gdata", tag="G80", dump="GSTATE.BIN",
                dump_size=65536 * 2 + 128 + 0x1C000 + 4096),
}


def pcx_colours(path):
    """The set of pixel values of an 8-bit RLE PCX picture."""
    data = open(path, "rb").read()
    if len(data) < 128 or data[0] != 0x0A or data[3] != 8:
        return set()
    width = int.from_bytes(data[8:10], "little") - int.from_bytes(data[4:6], "little") + 1
    height = int.from_bytes(data[10:12], "little") - int.from_bytes(data[6:8], "little") + 1
    line = int.from_bytes(data[66:68], "little") * data[65]
    pixels, i = bytearray(), 128
    while len(pixels) < line * height and i < len(data):
        b = data[i]
        i += 1
        if b >= 0xC0:
            pixels += bytes([data[i]]) * (b & 0x3F)
            i += 1
        else:
            pixels.append(b)
    return set(pixels[:line * height]) if width > 0 else set()


def main():
    mode, program, family, kind, packet, work = sys.argv[1], *sys.argv[2:7]
    program, packet, work = (os.path.abspath(p) for p in (program, packet, work))
    f = FAMILIES[family]
    shutil.rmtree(work, ignore_errors=True)
    for d in ("bin", "bin/datas", "GCS", "ROMS"):
        os.makedirs(os.path.join(work, d))
    bindir = os.path.join(work, "bin")
    exe = os.path.join(bindir, os.path.basename(program))
    shutil.copy(program, exe)
    shutil.copy(packet, os.path.join(work, "ROMS", "PACKET.BIN"))
    open(os.path.join(work, "GCS", "run.gcs"), "w").write(
        SCRIPT.format(title=family + "_" + kind, kind=kind, kind_line=f["kind_line"], data_line=f["data_line"]))
    env = dict(os.environ, VLD_HEADLESS="1", VLD_SKIP_INFO="1")
    for k in ("VLD_UI_EVENTS", "VLD_TEST_SECONDS", "VLD_FRAME_EVENTS", "VLD_UI_PIDFILE"):
        env.pop(k, None)
    if mode == "timed":
        env["VLD_TEST_SECONDS"] = "5"
    else:
        open(os.path.join(work, "events.txt"), "w").write("590 C snap.pcx\n600 Q\n")
        env.update(VLD_UI_EVENTS=os.path.join(work, "events.txt"), VLD_FRAME_EVENTS="1")
    p = subprocess.run([exe, "run", "-notitle"], cwd=bindir, env=env, capture_output=True, text=True, timeout=120)
    problems = []
    if p.returncode != 0:
        problems.append("exit code %d" % p.returncode)
    report = re.search(r"^%s profile=%s frames=(\d+) .* errors=(\d+) " % (f["tag"], kind), p.stderr, re.M)
    if not report:
        problems.append("no exit report")
    elif report.group(2) != "0":
        problems.append("errors=%s" % report.group(2))
    picture = os.path.join(bindir, "native-test.pcx" if mode == "timed" else "snap.pcx")
    colours = pcx_colours(picture) if os.path.exists(picture) else set()
    if len(colours) < 2:
        problems.append("%s blank or missing" % os.path.basename(picture))
    if mode == "timed":
        pcm = os.path.join(bindir, "native-test.pcm")
        data = open(pcm, "rb").read() if os.path.exists(pcm) else b""
        loud = sum(1 for i in range(0, len(data) - 1, 2) if data[i] or data[i + 1])
        print("picture colours %d, captured bytes %d, non-zero samples %d" % (len(colours), len(data), loud))
        if loud < len(data) // 20:
            problems.append("capture silent (%d of %d samples non-zero)" % (loud, len(data) // 2))
    else:
        dump = os.path.join(bindir, f["dump"])
        size = os.path.getsize(dump) if os.path.exists(dump) else -1
        print("frames %s, %s %d bytes, picture colours %d" % (report.group(1) if report else "?", f["dump"], size,
                                                               len(colours)))
        if report and report.group(1) != "600":
            problems.append("frames=%s" % report.group(1))
        if size != f["dump_size"]:
            problems.append("%s of %d bytes, expected %d" % (f["dump"], size, f["dump_size"]))
    if problems:
        print("\n".join(problems))
        print("--- stderr\n" + p.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
