#!/usr/bin/env python3
"""veldrane --test-gcs on one synthetic script per board family, each checked
against the load fingerprint computed here apart from the program: FNV-1a over
the regions the directives fill, in the test mode's order (System 24 images,
the Y-board's CPU code and road data, the code memory, the tile block, the
sprite ROM, the sound Z80 memory, the Z80 data, the speech data, the keys and
programs, then every mapped bank).

Usage: directive_fingerprint_check.py PROGRAM WORKDIR
Exits 0 when every family matches, 1 otherwise (the differences are printed).
"""
import os
import shutil
import subprocess
import sys

BASIS = 0x811C9DC5
COMMON = "".join(".defram 0x%02X 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4))


def fnv1a(h, data):
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def empty_ram_banks(h):
    """The six 64 KB RAM banks of COMMON, still zero, in the order the fingerprint takes them."""
    for _ in range(6):
        h = fnv1a(h, bytes(0x10000))
    return h


def pattern(n, seed):
    return bytes(((i * (2 * seed + 1)) + (i >> 7) + seed) & 0xFF for i in range(n))


def code_image(even, odd, banks=1):
    """Interleaved code ROMs as held in memory: 16-bit words in host order."""
    code = bytearray(0x10000 * banks)
    for j in range(len(even)):
        code[(2 * j) ^ 1] = even[j]
        code[(2 * j + 1) ^ 1] = odd[j]
    return bytes(code)


def decode_tiles(planes, inverted=False):
    length = len(planes[0])
    out = bytearray(4 * length)
    for k, plane in enumerate(planes):
        for j, b in enumerate(plane):
            if inverted:
                b ^= 0xFF
            for q in range(4):
                left = (b >> (7 - 2 * q)) & 1
                right = (b >> (6 - 2 * q)) & 1
                out[4 * j + q] |= (left << k) | (right << (k + 4))
    return bytes(out)


def tile_block(n_units, planes):
    s = n_units * 16384
    block = bytearray(s // 32 + s)
    decoded = decode_tiles(planes)
    block[0:len(decoded)] = decoded
    flags = s // 2
    for t in range(len(decoded) // 32):
        block[flags + t] = 1 if any(decoded[32 * t:32 * t + 32]) else 0
    copy = s // 2 + s // 32
    block[copy:copy + len(decoded)] = decoded
    return bytes(block)


def lanes(files, size):
    """Two- and four-lane loads: the first file at the highest byte of each group."""
    n = len(files)
    out = bytearray(size)
    for i, f in enumerate(files):
        for j, b in enumerate(f):
            out[n * j + (n - 1 - i)] = b
    return bytes(out)


def s16_family(roms):
    even, odd = pattern(0x4000, 1), pattern(0x4000, 2)
    planes = [pattern(0x2000, 3 + k) for k in range(3)]
    obj = [pattern(0x2000, 7), pattern(0x2000, 8)]
    z80 = [pattern(0x3000, 9), pattern(0x1000, 10)]
    speech = [pattern(0x8000, 11 + k) for k in range(3)]
    files = {"EVEN.BIN": even, "ODD.BIN": odd, "P0.BIN": planes[0], "P1.BIN": planes[1], "P2.BIN": planes[2],
             "O0.BIN": obj[0], "O1.BIN": obj[1], "Z0.BIN": z80[0], "Z1.BIN": z80[1],
             "S0.BIN": speech[0], "S1.BIN": speech[1], "S2.BIN": speech[2]}
    script = """!REM S16_Family
.rompath {roms}
.romsize 4
.romload EVEN.BIN ODD.BIN
%s.scrsize 4
.scrload P0.BIN P1.BIN P2.BIN
.objsize 32
.objload O0.BIN O1.BIN
.z80load Z0.BIN Z1.BIN
.z80patch 0x10 0x99
.speech uPD7759 8k S0.BIN S1.BIN S2.BIN
.board5358
.game s16
.end
""" % COMMON
    code = code_image(even, odd, 4)
    z80_ram = bytearray(0x10000)
    z80_ram[0:0x3000] = z80[0]
    z80_ram[0x3000:0x4000] = z80[1]
    z80_ram[0x10] = 0x99
    speech_data = bytearray(b"\xFF" * 0x40000)
    for k in range(3):
        speech_data[k * 0x10000:k * 0x10000 + 0x8000] = speech[k]
    h = fnv1a(BASIS, code)
    h = fnv1a(h, tile_block(4, planes))
    h = fnv1a(h, lanes(obj, 32 * 1024))
    h = fnv1a(h, z80_ram)
    h = fnv1a(h, speech_data)
    h = fnv1a(h, code)  # banks 0 to 3
    h = empty_ram_banks(h)
    return script, files, h


def s24_family(roms):
    even, odd = pattern(0x2000, 21), pattern(0x2000, 22)
    rom = pattern(0x400000, 23)
    files = {"EVEN.BIN": even, "ODD.BIN": odd, "S24.BIN": rom}
    script = """!REM S24_Family
.rompath {roms}
.romsize 4
.romload EVEN.BIN ODD.BIN
%s.board24 7
.s24data rom S24.BIN
.game s24
.end
""" % COMMON
    swapped = bytearray(rom)
    swapped[0::2], swapped[1::2] = rom[1::2], rom[0::2]
    code = code_image(even, odd, 4)
    h = fnv1a(BASIS, swapped)
    h = fnv1a(h, code)
    h = fnv1a(h, code)
    h = empty_ram_banks(h)
    return script, files, h


def s18_family(roms):
    even, odd = pattern(0x4000, 41), pattern(0x4000, 42)
    sound = pattern(0x200000, 43)
    files = {"EVEN.BIN": even, "ODD.BIN": odd, "S18.BIN": sound}
    script = """!REM S18_Family
.rompath {roms}
.romsize 4
.romload EVEN.BIN ODD.BIN
%s.s18sound S18.BIN
.board18 1
.game s18
.end
""" % COMMON
    code = code_image(even, odd, 4)
    z80_ram = bytearray(0x10000)
    z80_ram[0:0xA000] = sound[0:0xA000]
    h = fnv1a(BASIS, code)
    h = fnv1a(h, z80_ram)
    h = fnv1a(h, sound)
    h = fnv1a(h, code)
    h = empty_ram_banks(h)
    return script, files, h


def c2_family(roms):
    """System C2: the sample ROM is the sound chip's, not a fingerprinted region."""
    even, odd = pattern(0x4000, 51), pattern(0x4000, 52)
    files = {"EVEN.BIN": even, "ODD.BIN": odd, "C2.BIN": pattern(0x40000, 53)}
    script = """!REM C2_Family
.rompath {roms}
.romsize 2
.romload EVEN.BIN ODD.BIN
%s.boardc2 3
.c2samples C2.BIN
.game c2
.end
""" % COMMON
    code = code_image(even, odd, 2)
    h = fnv1a(BASIS, code)
    h = fnv1a(h, code)
    h = empty_ram_banks(h)
    return script, files, h


def yboard_family(roms):
    """Three CPUs (512, 256 and 256 KB of code), the sprite ROM, the eight-lane
    Y-board ROM, a sound Z80. The road hash covers the three code images; the
    code region is the last CPU's; banks 0-3 show the last CPU's code and banks 4-7
    the first CPU's upper banks."""
    cpus = [(pattern(0x1000, 61 + 2 * c), pattern(0x1000, 62 + 2 * c)) for c in range(3)]
    obj = [pattern(0x40000, 67), pattern(0x40000, 68)]
    files = {"Z.BIN": pattern(0x1000, 69), "OB0.BIN": obj[0], "OB1.BIN": obj[1]}
    for c, (even, odd) in enumerate(cpus):
        files["E%d.BIN" % c], files["O%d.BIN" % c] = even, odd
    for b in range(8):
        files["Y%d.BIN" % b] = pattern(0x80000, 70 + b)
    road = "".join(".defram 0x%02X 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7))
    script = """!REM Y_Family
.rompath {roms}
.romsize 8
.romload E0.BIN O0.BIN
%s.romsize 4
.romload E1.BIN O1.BIN
.romsize 4
.romload E2.BIN O2.BIN
.objsize 512
.objload OB0.BIN OB1.BIN
.ysize 4096
.yload Y0.BIN Y1.BIN Y2.BIN Y3.BIN Y4.BIN Y5.BIN Y6.BIN Y7.BIN
.z80load Z.BIN
.yboard 0
.game yb
.end
""" % road
    codes = [code_image(even, odd, banks) for (even, odd), banks in zip(cpus, (8, 4, 4))]
    z80_ram = bytearray(0x10000)
    z80_ram[0:0x1000] = files["Z.BIN"]
    h = BASIS
    for code in codes:  # road_hash_rom_data: the three code images (no road data)
        h = fnv1a(h, code)
    h = fnv1a(h, codes[2])  # the code region
    h = fnv1a(h, lanes(obj, 512 * 1024))
    h = fnv1a(h, z80_ram)
    h = fnv1a(h, codes[2])  # banks 0-3
    h = fnv1a(h, codes[0][0x40000:])  # banks 4-7
    for bank in (0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7, 0xFF):
        h = fnv1a(h, bytes(0x10000))
    return script, files, h


def xboard_family(roms):
    """Two CPUs, an FD1094 key, road data and a sound Z80. The road board's images
    enter only through the banks (the road hash serves the Y-board alone)."""
    cpus = [(pattern(0x2000, 81 + 2 * c), pattern(0x2000, 82 + 2 * c)) for c in range(2)]
    key = pattern(8192, 85)
    files = {"KEY.BIN": key, "ROAD.BIN": pattern(0x8000, 86), "Z.BIN": pattern(0x800, 87)}
    for c, (even, odd) in enumerate(cpus):
        files["E%d.BIN" % c], files["O%d.BIN" % c] = even, odd
    road = "".join(".defram 0x%02X 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7))
    script = """!REM X_Family
.rompath {roms}
.romsize 4
.romload E0.BIN O0.BIN
%s.romsize 2
.romload E1.BIN O1.BIN
.z80load Z.BIN
.xboard 12 KEY.BIN
.xroad ROAD.BIN
.game xb
.end
""" % road
    codes = [code_image(even, odd, banks) for (even, odd), banks in zip(cpus, (4, 2))]
    z80_ram = bytearray(0x10000)
    z80_ram[0:0x800] = files["Z.BIN"]
    h = fnv1a(BASIS, codes[1])  # the code region: the last CPU's
    h = fnv1a(h, z80_ram)
    h = fnv1a(h, key)
    h = fnv1a(h, codes[1])  # banks 0-1
    h = fnv1a(h, codes[0][0x20000:])  # banks 2-3
    for bank in (0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7, 0xFF):
        h = fnv1a(h, bytes(0x10000))
    return script, files, h


def road_two_cpu_family(name, sizes, board_lines, extra_files, key=None):
    """Hang-On and Out Run boards: two CPUs, the board line with its key or
    microcontroller program, road data and a sound Z80. The zoom table and the road
    data are no fingerprinted region; a key enters only with its flag set (the
    FD1094 key of outboard 7; hangboard loads its FD1089 key without setting the
    flag, which only the fd1089a/fd1089b lines do)."""
    seed = 100 + len(name)
    cpus = [(pattern(0x2000, seed + 2 * c), pattern(0x2000, seed + 2 * c + 1)) for c in range(2)]
    files = {"Z.BIN": pattern(0x800, seed + 5)}
    files.update(extra_files)
    for c, (even, odd) in enumerate(cpus):
        files["E%d.BIN" % c], files["O%d.BIN" % c] = even, odd
    road = "".join(".defram 0x%02X 64\n" % b for b in (0xFF, 0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7))
    script = """!REM %s
.rompath {roms}
.romsize %d
.romload E0.BIN O0.BIN
%s.romsize %d
.romload E1.BIN O1.BIN
.z80load Z.BIN
%s.game road
.end
""" % (name, sizes[0], road, sizes[1], board_lines)
    codes = [code_image(even, odd, banks) for (even, odd), banks in zip(cpus, sizes)]
    z80_ram = bytearray(0x10000)
    z80_ram[0:0x800] = files["Z.BIN"]
    h = fnv1a(BASIS, codes[1])  # the code region: the last CPU's
    h = fnv1a(h, z80_ram)
    if key is not None:
        h = fnv1a(h, key)
    h = fnv1a(h, codes[1])  # banks of the last CPU's code
    h = fnv1a(h, codes[0][sizes[1] * 0x10000:])  # the first CPU's upper banks
    for bank in (0x10, 0x11, 0x14, 0x20, 0xC4, 0xC6, 0xC7, 0xFF):
        h = fnv1a(h, bytes(0x10000))
    return script, files, h


def hangon_family(roms):
    key = pattern(8192, 111)
    extra = {"KEY.BIN": key, "ZOOM.BIN": pattern(8192, 112), "ROAD.BIN": pattern(0x8000, 113)}
    return road_two_cpu_family("Hang_On", (4, 4), ".hangboard 3 KEY.BIN\n.hangdata ZOOM.BIN ROAD.BIN\n",
                               extra)


def outrun_family(roms):
    key = pattern(8192, 121)
    extra = {"KEY.BIN": key, "R0.BIN": pattern(0x8000, 122), "R1.BIN": pattern(0x8000, 123)}
    return road_two_cpu_family("Out_Run", (6, 4), ".outboard 7 KEY.BIN\n.outdata R0.BIN R1.BIN\n", extra, key)


def pre16_family(roms):
    """Pre-System 16 with its microcontroller program (the 8751 image)."""
    even, odd = pattern(0x2000, 91), pattern(0x2000, 92)
    mcu = pattern(4096, 93)
    files = {"EVEN.BIN": even, "ODD.BIN": odd, "MCU.BIN": mcu, "Z.BIN": pattern(0x400, 94)}
    pre = "".join(".defram 0x%02X 64\n" % b for b in (0xC7, 0x40, 0x41, 0x44, 0x84, 0xC4))
    script = """!REM Pre16_Family
.rompath {roms}
.romsize 4
.romload EVEN.BIN ODD.BIN
%s.z80load Z.BIN
.board16a 0
.preboard 1 MCU.BIN
.game pre
.end
""" % pre
    code = code_image(even, odd, 4)
    z80_ram = bytearray(0x10000)
    z80_ram[0:0x400] = files["Z.BIN"]
    h = fnv1a(BASIS, code)
    h = fnv1a(h, z80_ram)
    # The microcontroller program enters only with an i8751 line (i8751_present).
    h = fnv1a(h, code)
    for bank in (0x40, 0x41, 0x44, 0x84, 0xC4, 0xC7):
        h = fnv1a(h, bytes(0x10000))
    return script, files, h


def megaplay_family(roms):
    """Mega-Play: 4 MB of code and the BIOS image (which is not a fingerprinted
    region). The common RAM banks 0x10, 0x11, 0x14 and 0x20 replace code banks."""
    even, odd = pattern(0x4000, 95), pattern(0x4000, 96)
    files = {"EVEN.BIN": even, "ODD.BIN": odd, "BIOS.BIN": pattern(0x20000, 97)}
    script = """!REM MP_Family
.rompath {roms}
.romsize 64
.romload EVEN.BIN ODD.BIN
%s.boardmp 7
.mpbios BIOS.BIN
.game mp
.end
""" % COMMON
    code = code_image(even, odd, 64)
    h = fnv1a(BASIS, code)
    for bank in range(64):
        h = fnv1a(h, bytes(0x10000) if bank in (0x10, 0x11, 0x14, 0x20) else code[bank * 0x10000:(bank + 1) * 0x10000])
    for bank in (0xC4, 0xFF):
        h = fnv1a(h, bytes(0x10000))
    return script, files, h


def packet_family(name, kind_line, data_line, packet):
    files = {"PACKET.BIN": packet}
    script = "!REM %s\n.rompath {roms}\n.romsize 1\n.defram 0xC4 64\n%s\n%s PACKET.BIN\n.game p\n.end\n" % (
        name, kind_line, data_line)
    # Packets do not enter the fingerprint: the empty code bank, bank 0, bank 0xC4.
    h = fnv1a(BASIS, bytes(0x10000))
    h = fnv1a(h, bytes(0x10000))
    h = fnv1a(h, bytes(0x10000))
    return script, files, h


def g80_packet():
    p = bytearray(460160)
    p[0:4] = b"G833"
    p[4], p[5], p[8], p[9] = 3, 3, 63, 1
    p[12:16] = (0x4000).to_bytes(4, "little")
    for i in range(0x24080, 0x64080, 97):
        p[i] = 63
    return bytes(p)


def zaxxon_packet():
    p = bytearray(395840)
    p[0:4] = b"ZX32"
    p[4], p[5], p[8], p[9] = 1, 1, 64, 1
    p[0x28040] = 7
    return bytes(p)


def syse_packet():
    p = bytearray(655424)
    p[0:4] = b"SGE1"
    p[4], p[5], p[8] = 4, 1, 0
    return bytes(p)


def sys1_packet():
    p = bytearray(496704)
    p[0:4] = b"S1B1"
    p[4], p[5], p[6], p[7], p[8], p[11], p[12], p[13], p[14] = 8, 1, 32, 3, 1, 12, 4, 1, 0
    return bytes(p)


def boardd_packet():
    # A valid board type 1 packet: its header row and its fourteen region sizes.
    sizes = [0x10000, 0x10000, 0x10000, 0x4000, 0, 0, 0x4000, 0, 0, 0, 0x20, 0, 0, 0]
    p = bytearray(256 + sum(sizes))
    p[0:4] = b"Z834"
    p[4], p[5], p[6] = 1, 0, 1
    for at, width, value in ((16, 2, 256), (18, 2, 224), (20, 2, 0), (22, 2, 16), (24, 4, 3072000),
                             (28, 4, 1789772), (32, 4, 60606061), (36, 4, 1000000)):
        p[at:at + width] = value.to_bytes(width, "little")
    offset = 256
    for r, size in enumerate(sizes):
        p[128 + 8 * r:136 + 8 * r] = offset.to_bytes(4, "little") + size.to_bytes(4, "little")
        offset += size
    return bytes(p)


FAMILIES = {
    "s16": s16_family,
    "s24": s24_family,
    "s18": s18_family,
    "c2": c2_family,
    "yboard": yboard_family,
    "xboard": xboard_family,
    "hangon": hangon_family,
    "outrun": outrun_family,
    "pre16": pre16_family,
    "megaplay": megaplay_family,
    "g80": lambda r: packet_family("G80", ".boardg 3", ".gdata", g80_packet()),
    "zaxxon": lambda r: packet_family("Zaxxon", ".boardz 1", ".zdata", zaxxon_packet()),
    "syse": lambda r: packet_family("SysE", ".boarde 4", ".edata", syse_packet()),
    "sys1": lambda r: packet_family("Sys1", ".board1 8", ".s1data", sys1_packet()),
    "boardd": lambda r: packet_family("BoardD", ".boardd 1", ".ddata", boardd_packet()),
}


def check_packet_change(program, folder, packet, before, name):
    """The load fingerprint does not cover the 8-bit boards' data packets, by design:
    it hashes the 68000 board regions and banks, and a packet's contents are the
    board driver's to check. A changed packet byte (past the header the packet check
    reads) must therefore leave it unchanged; this shows it."""
    changed = bytearray(packet)
    changed[len(changed) // 2] ^= 0x01  # stays a valid value (pixels, colours)
    with open(os.path.join(folder, "roms", "PACKET.BIN"), "wb") as f:
        f.write(bytes(changed))
    p = subprocess.run([program, "--test-gcs", "game.gcs"], cwd=folder, env=dict(os.environ, VLD_HEADLESS="1"),
                       capture_output=True, text=True, timeout=120)
    if p.returncode != 0 or p.stdout != before:
        print("%s: a changed packet byte gave exit %d, %r (before %r), stderr %r" % (
            name, p.returncode, p.stdout, before, p.stderr))
        return 1
    print("%s: a changed packet byte leaves the fingerprint as it was (packets are not covered)" % name)
    return 0


def main():
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    only = sys.argv[3:]  # optional family names
    shutil.rmtree(work, ignore_errors=True)
    failures = 0
    for name, build in FAMILIES.items():
        if only and name not in only:
            continue
        folder = os.path.join(work, name)
        os.makedirs(os.path.join(folder, "roms"))
        script, files, expected = build("roms/")
        for fname, content in files.items():
            with open(os.path.join(folder, "roms", fname), "wb") as f:
                f.write(content)
        with open(os.path.join(folder, "game.gcs"), "w") as f:
            f.write(script.format(roms="roms/"))
        env = dict(os.environ, VLD_HEADLESS="1")
        p = subprocess.run([program, "--test-gcs", "game.gcs"], cwd=folder, env=env, capture_output=True,
                           text=True, timeout=120)
        want = "GCS LOAD OK %08x\n" % expected
        if p.returncode != 0 or p.stdout != want:
            failures += 1
            print("%s: exit %d, got %r, want %r, stderr %r" % (name, p.returncode, p.stdout, want, p.stderr))
        else:
            print("%s: %s" % (name, p.stdout.strip()))
        if "PACKET.BIN" in files:
            failures += check_packet_change(program, folder, files["PACKET.BIN"], p.stdout, name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
