| CPU 1 of the end-to-end run: spins; its level-4 handler returns at once.
        .text
        .long   0x00FFE000
        .long   start
        .org    0x70
        .long   level4
        .org    0x400
start:  move.w  #0x2000,%sr
spin:   bra.s   spin
level4: rte
