| The synthetic game of the monitor runs: it fills six words of work RAM in a loop,
| then meets an opcode the interpreter does not implement (0x4E7A), which opens the
| debug monitor (or, in an automated run, writes the report and its dumps).
        .text
        .long   0x00FFF000              | initial supervisor stack
        .long   start                   | initial PC
        .org    0x400
start:  moveq   #5,%d0
        lea     0xff0000,%a0
loop:   move.w  %d0,(%a0)+
        addq.l  #1,%d1
        dbra    %d0,loop
        .word   0x4e7a                  | not implemented: the report and the monitor
        bra.s   start
        .org    0x1230
        .ascii  "VELDRANE MONITOR 0123456789 ~test"
