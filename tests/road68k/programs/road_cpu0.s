| CPU 0 of the road-board end-to-end runs. It sends two sound codes through the
| sound-command bank 0xFE (a byte at offset 7): 0x20, which the script's sample set
| plays, then 0x21 for the sound CPU (the sample code first, so a sample code that
| reached the latch would be the one the sound CPU reads). Then it loops: it counts its
| rounds, keeps the two DIP-switch bytes of the input bank 0xC4 as it reads them, and
| ANDs the player-1 byte into a byte that starts at 0xFF, so every control once pressed
| stays clear in it. Its level-4 handler counts frames. Work RAM (bank 0xFF, saved as
| the SRAM file): 0x00 rounds, 0x10 level-4 count, 0x20 DIP 1, 0x21 DIP 2, 0x22 player
| 1 (ANDed).
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  move.w  #0x2000,%sr             | supervisor, interrupts enabled
        move.b  #0xff,0xff0022
        move.b  #0x20,0xfe0007          | the sample code
        move.b  #0x21,0xfe0007          | the sound CPU's command
loop:   addq.l  #1,0xff0000
        move.b  0xc42003,0xff0020       | DIP switch 1 (iods1)
        move.b  0xc42001,0xff0021       | DIP switch 2 (iods2)
        move.b  0xc41003,%d0            | player 1 (iopl1)
        and.b   %d0,0xff0022
        bra.s   loop
level4: addq.l  #1,0xff0010
        rte
