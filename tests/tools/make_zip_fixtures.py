#!/usr/bin/env python3
"""ZIP fixtures for the archive reader's tests, written with Python's standard
zipfile and zlib modules (the crafted archives use a small struct-level writer so
that single header fields can be set to refused values).

Usage: make_zip_fixtures.py OUTDIR

Writes the archives into OUTDIR and OUTDIR/manifest.tsv, one case a line:
archive, wanted member name, expected result code, expected size, expected
CRC-32 (hex, or "-" when the read must fail).
"""
import os
import struct
import sys
import zipfile
import zlib


def raw_deflate(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    return c.compress(data) + c.flush()


def crafted_zip(path, entries, comment=b"", disk=0, cd_disk=0, entries_on_disk=None, dir_offset=None):
    """entries: dicts with name, data and optional overrides of header fields."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        name = e["name"].encode()
        data = e["data"]
        method = e.get("method", 8)
        comp = e.get("comp")
        if comp is None:
            comp = raw_deflate(data) if method == 8 else data
        crc = zlib.crc32(data)
        flags = e.get("flags", 0)
        version = e.get("version", 20)
        descriptor = bool(flags & 8)
        c_crc = e.get("central_crc", crc)
        c_csize = e.get("central_csize", len(comp))
        c_usize = e.get("central_usize", len(data))
        l_crc = e.get("local_crc", 0 if descriptor else c_crc)
        l_csize = e.get("local_csize", 0 if descriptor else c_csize)
        l_usize = e.get("local_usize", 0 if descriptor else c_usize)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, version, flags, method, 0, 0x21, l_crc, l_csize, l_usize,
                           len(name), 0)
        out += name + comp
        if descriptor:
            out += struct.pack("<IIII", 0x08074B50, crc, len(comp), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, version, flags, method, 0, 0x21, c_crc, c_csize,
                               c_usize, len(name), 0, 0, e.get("disk_start", 0), 0, 0, e.get("local_offset", offset))
        central += name
    count = len(entries)
    end = struct.pack("<IHHHHIIH", 0x06054B50, disk, cd_disk,
                      count if entries_on_disk is None else entries_on_disk, count, len(central),
                      len(out) if dir_offset is None else dir_offset, len(comment))
    with open(path, "wb") as f:
        f.write(out + central + end + comment)


def std_zip(path, members, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for name, data in members:
            z.writestr(name, data)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    rows = []

    def case(archive, member, code, data=None):
        if code == 0:
            rows.append((archive, member, 0, len(data), "%08x" % zlib.crc32(data)))
        else:
            rows.append((archive, member, code, 0, "-"))

    def p(name):
        return os.path.join(outdir, name)

    text = b"".join(b"line %05d of a ROM image that compresses well\n" % i for i in range(3000))
    noise = bytes((i * 2654435761 >> 13) & 0xFF for i in range(70000))
    image = bytes(range(256)) * 256  # 0x10000 bytes

    std_zip(p("stored.zip"), [("PR1.BIN", text)], zipfile.ZIP_STORED)
    case("stored.zip", "pr1.bin", 0, text)
    std_zip(p("deflated.zip"), [("PR1.BIN", text), ("NOISE.BIN", noise)])
    case("deflated.zip", "PR1.BIN", 0, text)
    case("deflated.zip", "noise.bin", 0, noise)
    case("deflated.zip", "MISSING.BIN", -1)
    std_zip(p("subfolder.zip"), [("roms/game/", b""), ("roms/game/PR1.BIN", image)])
    case("subfolder.zip", "pr1.bin", 0, image)
    case("subfolder.zip", "GAME", -1)  # a folder entry never matches by component
    # The earlier of two matches in directory order wins.
    std_zip(p("duplicate.zip"), [("OLD/PR1.BIN", noise), ("PR1.BIN", text)])
    case("duplicate.zip", "PR1.BIN", 0, noise)
    crafted_zip(p("descriptor.zip"), [{"name": "PR1.BIN", "data": text, "flags": 8}])
    case("descriptor.zip", "PR1.BIN", 0, text)
    crafted_zip(p("descriptor_stored.zip"), [{"name": "PR1.BIN", "data": image, "flags": 8, "method": 0}])
    case("descriptor_stored.zip", "PR1.BIN", 0, image)
    crafted_zip(p("encrypted.zip"), [{"name": "PR1.BIN", "data": text, "flags": 1}])
    case("encrypted.zip", "PR1.BIN", -1)
    crafted_zip(p("method6.zip"), [{"name": "PR1.BIN", "data": text, "method": 6, "comp": text}])
    case("method6.zip", "PR1.BIN", -1)
    crafted_zip(p("version45.zip"), [{"name": "PR1.BIN", "data": text, "version": 45}])
    case("version45.zip", "PR1.BIN", -1)
    crafted_zip(p("comment4074.zip"), [{"name": "PR1.BIN", "data": text}], comment=b"c" * 4074)
    case("comment4074.zip", "PR1.BIN", 0, text)
    crafted_zip(p("comment4075.zip"), [{"name": "PR1.BIN", "data": text}], comment=b"c" * 4075)
    case("comment4075.zip", "PR1.BIN", 1)
    crafted_zip(p("multivolume.zip"), [{"name": "PR1.BIN", "data": text}], disk=1, cd_disk=1)
    case("multivolume.zip", "PR1.BIN", -1)
    crafted_zip(p("startdisk.zip"), [{"name": "PR1.BIN", "data": text, "disk_start": 1}])
    case("startdisk.zip", "PR1.BIN", -1)
    crafted_zip(p("badcrc.zip"), [{"name": "PR1.BIN", "data": text, "central_crc": zlib.crc32(text) ^ 1,
                                   "local_crc": zlib.crc32(text) ^ 1}])
    case("badcrc.zip", "PR1.BIN", -1)
    crafted_zip(p("crcmismatch.zip"), [{"name": "PR1.BIN", "data": text, "local_crc": 0x12345678}])
    case("crcmismatch.zip", "PR1.BIN", -1)
    crafted_zip(p("sizemismatch.zip"), [{"name": "PR1.BIN", "data": text, "local_usize": len(text) + 1}])
    case("sizemismatch.zip", "PR1.BIN", -1)
    crafted_zip(p("stored_sizes.zip"), [{"name": "PR1.BIN", "data": image, "method": 0, "central_csize": 100,
                                         "local_csize": 100}])
    case("stored_sizes.zip", "PR1.BIN", -1)
    # Offsets that point outside the archive, a name holding a NUL byte.
    crafted_zip(p("localbeyond.zip"), [{"name": "PR1.BIN", "data": text, "local_offset": 0x7FFFFFF0}])
    case("localbeyond.zip", "PR1.BIN", -1)
    crafted_zip(p("dirbeyond.zip"), [{"name": "PR1.BIN", "data": text}], dir_offset=0x7FFFFFF0)
    case("dirbeyond.zip", "PR1.BIN", -1)
    crafted_zip(p("nulname.zip"), [{"name": "PR1.BIN\x00X", "data": text}])
    case("nulname.zip", "PR1.BIN", -1)
    crafted_zip(p("empty.zip"), [{"name": "PR1.BIN", "data": b"", "method": 0}])
    case("empty.zip", "PR1.BIN", -1)
    # Deflate data that yields one byte more, or one less, than declared.
    crafted_zip(p("longer.zip"), [{"name": "PR1.BIN", "data": text, "central_usize": len(text) - 1}])
    case("longer.zip", "PR1.BIN", -1)
    crafted_zip(p("shorter.zip"), [{"name": "PR1.BIN", "data": text, "central_usize": len(text) + 1}])
    case("shorter.zip", "PR1.BIN", -1)
    # Compressed data cut short: the archive claims more than it holds.
    comp = raw_deflate(noise)
    crafted_zip(p("truncated.zip"), [{"name": "PR1.BIN", "data": noise, "comp": comp[: len(comp) // 2]}])
    case("truncated.zip", "PR1.BIN", -1)
    big = bytes(range(256)) * 65536  # 16,777,216 bytes
    std_zip(p("size16m.zip"), [("BIG.BIN", big)])
    case("size16m.zip", "BIG.BIN", 0, big)
    std_zip(p("size16m1.zip"), [("BIG.BIN", big + b"\x00")])
    case("size16m1.zip", "BIG.BIN", -1)
    with open(p("notzip.zip"), "wb") as f:
        f.write(b"PK\x03\x04" + b"\x00" * 5000)
    case("notzip.zip", "PR1.BIN", 1)
    with open(p("tiny.zip"), "wb") as f:
        f.write(b"PK\x05\x06")
    case("tiny.zip", "PR1.BIN", 1)
    case("absent.zip", "PR1.BIN", -1)

    with open(p("manifest.tsv"), "w") as f:
        for r in rows:
            f.write("\t".join(str(x) for x in r) + "\n")


if __name__ == "__main__":
    main()
