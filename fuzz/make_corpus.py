#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets in fuzz/ whose input formats are
described in their own headers: fuzz/corpus/<target>/<sha1 of the seed>. Each
corpus is small: valid files of every kind the parser meets, and the edge cases
that matter (empty, short, truncated, oversized fields). Deterministic: running it
again writes the same files. The netlist, event-script and recorded-sound targets
have generators of their own beside their parsers.

Run from anywhere: python3 fuzz/make_corpus.py
"""
import hashlib
import importlib
import io
import pathlib
import shutil
import struct
import sys
import tempfile
import wave
import zipfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent
CORPUS = ROOT / "corpus"


def test_tool(name):
    """One of the fixture generators of tests/tools, imported as a module."""
    folder = str(ROOT.parent / "tests" / "tools")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    return importlib.import_module(name)


def pattern(n, seed):
    return bytes(((i * (2 * seed + 1)) + (i >> 7) + seed) & 0xFF for i in range(n))


def write(target, seeds):
    out = CORPUS / target
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    for s in seeds:
        data = s.encode("latin-1") if isinstance(s, str) else bytes(s)
        (out / hashlib.sha1(data).hexdigest()).write_bytes(data)
    return len(seeds)


# ---- game scripts -------------------------------------------------------------

COMMON = "".join(".defram 0x%02X 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4))
ROAD = "".join(".defram 0x%02X 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7))

SCRIPTS = {
    "s16": "!REM S16\n.romsize 4\n.romload EVEN.BIN ODD.BIN\n" + COMMON +
           ".scrsize 4\n.scrload P0.BIN P1.BIN P2.BIN\n.objsize 32\n.objload O0.BIN O1.BIN\n"
           ".z80load Z0.BIN\n.z80patch 0x10 0x99\n.speech uPD7759 8k S0.BIN\n.board5358\n"
           ".define io 0xC4\n.define iopl1 0x1003\n.mouse 0xFF0010 0xFF0011 0xFF0012 0 128 255 0 128 255 1\n"
           ".dipswitch 0x0C 2 lives 1 2 3 4 5 6 7 8\n.shortname s16\n.game s16\n.end\n",
    "s24": "!REM S24\n.romsize 4\n.romload EVEN.BIN ODD.BIN\n" + COMMON +
           ".board24 4\n.s24data disk DISK.BIN\n.game s24\n.end\n",
    "s18": "!REM S18\n.romsize 4\n.romload EVEN.BIN ODD.BIN\n" + COMMON +
           ".s18sound S18.BIN\n.board18 1\n.s18controls 1\n.game s18\n.end\n",
    "xboard": "!REM X\n.romsize 4\n.romload EVEN.BIN ODD.BIN\n" + ROAD +
              ".romsize 2\n.romload EVEN.BIN ODD.BIN\n.z80load Z0.BIN\n.xboard 12 KEY.BIN\n.xroad ROAD.BIN\n"
              ".game xb\n.end\n",
    "hangon": "!REM Hang\n.romsize 4\n.romload EVEN.BIN ODD.BIN\n" + ROAD +
              ".romsize 4\n.romload EVEN.BIN ODD.BIN\n.z80load Z0.BIN\n.hangboard 3 KEY.BIN\n"
              ".hangdata ZOOM.BIN ROAD.BIN\n.game ho\n.end\n",
    "pre16": "!REM Pre16\n.romsize 4\n.romload EVEN.BIN ODD.BIN\n" +
             "".join(".defram 0x%02X 64\n" % b for b in (0xC7, 0x40, 0x41, 0x44, 0x84, 0xC4)) +
             ".z80load Z0.BIN\n.board16a 0\n.preboard 1 MCU.BIN\n.game pre\n.end\n",
    "c2": "!REM C2\n.romsize 2\n.romload EVEN.BIN ODD.BIN\n" + COMMON +
          ".boardc2 3\n.c2samples C2.BIN\n.game c2\n.end\n",
    "memory": "!REM Mem\n.romsize 1\n.defram 0x10 128\n.defmappedram 0x20 64 0x108000\n.defram 0x30 64\n"
              ".mapram 0x31 0x30\n.defram 0x30 64 0\n.commonarea 0x300000 16\n.patchcode 0x1000 0x4E\n"
              ".loaddata 0x100000 2 DATA.BIN\n.dup 0x100000 0x100002 -1\n.saveextra 0x100000 16\n"
              ".saverom 0x10 1 OUT.BIN\n.game mem\n.end\n",
    "zip": "!REM Zip\n.zip GAME.ZIP\n.romsize 1\n.romload EVEN.BIN ODD.BIN\n.defram 0xFF 64\n.game z\n.end\n",
}


def zip_archive(members, method=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", method) as z:
        for name, data in members.items():
            # A fixed date: the archive (and its seed's name) is the same on every run.
            z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data, compress_type=method)
    return b.getvalue()


def with_files(script, files):
    out = script
    for name, content in files.items():
        if isinstance(content, tuple):  # (head, size): zeros up to size
            head, size = content
            out += "\n----FILE %s %d\n" % (name, size) + head.decode("latin-1")
        else:
            out += "\n----FILE %s\n" % name + content.decode("latin-1")
    return out


def gcs_load_seeds():
    lanes = {"EVEN.BIN": pattern(0x100, 1), "ODD.BIN": pattern(0x100, 2)}
    g80 = bytearray(16)
    g80[0:4], g80[4], g80[5], g80[8], g80[9] = b"G833", 3, 3, 63, 1
    g80[12:16] = struct.pack("<I", 0x4000)
    seeds = [
        with_files(SCRIPTS["s16"], dict(lanes, **{"P0.BIN": pattern(64, 3), "P1.BIN": pattern(64, 4),
                                                  "P2.BIN": pattern(64, 5), "O0.BIN": pattern(32, 6),
                                                  "O1.BIN": pattern(32, 7), "Z0.BIN": b"\x18\xfe",
                                                  "S0.BIN": pattern(0x100, 8)})),
        with_files(SCRIPTS["s24"], dict(lanes, **{"DISK.BIN": (b"", 1843200)})),
        with_files(SCRIPTS["s18"], dict(lanes, **{"S18.BIN": (b"\x18\xfe", 0x200000)})),
        with_files(SCRIPTS["xboard"], dict(lanes, **{"Z0.BIN": b"\x00", "KEY.BIN": (b"\x01", 8192),
                                                     "ROAD.BIN": (b"", 0x8000)})),
        with_files(SCRIPTS["hangon"], dict(lanes, **{"Z0.BIN": b"\x00", "KEY.BIN": (b"", 8192),
                                                     "ZOOM.BIN": (b"", 8192), "ROAD.BIN": (b"", 0x8000)})),
        with_files(SCRIPTS["pre16"], dict(lanes, **{"Z0.BIN": b"\x00", "MCU.BIN": (b"\x02", 4096)})),
        with_files(SCRIPTS["c2"], dict(lanes, **{"C2.BIN": (b"", 0x20000)})),
        with_files(SCRIPTS["memory"], {"DATA.BIN": pattern(0x40, 9)}),
        with_files(SCRIPTS["zip"], {"GAME.ZIP": zip_archive(lanes)}),
        with_files(SCRIPTS["zip"], {"GAME.ZIP": zip_archive(lanes, zipfile.ZIP_STORED)[:-10]}),
        with_files("!REM G80\n.romsize 1\n.defram 0xC4 64\n.boardg 3\n.gdata PACKET.BIN\n.game g\n.end\n",
                   {"PACKET.BIN": (bytes(g80), 460160)}),
        with_files("!REM Ded\n.romsize 1\n.defram 0xC4 64\n.boardd 1\n.ddata PACKET.BIN\n.game d\n.end\n",
                   {"PACKET.BIN": (b"Z834\x01\x00\x01", 256)}),
        with_files("!REM Speech\n.romsize 1\n.speech uPD7751 8k S0.BIN\n.mcu7751 FW.BIN\n.game s\n.end\n",
                   {"S0.BIN": (b"", 0x8000), "FW.BIN": (b"", 1024)}),
        "!REM Empty\n.end\n",
        ".romsize 1\n" * 3 + ".defram 0x10 64\n" * 40 + ".game many\n.end\n",
    ]
    return seeds


def gcs_seeds():
    return list(SCRIPTS.values()) + [
        "", "\n", "* only a comment", ".end", "!REM\n.romsize 0\n.end\n",
        ".romsize 99999999999999999999\n", ".defram 0x10 64 0 extra args here\n",
        ".game " + "a" * 70 + "\n", "x" * 1100 + "\n", ".ROMSIZE 1 (annotation) * c\n.end\n",
        ".define io 0x10000\n", ".mouse 0 0 0 5 4 3 0 0 0 1\n", "\r\n.romsize\t1\r\n.end\r\n",
    ]


# ---- settings file --------------------------------------------------------------

def ini_seeds():
    return [
        "[general]\ndefaultgcs=select\nrdtsc=0\n[paths]\nroms=..\\ROMS\\\ngcs=..\\GCS\\\n"
        "[screen]\nxres=320\ngamma=1\n[keys]\nkey0=59\n",
        "; settings\n[General]\n  Speed = 12abc  \nname=\"quoted value\"\nsingle='x'\nhalf=\"open\nempty=\n"
        "[general]\ndup=2\n[ Other ]\nkey = value ; not a comment\n",
        "[a]\r\nx=1\r\n[b]\r\ny=2\r\n",
        "[mac]\rspeed=3\r[paths]\rroms=R\\\r",
        "[a]\r\nx=1\ry=2\nz=3",
        "\xef\xbb\xbf[general]\nuses=1\n",
        "y=3" + "\t" * 199 + "x\n",  # a written value cut at 200 characters ends in blanks
        "key=before any section\n[s]\n=novalue\n[]\n[unclosed\nk=v\n",
        "[pdrift_config]\ndipswitch1=234\nplayer1_0=57\n[pdrift_controls]\nmouse_gain=1000\n",
        "",
    ]


# ---- machine files (edits of valid files, see fuzz_machine.h) ---------------------

def edits(*triples):
    out = b""
    for at, value in triples:
        out += struct.pack(">I", at)[1:] + bytes([value])
    return out


# Where the board parts of fuzz_state's single-CPU states start: after the banks, the
# format word, the music byte and the inactive stack pointer (no extra ranges).
STATE_PARTS = 139404 + 65536 + 9
M51S_8751 = STATE_PARTS + 128       # the 8751 board: B16S, then M51S, then the board block
PRE16 = STATE_PARTS                 # the pre-System 16 block
M51S_PRE16 = PRE16 + 16             # the M51S part inside it
RESEAL = 0x80                       # first-byte bit: the edited parts get their hashes back


def state_seeds():
    return [
        b"\x00", b"\x01", b"\x02", b"\x03", b"\x04", b"\x05", b"\x06",
        b"\x00" + edits((0, 0x41), (124, 0x12)),
        b"\x00" + edits((139404 + 65536 + 32, 0)),       # the format word
        b"\x01" + edits((0x7FFFFF, 0xFF)),                # a board-part byte near the end
        b"\x02" + edits((300, 7)),
        b"\x00\x00",                                      # one byte shorter
        b"\x01\x00\x00",                                  # one byte longer
        b"\x02\x00\x00\x40",                              # 64 bytes longer
        # The 8751's context: SP at the top of its direct space and PC at the end of the
        # program (applied, then run); a step countdown out of bounds (refused).
        bytes([3 | RESEAL]) + edits((M51S_8751 + 283, 0xFF), (M51S_8751 + 272, 0xFF), (M51S_8751 + 273, 0xFF)),
        bytes([3 | RESEAL]) + edits((M51S_8751 + 311, 13)),
        b"\x03" + edits((M51S_8751 + 16, 0x55)),           # edited without its hash: refused
        # The pre-System 16 microcontroller's lines: a reset request and an interrupt
        # level; the hold flag; another 8751 program's hash (refused).
        bytes([4 | RESEAL]) + edits((PRE16 + 354, 1), (PRE16 + 355, 4), (M51S_PRE16 + 283, 0x80)),
        bytes([4 | RESEAL]) + edits((PRE16 + 353, 1), (PRE16 + 356, 0x7F)),
        bytes([4 | RESEAL]) + edits((M51S_PRE16 + 8, 0)),
        # Kind 10: the FD1094 state restored; a dial byte out of bounds (refused).
        bytes([5 | RESEAL]) + edits((PRE16 + 500, 0x77), (PRE16 + 501, 1)),
        bytes([5 | RESEAL]) + edits((PRE16 + 415, 10)),
        # Kind 11: the dial bytes checked only when byte 410 is 6 or more.
        bytes([6 | RESEAL]) + edits((PRE16 + 410, 5), (PRE16 + 416, 10)),
        bytes([6 | RESEAL]) + edits((PRE16 + 416, 10)),
    ]


def movie_seeds():
    frame = bytes([0x21, 0xFE, 0x23, 0xFE, 0x1F])
    return [
        b"\x00\x00" + frame + bytes([0x20, 10]) + frame,
        b"\x01\x00" + bytes([0x20, 0xFF, 0x20, 0xFF, 0x1F]),
        b"\x00\x01" + edits((60, 0x99)) + frame,
        b"\x00\x00" + bytes([0x05, 0x1F]),              # a token of size 0
        b"\x01\x00" + bytes([0x30, 1, 2, 3, 0x1F]) * 4,  # tokens the reader skips
        b"\x00\x00",                                     # an empty stream
        b"\x00\x02" + edits((0, 0), (1, 0)) + b"\x1f",
    ]


def nvram_seeds():
    return [
        b"\x00" + pattern(0x10000, 1), b"\x00" + pattern(100, 2), b"\x01" + pattern(0x1000, 3),
        b"\x02" + pattern(0x8000, 4), b"\x03" + pattern(0x3000, 5), b"\x04" + pattern(0x100, 6),
        b"\x05" + pattern(0x4000, 7), b"\x02", b"\x00" + pattern(0x10001, 8),
    ]


# ---- packets, firmware ----------------------------------------------------------

def packets8_seeds():
    seeds = []
    for family in range(4):
        for kind in (0, 2, 5, 25):
            seeds.append(bytes([family, kind]))
    seeds += [b"\x00\x02" + bytes([0, 0, 4, 0x47]), b"\x01\x00" + bytes([0x02, 0x80, 0x40, 9]),
              b"\x02\x03\x00", b"\x03\x1a" + bytes([0, 0, 17, 0]), b"\x03\x05\x00\x00"]
    return seeds


# Variants each dedicated board type accepts (dpk::variant_count in tests/tools/dpacket_kit.h).
DPACKET_VARIANTS = {10: 2, 14: 24, 19: 4, 21: 2, 23: 3, 24: 2, 27: 2, 28: 5, 29: 5, 32: 2}


def dpacket_types():
    """(type byte, variant) of every board type and variant: byte 0 of the inputs is type - 1."""
    return [(t - 1, v) for t in range(1, 33) for v in range(DPACKET_VARIANTS.get(t, 1))]


def dpacket_seeds():
    seeds = [bytes([t, v]) for t, v in dpacket_types()]
    # Header edits (kind < 0xC0: header byte), region edits, a byte dropped, one added.
    seeds += [b"\x0c\x00" + bytes([0, 4, 2, 0x10]), b"\x00\x00" + bytes([0, 5, 9]),
              b"\x0d\x03" + bytes([0xC0, 0x10, 0xFF, 0xC8, 0x80, 0x7E]), b"\x19\x01\x00",
              b"\x1b\x02" + bytes([0, 0x40, 3]) + b"\x41\x42"]
    return seeds


# A program every board's main CPU can run (8080 opcodes, the same on a Z80): interrupts
# on, writes and reads of the first ports and of RAM, forever.
BOARD_LOOP = bytes([0xFB, 0x3E, 0x55, 0xD3, 0x00, 0xD3, 0x01, 0x32, 0x00, 0xC0, 0xDB, 0x00, 0xDB, 0x01,
                    0x3C, 0x77, 0x23, 0xC3, 0x01, 0x00])


def dpacket_run_seeds():
    # One frame with both CPUs running the loop (byte 2 bit 2), every type and variant;
    # then zero programs for one frame, and two frames of the loop on the main CPU alone.
    seeds = [bytes([t, v, 4]) + BOARD_LOOP for t, v in dpacket_types()]
    seeds += [bytes([t, 0, 0]) for t in range(32)]
    seeds += [bytes([t, 0, 1]) + BOARD_LOOP for t in (0, 13, 27, 30)]
    return seeds


def firmware_seeds():
    loop = bytes([0x04, 0x00])  # JMP 0
    dac = bytes([0x23, 0x55, 0x39, 0x04, 0x00])  # MOV A,#0x55; OUTL P1,A; JMP 0
    busy = bytes([0x08, 0x39, 0x04, 0x00])  # INS A,BUS; OUTL P1,A; JMP 0
    seeds = []
    for prog, rom in ((loop, 0), (dac, 1), (busy, 2), (pattern(1024, 11), 1), (bytes(1024), 0)):
        fw = prog.ljust(1024, b"\x00")
        seeds.append(fw + bytes([rom]) + bytes([0x20, 0xC0, 40, 0xE1, 0x80, 255, 0x00, 0x40, 10]))
    return seeds


# ---- archives and pictures --------------------------------------------------------

def zip_seeds():
    # fuzz_zip reads the member PR1.BIN: the seeds hold it (stored, deflated, at the
    # strided load's capacity and past it) beside other members.
    members = {"A.BIN": pattern(300, 1), "PR1.BIN": pattern(3000, 5), "LONG.BIN": pattern(70000, 2)}
    deflated = zip_archive(members)
    stored = zip_archive(members, zipfile.ZIP_STORED)
    seeds = [deflated, stored[:200000], deflated[:-22], deflated[:40], b"PK\x05\x06" + bytes(18), b"",
             zip_archive({"PR1.BIN": pattern(4096, 6)}, zipfile.ZIP_STORED), zip_archive({"PR1.BIN": pattern(4097, 7)}),
             zip_archive({"pr1.bin": b"\x01"}), zip_archive({"PR1.BIN": bytes(20000)}, zipfile.ZIP_DEFLATED)]
    # The reader tests' hand-made archives (tests/tools/make_zip_fixtures.py): data
    # descriptors, encryption, other methods and versions, comments, bad CRCs and sizes,
    # offsets outside the archive, truncated streams. Its plain archives are written
    # here with a fixed date (the same seed on every run); the 16 MB ones are left out.
    fixtures = test_tool("make_zip_fixtures")
    fixtures.std_zip = lambda path, members, compression=zipfile.ZIP_DEFLATED: pathlib.Path(path).write_bytes(
        zip_archive(dict(members), compression))
    with tempfile.TemporaryDirectory() as folder:
        argv, sys.argv = sys.argv, [sys.argv[0], folder]
        try:
            fixtures.main()
        finally:
            sys.argv = argv
        for archive in sorted(pathlib.Path(folder).glob("*.zip")):
            if archive.stat().st_size <= 200000:
                seeds.append(archive.read_bytes())
    return seeds


def pcm_seeds():
    # The recorded-sound containers of tests/tools/make_pcm_seeds.py, and a GPCM with
    # every one of its 16 sounds present.
    pcm = test_tool("make_pcm_seeds")
    return list(pcm.seeds().values()) + [pcm.container(b"GPCM", 16, [1 + k for k in range(16)], rate=11025)]


def inflate_seeds():
    def raw(data, level=9):
        c = zlib.compressobj(level, zlib.DEFLATED, -15)
        return c.compress(data) + c.flush()
    text = b"the quick brown fox jumps over the lazy dog " * 40
    return [struct.pack("<I", len(text)) + raw(text), struct.pack("<I", 100) + raw(text),
            struct.pack("<I", 4096) + raw(pattern(4096, 3), 0), struct.pack("<I", 10) + b"\x03\x00",
            struct.pack("<I", 258) + raw(bytes(258)), struct.pack("<I", 0)]


def pcx_image(width, height, planes=1, palette=True, rle=True):
    header = bytearray(128)
    header[0], header[1], header[2], header[3] = 10, 5, 1 if rle else 0, 8
    struct.pack_into("<HHHH", header, 4, 0, 0, width - 1, height - 1)
    header[65] = planes
    struct.pack_into("<H", header, 66, width + (width & 1))
    body = bytearray()
    for y in range(height):
        for p in range(planes):
            for x in range(width + (width & 1)):
                v = (x + y * 3 + p) & 0xFF
                if rle and v >= 0xC0:
                    body += bytes([0xC1, v])
                else:
                    body.append(v)
    out = bytes(header) + bytes(body)
    if palette:
        out += b"\x0c" + pattern(768, 4)
    return out


def pcx_seeds():
    return [pcx_image(8, 4), pcx_image(3, 3, palette=False), pcx_image(16, 2, planes=3),
            pcx_image(8, 4)[:140], pcx_image(1, 1, rle=False), b"\x0a\x05\x01\x08" + bytes(124)]


def wav_file(rate, channels, width, frames):
    b = io.BytesIO()
    with wave.open(b, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(pattern(frames * channels * width, rate & 0xFF))
    return b.getvalue()


def wav_seeds():
    return [wav_file(22050, 1, 1, 100), wav_file(44100, 2, 2, 64), wav_file(11025, 1, 2, 1),
            wav_file(8000, 2, 1, 0), wav_file(22050, 1, 1, 100)[:50], b"RIFF\x04\x00\x00\x00WAVE"]


TARGETS = {
    "gcs": gcs_seeds,
    "gcs_load": gcs_load_seeds,
    "settings_ini": ini_seeds,
    "state": state_seeds,
    "movie": movie_seeds,
    "nvram": nvram_seeds,
    "packets8": packets8_seeds,
    "dpacket": dpacket_seeds,
    "dpacket_run": dpacket_run_seeds,
    "firmware": firmware_seeds,
    "zip": zip_seeds,
    "pcm": pcm_seeds,
    "inflate": inflate_seeds,
    "pcx": pcx_seeds,
    "wav": wav_seeds,
}


def main():
    for name, make in TARGETS.items():
        print("%-13s %d seeds" % (name, write(name, make())))


if __name__ == "__main__":
    main()
