| The System 24 end-to-end game: one code image that both CPUs start from at the same
| reset vectors. The first CPU to run takes a lock byte in the shared work RAM (TAS) and
| becomes the main program, the other finds the lock taken and becomes the sub program.
| Each keeps its own block of the work RAM in A5 and its own stack:
|   +0 loop counter (long), +4 level-4 interrupts handled (long), +8 the program's mark.
| The main program also copies the input ports of the I/O bank 0xC4 into its block
| (+16 player 1 at 0x1003, +17 DIP 1 at 0x2003, +18 DIP 2 at 0x2001, +19 panel at 0x1001)
| and sends sound code 0x20 once through the sound-command bank 0xFE (offset 7).
        .text
        .long   0x00FFF000              | initial stack (left at once by both programs)
        .long   start                   | initial PC
        .org    0x70
        .long   level4                  | level-4 autovector
        .org    0x400
start:  tas     0xFF8000                | the lock: clear for the first CPU only
        bne.s   sub
main:   lea     0xFFF000,%sp
        lea     0xFF0000,%a5
        move.b  #0xA0,8(%a5)
        move.w  #0x2000,%sr             | supervisor, interrupts on
mloop:  addq.l  #1,(%a5)
        move.b  0xC41003,16(%a5)
        move.b  0xC42003,17(%a5)
        move.b  0xC42001,18(%a5)
        move.b  0xC41001,19(%a5)
        tst.b   9(%a5)
        bne.s   mloop
        move.b  #0x20,0xFE0007          | sound code 0x20: its sample plays
        st      9(%a5)
        bra.s   mloop
sub:    lea     0xFFE000,%sp
        lea     0xFF0100,%a5
        move.b  #0xB1,8(%a5)
        move.w  #0x2000,%sr
sloop:  addq.l  #1,(%a5)
        bra.s   sloop
level4: addq.l  #1,4(%a5)               | the interrupted CPU's own block
        rte
