| 68000 program of the Mega-Play end-to-end run. At start it records the control-panel
| byte, copies the sound Z80's program (placed at 0x8000 of the ROM by the run) into the
| z80com area at 0xFF8000 and clears the command slot at 0xFF803F. Its main loop counts in
| work RAM; its level-4 handler counts frames, records both DIP switch bytes and the panel
| byte of the I/O bank 0xC4, counts the frames in which panel bit 0 is down and then
| writes sound command 0xA5 into the command slot.
|   0xFF0000 frames (long)        0xFF0004 main-loop rounds (long)
|   0xFF0008 DIP switch 1         0xFF0009 DIP switch 2
|   0xFF000A last panel byte      0xFF000B panel byte at start
|   0xFF000C frames with panel bit 0 down (long)
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  move.w  #0x2700,%sr             | supervisor, interrupts masked
        move.b  0xc41001,0xff000b
        lea     0x8000,%a0
        lea     0xff8000,%a1
        moveq   #62,%d0                 | 63 bytes of Z80 program
copy:   move.b  (%a0)+,(%a1)+
        dbra    %d0,copy
        clr.b   0xff803f
        clr.l   0xff0000
        clr.l   0xff0004
        clr.l   0xff000c
        move.w  #0x2000,%sr             | interrupts enabled
main:   addq.l  #1,0xff0004
        bra.s   main
level4: addq.l  #1,0xff0000
        move.b  0xc42003,0xff0008
        move.b  0xc42001,0xff0009
        move.b  0xc41001,%d0
        move.b  %d0,0xff000a
        btst    #0,%d0
        bne.s   done
        addq.l  #1,0xff000c
        move.b  #0xa5,0xff803f          | the sound command
done:   rte
