#!/usr/bin/env python3
"""Writes a small seed corpus for fuzz/fuzz_pcm: valid ZPCM and GPCM containers and a
few spoiled ones (short header, entry past the end, entry inside the header).
fuzz/make_corpus.py writes the same seeds into fuzz/corpus/pcm (seeds()).

usage: make_pcm_seeds.py OUTPUT_FOLDER
"""
import os
import struct
import sys


def container(magic, entries, lengths, version=1, rate=22050):
    head = 16 + 8 * entries
    table, data = [], b""
    for k in range(entries):
        n = lengths[k] if k < len(lengths) else 0
        table.append((head + len(data) if n else 0, n))
        data += b"".join(struct.pack("<h", (i * 997 * (k + 1)) % 65536 - 32768) for i in range(n))
    out = magic + struct.pack("<III", rate, len(lengths), version)
    out += b"".join(struct.pack("<II", o, n) for o, n in table)
    return out + data


def seeds():
    """The seeds by name (fuzz/make_corpus.py writes them into fuzz/corpus/pcm)."""
    seeds = {
        "zpcm_valid": container(b"ZPCM", 12, [3, 1, 0, 5, 2]),
        "gpcm_valid": container(b"GPCM", 16, [4, 2]),
        "gpcm_inside_header": bytearray(container(b"GPCM", 16, [4, 2])),
        "zpcm_past_end": bytearray(container(b"ZPCM", 12, [3, 1, 0, 5, 2])),
        "gpcm_short": container(b"GPCM", 16, [4, 2])[:100],
    }
    struct.pack_into("<II", seeds["gpcm_inside_header"], 16, 16, 100)
    struct.pack_into("<I", seeds["zpcm_past_end"], 20, 1000)
    return {name: bytes(data) for name, data in seeds.items()}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(data))


if __name__ == "__main__":
    main()
