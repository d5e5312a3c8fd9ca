| CPU 2 of the road-board end-to-end runs: counts its rounds at 0xFF0008 and its
| level-4 interrupts at 0xFF0018 of the shared work RAM.
        .text
        .long   0x00FFD000            | initial supervisor stack, apart from the others'
        .long   start                   | initial PC
        .org    0x70
        .long   level4                  | level-4 autovector
        .org    0x400
start:  move.w  #0x2000,%sr             | supervisor, interrupts enabled
loop:   addq.l  #1,0xff0008
        bra.s   loop
level4: addq.l  #1,0xff0018
        rte
