| 68000 program of the STOP-after-interrupt runs. The level-4 handler counts frames in
| work RAM. The main program enables interrupts and waits in a loop until two have been
| taken there (outside STOP) and returned from; then it stops, and notes how many
| interrupts came while its first STOP waited (1: the STOP waited for the next one; 0:
| it ended at once on a flag the earlier interrupts left). Then it stops in a loop,
| counting the STOPs that ended.
| Work RAM: 0 frame count (long), 4 interrupts the first STOP waited for (long),
| 8 STOPs ended in the loop (long).
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  clr.l   0xff0000
        clr.l   0xff0004
        clr.l   0xff0008
        move.w  #0x2000,%sr             | supervisor, interrupts enabled
wait:   cmpi.l  #2,0xff0000
        bcs.s   wait
        move.l  0xff0000,%d0
        stop    #0x2000
        move.l  0xff0000,%d1
        sub.l   %d0,%d1
        move.l  %d1,0xff0004
loop:   stop    #0x2000
        addq.l  #1,0xff0008
        bra.s   loop
level4: addq.l  #1,0xff0000
        rte
