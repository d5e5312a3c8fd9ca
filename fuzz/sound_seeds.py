#!/usr/bin/env python3
"""Writes the seed corpora of the sound fuzz targets into fuzz/corpus/:
- sample_set/: samples archives (stored and deflated members) holding 8-bit, 16-bit and
  stereo WAV files for codes 0x20-0x2F, one with a member that is not a WAV;
- speech_rom/: uPD7759 speech ROMs with block headers, end bytes, a header at the very
  end, and no header at all;
- pcm_voices/: a model byte, 128 register writes and a small sound ROM for each PCM model
  (key-ons that loop, end, wrap their end address and point past the ROM).
Run from anywhere: python3 fuzz/sound_seeds.py"""
import hashlib
import io
import pathlib
import shutil
import struct
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus"


def wav(samples, bits=8, channels=1, rate=22050):
    data = bytes(samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def archive(members, method=zipfile.ZIP_STORED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in members:
            z.writestr(name, data)
    return buf.getvalue()


def sample_sets():
    tone = [0x40 if (i // 8) % 2 else 0xC0 for i in range(300)]
    yield archive([("sm%02x.wav" % c, wav(tone)) for c in range(0x20, 0x30)])
    yield archive([("sm20.wav", wav(tone * 2, bits=16)), ("sm28.wav", wav(tone, channels=2))], zipfile.ZIP_DEFLATED)
    yield archive([("sm21.wav", b"RIFF\x10\x00\x00\x00WAVEdata\x04\x00\x00\x00abcd"), ("sm29.wav", b"not a wav")])


def speech_roms():
    header = bytes([0xFF, 0, 0, 0, 0])
    body = bytes([0x40] + [0x33] * 16 + [0xBB] * 16 + [0x00])
    yield (header + body) * 4
    yield b"\x55" * 64 + header + b"\x77" * 40  # no end byte: the block runs to the end
    yield b"\x12" * 100
    yield b"\x00" * 59 + header  # a header ending at the last byte


def pcm_voices():
    rom = bytes(i & 0xFF for i in range(0x2000))
    for model in (2, 0x80 | 3, 1):
        writes = []
        if model % 3 == 1:  # RF5C68 voice model: page writes, channel registers, keys
            for c in range(4):
                writes += [(0x07, 0x80 | (c * 2)), (0xAF, 0xA0 + c), (0x07, 0xC0 | c), (0x00, 0x80), (0x02, 0x7B),
                           (0x03, 0x02 + c * 3), (0xAF, 0xA1 + c)]
            writes += [(0x08, 0xF0), (0x08, 0xFF), (0x08, 0x00)]
        else:  # SegaPCM: volumes, loop and end addresses, rates, key-ons and key-offs
            for c in range(8):
                b = 8 * c
                writes += [(b + 2, 0x30), (b + 3, 0x30), (b + 4, 0x00), (b + 5, 0xF0 if c == 3 else c),
                           (b + 6, 0x10 if c == 3 else c + 1), (b + 7, 20 + 30 * c), (0x86 + b, (c & 1) * 2 | (c << 4))]
            writes += [(0x86, 0x01), (0x8E, 0x00)]
        writes = (writes + [(0x00, 0x00)] * 128)[:128]
        yield bytes([model]) + b"".join(bytes(w) for w in writes) + rom


def main():
    for name, seeds in (("sample_set", sample_sets()), ("speech_rom", speech_roms()), ("pcm_voices", pcm_voices())):
        out = ROOT / name
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir(parents=True)
        for seed in seeds:
            (out / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


if __name__ == "__main__":
    main()
