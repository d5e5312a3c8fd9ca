#!/usr/bin/env python3
"""Writes synthetic game-data packets for the Zaxxon family ("ZX32", 395,840 bytes)
and the G-80 raster boards ("G833", 460,160 bytes): the header the loader checks,
the given main (and sound) programs, and patterned graphics, maps and colour
tables within the ranges the loader accepts. No game data.

usage: make_board8_packets.py zaxxon KIND MAIN.bin [SOUND.bin] OUT
       make_board8_packets.py g80 KIND MAIN.bin [SOUND.bin] OUT [--sound-data FILE]
Without --sound-data a G-80 packet gets its kind's own synthetic sound data (speech
frames, melody and note tables, samples and the tone bank's table).
The main program fills both the data and the opcode image.
"""
import struct
import sys


def place(buf, at, data):
    buf[at:at + len(data)] = data


def zaxxon(kind, main, sound):
    p = bytearray(395840)
    place(p, 0, b"ZX32")
    p[4] = kind
    p[5] = 3 if kind == 6 else 1
    p[8] = 128 if kind in (3, 4) else 64
    p[9] = 1
    place(p, 0x40, main)
    place(p, 0x10040, main)
    place(p, 0x20040, sound)
    for code in range(256):                     # characters: a border and a diagonal
        for y in range(8):
            for x in range(8):
                v = 3 if (x == 0 or y == 0) else (1 + (code >> 4) % 3 if x == y else 0)
                p[0x24040 + code * 64 + y * 8 + x] = v if code else 0
    for tile in range(1024):                    # background tiles
        for i in range(64):
            p[0x28040 + tile * 64 + i] = (tile * 5 + (tile >> 7) + (i >> 3) + (i & 7)) & 7
    for code in range(128):                     # sprites: a filled box with a hole
        for y in range(32):
            for x in range(32):
                edge = 2 <= x < 30 and 2 <= y < 30
                p[0x38040 + code * 1024 + y * 32 + x] = (1 + (code + x // 4) % 7) if edge else 0
    maps = 8192 if kind == 3 else 16384
    attr_at = 0x5A040 if kind == 3 else 0x5C040
    for m in range(maps):
        p[0x58040 + m] = (m * 7 + (m >> 5)) & 0xFF
        p[attr_at + m] = ((m >> 3) & 3) | ((((m >> 6) ^ (m >> 13)) & 15) << 4)
    for i in range(256):
        p[0x60140 + i] = (i * 5) & 15
    for n in range(512):                        # colours: a spread over the cube
        place(p, 0x60240 + 4 * n, bytes(((n * 37) & 0xFF, (n * 91) & 0xFF, (n * 13 + 64) & 0xFF, 0)))
    return p


def g80_sound_data(kind):
    """The sound-data region a kind reads, when none is given."""
    if kind == 1:   # speech ROM: voiced frames with one resonant stage
        frame = bytes((0x60, 0xC0, 0x7F, 0, 0, 40, 0, 0, 0x40 | 20, 0, 0, 0, 0, 0, 0))
        return (frame * (16384 // 15 + 1))[:16384]
    if kind == 2:   # melody table (bit 5: step on) and the note timing table
        melody = bytes(0x20 | (i % 24) for i in range(2048))
        return melody + bytes(0x2000 - 2048) + bytes(0x80 + 4 * i for i in range(32))
    if kind == 4:   # sample ROM (a triangle) and the tone bank's enable table
        samples = bytes((i * 8) & 0xFF if (i // 32) % 2 == 0 else 255 - ((i * 8) & 0xFF) for i in range(8192))
        return samples + bytes((0xFC if i % 3 else 0x54) for i in range(16))
    return b""


def g80(kind, main, sound, sound_data):
    p = bytearray(460160)
    place(p, 0, b"G833")
    p[4] = kind
    p[5] = 3
    p[8] = (0, 62, 70, 63, 82, 63, 0)[kind]
    p[9] = 1
    map_size = (0, 0, 0, 0x4000, 0x2000, 0x4000, 0x8000)[kind]
    place(p, 12, struct.pack("<I", map_size))
    place(p, 0x80, main)
    place(p, 0x10080, main)
    place(p, 0x20080, sound)
    limit = 64 if kind == 3 else 4
    for tile in range(4096):
        for i in range(64):
            p[0x24080 + tile * 64 + i] = (tile + (i >> 3) * 3 + (i & 7)) % limit
    for m in range(0x8000):
        p[0x64080 + m] = (m * 11 + (m >> 7)) & 0xFF
    place(p, 0x6C080, sound_data or g80_sound_data(kind))
    for n in range(320):
        place(p, 0x70080 + 4 * n, bytes(((n * 53) & 0xFF, (n * 29 + 32) & 0xFF, (n * 71) & 0xFF, 0)))
    return p


def main():
    args = sys.argv[1:]
    sound_data = b""
    if "--sound-data" in args:
        i = args.index("--sound-data")
        sound_data = open(args[i + 1], "rb").read()
        del args[i:i + 2]
    family, kind, main_bin = args[0], int(args[1]), open(args[2], "rb").read()
    sound = open(args[3], "rb").read() if len(args) == 5 else b""
    out = args[-1]
    packet = zaxxon(kind, main_bin, sound) if family == "zaxxon" else g80(kind, main_bin, sound, sound_data)
    with open(out, "wb") as f:
        f.write(packet)


if __name__ == "__main__":
    main()
