| 68000 program of the System 18-class sound run. Its level-4 handler counts frames in
| work RAM; the program sends sound command 1 in its first frame and command 2 once 60
| frames have passed, through the sound-command bank 0xFE (a byte at offset 7).
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  move.w  #0x2000,%sr             | supervisor, interrupts enabled
        clr.l   0xff0000
        move.b  #1,0xfe0007             | command 1: tone and ramp
wait:   cmpi.l  #60,0xff0000
        bcs.s   wait
        move.b  #2,0xfe0007             | command 2: the ramp stops
spin:   bra.s   spin
level4: addq.l  #1,0xff0000
        rte
