| The System C2 input run: the script puts the input ports on the I/O chip's registers
| (bank 0x80: player 1 at 0x800003, panel at 0x800005, DIP 1 at 0x800009, DIP 2 at
| 0x80000B). The program copies them into the work RAM over and over (+4 player 1,
| +5 panel, +6 DIP 1, +7 DIP 2) and counts its loops at +0 (long).
        .text
        .long   0x00FFF000              | initial supervisor stack
        .long   start                   | initial PC
        .org    0x400
start:  move.w  #0x2700,%sr
        lea     0xFF0000,%a5
loop:   addq.l  #1,(%a5)
        move.b  0x800003,4(%a5)
        move.b  0x800005,5(%a5)
        move.b  0x800009,6(%a5)
        move.b  0x80000B,7(%a5)
        bra.s   loop
