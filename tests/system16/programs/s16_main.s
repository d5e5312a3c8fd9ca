| 68000 program of the System 16A, 16B and 18 end-to-end runs. The level-4 handler
| counts frames in work RAM and copies, every frame, the inputs from the board's I/O
| bank 0xC4: DIP switch 1 (0x2003), DIP switch 2 (0x2001), the control panel (0x1001),
| player 1 (0x1003) and the word at 0x1002. The main program writes the two output
| bytes (0x0001, 0x3001) and reads them back, then sends sound command 1 through the
| sound-command bank 0xFE (a byte at offset 7) once two frames have passed.
| Work RAM: 0 frame count (long), 4 DIP 1, 5 DIP 2, 6 panel, 7 player 1, 8 and 9 the
| output bytes read back, 10 the word at 0xC41002.
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  clr.l   0xff0000
        move.b  #0x5a,0xc40001          | the output bytes
        move.b  #0xa5,0xc43001
        move.b  0xc40001,0xff0008
        move.b  0xc43001,0xff0009
        move.w  #0x2000,%sr             | supervisor, interrupts enabled
wait:   cmpi.l  #2,0xff0000
        bcs.s   wait
        move.b  #1,0xfe0007             | sound command 1
spin:   bra.s   spin
level4: addq.l  #1,0xff0000
        move.b  0xc42003,0xff0004
        move.b  0xc42001,0xff0005
        move.b  0xc41001,0xff0006
        move.b  0xc41003,0xff0007
        move.w  0xc41002,0xff000a
        rte
