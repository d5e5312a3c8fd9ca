| CPU 0 of the end-to-end run: its level-4 handler counts frames in work RAM at
| 0xFF0000 (a long, 68000 byte order); the main program spins.
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  move.w  #0x2000,%sr             | supervisor, interrupts enabled
        clr.l   0xff0000
spin:   bra.s   spin
level4: addq.l  #1,0xff0000
        rte
