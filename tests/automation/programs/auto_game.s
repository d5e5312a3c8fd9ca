| The synthetic game of the automated runs: its level-4 handler counts frames at
| 0xFF0000 and, at 0xFF0004, the frames during which coin 1 (bit 0 of the active-low
| control-panel byte at 0xC41001) was down; the main program spins.
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  move.w  #0x2000,%sr             | supervisor, interrupts enabled
        clr.l   0xff0000
        clr.l   0xff0004
spin:   bra.s   spin
level4: addq.l  #1,0xff0000
        btst    #0,0xc41001
        bne.s   1f
        addq.l  #1,0xff0004
1:      rte
