| 68000 program of the microcontroller boards' end-to-end runs. These boards give the
| 68000 no end-of-frame interrupt, so everything happens in the main loop: it counts its
| rounds in work RAM (a long at 0xFF0000) and copies DIP switch 1 and the player-1 byte
| from the I/O bank into work RAM (0xFF0004, 0xFF0005). Once it reads player 1's bit 0
| down it sends sound command 1 through the sound-command bank 0xFE (a byte at offset 7),
| once; until then the sound CPU has nothing to play. Both loops take five instructions a
| round. The I/O bank's base is the long at 0x300, which the test writes into the ROM image.
        .text
        .long   0x00FFF000              | initial supervisor stack
        .long   start                   | initial PC
        .org    0x300
iobase: .long   0x00C40000              | replaced by the test
        .org    0x400
start:  move.w  #0x2700,%sr             | supervisor, interrupts masked
        lea     0xff0000,%a0
        movea.l iobase,%a3
        clr.l   (%a0)
wait:   addq.l  #1,(%a0)
        move.b  0x2003(%a3),4(%a0)      | DIP switch 1
        move.b  0x1003(%a3),5(%a0)      | player 1
        btst    #0,5(%a0)
        bne.s   wait                    | bit 0 up: not pressed yet
        move.b  #1,0xfe0007             | command 1: the tone
loop:   addq.l  #1,(%a0)
        move.b  0x2003(%a3),4(%a0)
        move.b  0x1003(%a3),5(%a0)
        nop
        bra.s   loop
