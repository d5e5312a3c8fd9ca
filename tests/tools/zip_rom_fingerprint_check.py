#!/usr/bin/env python3
"""veldrane --test-gcs on a synthetic game: one script, ROM images as loose files
and as members of a ZIP archive (standard zipfile), and the load fingerprint
computed here apart from the program (FNV-1a over the code memory in host word
order, then the mapped banks).

Usage: zip_rom_fingerprint_check.py PROGRAM WORKDIR
Exits 0 when every check holds, 1 otherwise (the failures are printed).
"""
import os
import shutil
import subprocess
import sys
import zipfile

SCRIPT = """!REM Fingerprint_Test
* a 68000 with two interleaved code ROMs, a RAM bank and a strided data file
.rompath {roms}
.zippath arc
.zip game.zip
.romsize 1
.romload EVEN.BIN ODD.BIN
.defram 0x10 64
.loaddata 0x100000 2 DATA.BIN
.patchcode 0x1000 0x4E
.game fp
.end
"""
LOADDATA_LINE = 9


def fnv1a(h, data):
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def expected(even, odd, data):
    code = bytearray(0x10000)
    for j in range(len(even)):
        # 68000 address 2j holds EVEN[j], 2j+1 ODD[j]; words are held in host
        # (little-endian) order, so the byte of address a sits at offset a ^ 1.
        code[(2 * j) ^ 1] = even[j]
        code[(2 * j + 1) ^ 1] = odd[j]
    code[0x1000 ^ 1] = 0x4E
    ram = bytearray(0x10000)
    for j, b in enumerate(data):
        ram[2 * j] = b  # RAM banks are in 68000 byte order, written as they are
    h = fnv1a(0x811C9DC5, code)  # the code memory
    h = fnv1a(h, code)  # bank 0 through its bank pointer
    h = fnv1a(h, ram)  # bank 0x10
    return "%08x" % h


def run(program, work, script):
    with open(os.path.join(work, "game.gcs"), "w") as f:
        f.write(script)
    env = dict(os.environ, VLD_HEADLESS="1")
    p = subprocess.run([program, "--test-gcs", "game.gcs"], cwd=work, env=env, capture_output=True, text=True,
                       timeout=60)
    return p.returncode, p.stdout, p.stderr


def main():
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "roms"))
    os.makedirs(os.path.join(work, "noroms"))
    os.makedirs(os.path.join(work, "arc"))
    even = bytes((i * 7 + 3) & 0xFF for i in range(0x8000))
    odd = bytes((i * 13 + (i >> 8)) & 0xFF for i in range(0x8000))
    data = bytes((255 - i) & 0xFF for i in range(0x100))
    for name, content in (("EVEN.BIN", even), ("ODD.BIN", odd), ("DATA.BIN", data)):
        with open(os.path.join(work, "roms", name), "wb") as f:
            f.write(content)
    with zipfile.ZipFile(os.path.join(work, "arc", "game.zip"), "w") as z:
        z.writestr("EVEN.BIN", even, zipfile.ZIP_DEFLATED)
        z.writestr("ODD.BIN", odd, zipfile.ZIP_STORED)
        z.writestr("sub/data.bin", data, zipfile.ZIP_DEFLATED)

    failures = []
    want = "GCS LOAD OK %s\n" % expected(even, odd, data)

    loose = run(program, work, SCRIPT.format(roms="roms"))
    if loose != (0, want, ""):
        failures.append("loose ROMs: %r, expected %r" % (loose, want))
    zipped = run(program, work, SCRIPT.format(roms="noroms"))
    if zipped != (0, want, ""):
        failures.append("zipped ROMs: %r, expected %r" % (zipped, want))

    changed = bytearray(odd)
    changed[0x1234] ^= 0x01
    with open(os.path.join(work, "roms", "ODD.BIN"), "wb") as f:
        f.write(changed)
    other = run(program, work, SCRIPT.format(roms="roms"))
    want_changed = "GCS LOAD OK %s\n" % expected(even, bytes(changed), data)
    if other != (0, want_changed, "") or want_changed == want:
        failures.append("one changed byte: %r, expected %r" % (other, want_changed))

    with zipfile.ZipFile(os.path.join(work, "arc", "game.zip"), "w") as z:
        z.writestr("EVEN.BIN", even, zipfile.ZIP_DEFLATED)
        z.writestr("ODD.BIN", odd, zipfile.ZIP_STORED)
    missing = run(program, work, SCRIPT.format(roms="noroms"))
    line = "GCS game.gcs:%d .loaddata: ROM_MISSING_OR_ZIP_INVALID\n" % LOADDATA_LINE
    if missing != (2, line, line):
        failures.append("missing ROM: %r, expected %r" % (missing, (2, line, line)))

    for f in failures:
        print("FAIL:", f)
    print("loose and zipped fingerprint:", want.strip())
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
