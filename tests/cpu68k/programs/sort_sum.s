| Bubble sort of sixteen signed words, a checksum over the sorted table, a TRAP into
| a handler that returns with RTE, then STOP. Linked at address 0.
        .text
        .long   0x00008000              | initial SSP
        .long   start                   | initial PC
        .org    0x80
        .long   trap0                   | TRAP #0
        .org    0x400
start:  lea     data,%a0
        moveq   #14,%d7                 | passes - 1
outer:  move.l  %a0,%a1
        moveq   #14,%d6                 | compares per pass - 1
inner:  move.w  (%a1)+,%d0
        cmp.w   (%a1),%d0
        ble.s   noswap
        move.w  (%a1),-2(%a1)
        move.w  %d0,(%a1)
noswap: dbf     %d6,inner
        dbf     %d7,outer
        lea     data,%a0
        moveq   #0,%d1
        moveq   #15,%d2
sum:    move.w  (%a0)+,%d0
        mulu.w  #3,%d0
        add.l   %d0,%d1
        rol.l   #5,%d1
        dbf     %d2,sum
        move.l  %d1,result
        movem.l %d1-%d2/%a0,-(%sp)
        moveq   #0,%d1
        trap    #0
        movem.l (%sp)+,%d1-%d2/%a0
        move.l  %d5,result+4
        stop    #0x2700
        bra.s   start
trap0:  moveq   #42,%d5
        rte
        .org    0x800
data:   .word   5, -3, 100, 7, 0, 32767, -32768, 12, 12, 99, -1, 4, 8, 1000, -500, 2
result: .long   0, 0
