#!/usr/bin/env python3
"""Writes two synthetic game-data packets with hand-assembled Z80 programs:

  S1TEST.BIN  "S1B1" packet, System 1 kind 5 (8255 sound latch, colour PROMs):
              the main CPU counts its IM 1 interrupts, writes palette, sprite and
              tile RAM and the sound latch; the sound CPU counts its interrupts and
              NMIs and drives both tone chips.
  SETEST.BIN  "SGE1" packet, System E kind 2: the CPU fills display processor B's
              video RAM through the CPU window, its colour RAM and registers, then
              counts frame interrupts, scrolls and drives both tone chips.

Usage: make_s1e_packets.py OUTDIR
"""
import os
import sys


def put(buf, at, data):
    buf[at:at + len(data)] = bytes(data)


def le16(v):
    return [v & 0xFF, v >> 8]


# ---------------------------------------------------------------- System 1
S1_MAIN = [
    # 0000  LD SP,CFF0h ; IM 1 ; LD A,0A0h ; OUT (17h),A  (8255 mode word: group A handshake)
    0x31, 0xF0, 0xCF, 0xED, 0x56, 0x3E, 0xA0, 0xD3, 0x17,
    # 0009  EI ; loop: HALT ; JR loop
    0xFB, 0x76, 0x18, 0xFD,
]
S1_MAIN_IRQ = [  # at 0038h
    0xF5, 0xE5,              # PUSH AF ; PUSH HL
    0x2A, 0x00, 0xC0,        # LD HL,(C000h)
    0x23,                    # INC HL
    0x22, 0x00, 0xC0,        # LD (C000h),HL      interrupt count
    0x7D,                    # LD A,L
    0x32, 0x10, 0xD8,        # LD (D810h),A       palette RAM
    0x32, 0x02, 0xD0,        # LD (D002h),A       sprite 0 x
    0x32, 0x40, 0xE8,        # LD (E840h),A       fixed-layer tile
    0x32, 0xFC, 0xEF,        # LD (EFFCh),A       horizontal scroll
    0xD3, 0x14,              # OUT (14h),A        sound latch (8255 port A)
    0xE1, 0xF1,              # POP HL ; POP AF
    0xFB, 0xED, 0x4D,        # EI ; RETI
]
S1_SOUND = [
    0x31, 0x00, 0x88, 0xED, 0x56, 0xFB,  # LD SP,8800h ; IM 1 ; EI
    0x76, 0x18, 0xFD,                    # loop: HALT ; JR loop
]
S1_SOUND_IRQ = [  # at 0038h
    0xF5, 0xE5,
    0x2A, 0x00, 0x80, 0x23, 0x22, 0x00, 0x80,  # count sound interrupts at 8000h
    0x3E, 0x8F, 0x32, 0x00, 0xA0,  # chip 0: latch tone 0, low bits F
    0x7D, 0xE6, 0x3F, 0x32, 0x00, 0xA0,  # data: high bits = count & 3Fh (a sweep)
    0x3E, 0x90, 0x32, 0x00, 0xA0,  # chip 0: attenuation 0
    0x3E, 0x85, 0x32, 0x00, 0xC0,  # chip 1: tone 0 low 5
    0x3E, 0x04, 0x32, 0x00, 0xC0,  # data: period 45h
    0x3E, 0x92, 0x32, 0x00, 0xC0,  # chip 1: attenuation 2
    0xE1, 0xF1, 0xFB, 0xED, 0x4D,
]
S1_SOUND_NMI = [  # at 0066h
    0xF5, 0xE5,
    0x3A, 0x00, 0xE0,              # LD A,(E000h): the command, acknowledged
    0x32, 0x04, 0x80,              # LD (8004h),A
    0x2A, 0x02, 0x80, 0x23, 0x22, 0x02, 0x80,  # count NMIs at 8002h
    0xE1, 0xF1, 0xED, 0x45,        # RETN
]


def s1_packet():
    size = 496704
    p = bytearray(size)
    put(p, 0, b"S1B1")
    p[4] = 5        # kind
    p[5] = 0        # sound latch through the 8255
    p[6] = 32       # 256 columns
    p[7] = 0        # not rotated
    p[8] = 0        # not banked
    p[9], p[10] = 0xFF, 0xFE
    p[11] = 6       # tile planes of 16384
    p[12] = 1       # one sprite bank
    p[13] = 1       # colour PROMs
    main = bytearray(0x10000)
    put(main, 0, S1_MAIN)
    put(main, 0x38, S1_MAIN_IRQ)
    for i in range(0x800):
        main[0xD800 + i] = (i * 37 + 5) & 0xFF          # palette RAM
    sprites = [(20, 120, 40, 8, 0x0000, 0), (60, 200, 100, 8, 0x0400, 0)]
    for s, (top, bottom, x, stride, start, b3) in enumerate(sprites):
        put(main, 0xD000 + 16 * s, [top, bottom, x, b3] + le16(stride) + le16(start))
    main[0xD000 + 16 * len(sprites)] = 0xFF
    for i in range(1024):
        put(main, 0xE800 + 2 * i, le16(((i * 7) & 0x7FF) | ((i & 0x3F) << 5)))  # fixed layer
        put(main, 0xE000 + 2 * i, le16(((i * 3 + 1) & 0x7FF) | 0x1800))         # scrolled, priority 3
    put(p, 64, main)
    put(p, 131136, main)                                  # opcodes = data
    sound = bytearray(0x10000)
    put(sound, 0, S1_SOUND)
    put(sound, 0x38, S1_SOUND_IRQ)
    put(sound, 0x66, S1_SOUND_NMI)
    put(p, 196672, sound)
    tiles = bytearray(3 * 16384)
    for i in range(16384):
        tiles[i] = (i * 29) & 0xFF
        tiles[16384 + i] = (i * 13 + 0x55) & 0xFF
        tiles[32768 + i] = 0xF0 if (i >> 3) & 1 else 0x0F
    put(p, 262208, tiles)
    sprite_rom = bytearray(32768)
    for i in range(32768):
        sprite_rom[i] = 0x12 + (i % 13) * 0x11 if (i % 13) < 12 else 0x34  # no nibble 15
    put(p, 360512, sprite_rom)
    for c in range(3):
        put(p, 491584 + 256 * c, [(i * (c + 3) + c) & 0x0F for i in range(256)])
    prom = []
    for i in range(256):
        if not (i & 1):
            prom.append(0x04)           # sprite pixel shows, no collision report
        elif not (i & 2):
            prom.append(0x05 | (0x08 if i & 4 else 0))  # fixed layer
        else:
            prom.append(0x02)           # scrolled layer, reports a sprite over it
    put(p, 492352, prom)
    assert len(p) == size
    return bytes(p)


# ---------------------------------------------------------------- System E
SE_MAIN = [
    0x31, 0xF0, 0xFF,        # 0000 LD SP,FFF0h
    0xED, 0x56,              # IM 1
    0xAF, 0xD3, 0xF7,        # XOR A ; OUT (F7h),A    bank 0: the window writes B's upper half
    0x21, 0x00, 0x00,        # LD HL,0000h
    0x11, 0x00, 0x80,        # LD DE,8000h
    0x01, 0x00, 0x40,        # LD BC,4000h
    0xED, 0xB0,              # LDIR                   ROM 0000-3FFF into video RAM
    0x3E, 0x40, 0xD3, 0xF7,  # LD A,40h ; OUT (F7h),A  B shows its upper half
    0x21, 0x80, 0x00,        # LD HL,0080h            register pairs
    0x01, 0xBF, 0x0E,        # LD BC,0EBFh
    0xED, 0xB3,              # OTIR
    0x3E, 0x00, 0xD3, 0xBF, 0x3E, 0xC0, 0xD3, 0xBF,  # colour RAM address 0
    0x21, 0xA0, 0x00,        # LD HL,00A0h
    0x01, 0xBE, 0x20,        # LD BC,20BEh
    0xED, 0xB3,              # OTIR                   32 colours
    0xFB,                    # EI
    0x76, 0x18, 0xFD,        # loop: HALT ; JR loop
]
SE_IRQ = [  # at 0038h
    0xF5, 0xE5,
    0xDB, 0xBF,              # IN A,(BFh): status, releases the interrupt
    0x2A, 0x00, 0xC0, 0x23, 0x22, 0x00, 0xC0,  # count at C000h
    0x7D, 0xD3, 0xBF, 0x3E, 0x88, 0xD3, 0xBF,  # register 8 = count: scroll
    0x3E, 0x8F, 0xD3, 0x7B, 0x7D, 0xE6, 0x3F, 0xD3, 0x7B,  # chip 0 tone 0 sweep
    0x3E, 0x90, 0xD3, 0x7B,  # chip 0 attenuation 0
    0x3E, 0x83, 0xD3, 0x7F, 0x3E, 0x06, 0xD3, 0x7F, 0x3E, 0x91, 0xD3, 0x7F,  # chip 1
    0xE1, 0xF1, 0xFB, 0xED, 0x4D,
]
SE_REGS = [0x00, 0x80, 0x60, 0x81, 0x0E, 0x82, 0x7E, 0x85, 0x00, 0x86, 0x01, 0x87, 0xFF, 0x8A]


def se_packet():
    size = 655424
    p = bytearray(size)
    put(p, 0, b"SGE1")
    p[4] = 2
    p[6], p[7] = 0xFF, 0xFF
    rom = bytearray(0x8000)
    for t in range(16, 64):                      # tile patterns
        for r in range(8):
            for pl in range(4):
                rom[t * 32 + 4 * r + pl] = (((t * 17 + r * 5) >> pl) ^ (0x81 << (pl & 1))) & 0xFF
    for row in range(28):                        # name table at 3800h
        for col in range(32):
            put(rom, 0x3800 + row * 64 + col * 2, [16 + (row * 3 + col) % 48, 0x08 if (row + col) & 4 else 0])
    rom[0x3F00] = 50                              # one sprite, then the end marker
    rom[0x3F01] = 0xD0
    put(rom, 0x3F80, [90, 20])
    put(rom, 0, SE_MAIN)
    put(rom, 0x38, SE_IRQ)
    put(rom, 0x80, SE_REGS)
    put(rom, 0xA0, [(i * 11 + 1) & 0x3F for i in range(32)])
    put(p, 64, rom)
    opcodes = bytearray(0x10000)
    put(opcodes, 0, rom)
    put(p, 327744, opcodes)
    assert len(p) == size
    return bytes(p)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    open(os.path.join(out, "S1TEST.BIN"), "wb").write(s1_packet())
    open(os.path.join(out, "SETEST.BIN"), "wb").write(se_packet())


if __name__ == "__main__":
    main()
