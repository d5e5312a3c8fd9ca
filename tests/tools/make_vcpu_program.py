#!/usr/bin/env python3
"""Writes the vector-CPU program of the synthetic SS50 packet (board type 31).

Each frame it draws two vectors from the origin, counts frames in RAM word 0 and
sets the five sound lines (latches 0-4) to the inverse of the count's bit 0, so the
circuit gets a change on every line every frame; then it clears the watchdog and
waits for the next frame.

Usage: make_vcpu_program.py OUTPUT
"""
import sys

PROGRAM = bytes([
    0x00, 0x57, 0x00, 0xF0,         # A = 0; B = 0 (0x57 switches to B); X, Y = A, B
    0x03, 0x57, 0x02, 0xE0,         # A = 0x300; B = 0x200; draw a vector to (A, B)
    0x01, 0x57, 0x02, 0xE0,         # A = 0x100; B = 0x200; draw
    0xA0, 0x21, 0xD0,               # A = RAM[0] + 1; RAM[0] = A
    0x90, 0x91, 0x92, 0x93, 0x94,   # latches 0-4 = NOT bit 0 of A
    0xF7,                           # clear the watchdog
    0xE5, 0xE5,                     # wait for the next frame
    0x40, 0x00, 0x58,               # J = 0; jump to J
])

if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(PROGRAM)
