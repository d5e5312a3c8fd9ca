| 68000 program of the System 18 light-gun NVRAM run. At start it copies the first 16
| bytes of work RAM (what "LGHOST.NVR" gave back, if anything) to 0xFF8000, outside
| the 16 KB the file holds, and then writes its mark, 16 bytes 0x10, 0x11 ... 0x1F,
| to the start of work RAM and the long 0xC0DEF00D at 0xFF3FFC, the file's last bytes.
        .include "vectors68k.inc"         | stack, start, level-4 autovector; code from 0x400
start:  lea     0xff0000,%a0
        lea     0xff8000,%a1
        moveq   #3,%d0
copy:   move.l  (%a0)+,(%a1)+
        dbra    %d0,copy
        move.l  0xff3ffc,0xff8010
        lea     0xff0000,%a0
        moveq   #0x10,%d1
        moveq   #15,%d0
mark:   move.b  %d1,(%a0)+
        addq.b  #1,%d1
        dbra    %d0,mark
        move.l  #0xc0def00d,0xff3ffc
        move.w  #0x2000,%sr
spin:   bra.s   spin
level4: addq.l  #1,0xff8020
        rte
