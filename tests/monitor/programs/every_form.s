| Every 68000 instruction form with each operand mode it takes, for the comparison of
| the monitor's disassembler with binutils' (assembled for the plain 68000).
        .text
        .org    0x400
| Operand modes, as sources and as destinations.
        .irp    src,%d1,%a1,(%a1),(%a1)+,-(%a1),0x1234(%a1),-2(%a1),0x1234.w,0x8000.w,0x123456,#0x1234
        move.w  \src,%d0
        .endr
        move.w  0x12(%a1,%d2.w),%d0
        move.w  -0x80(%a1,%a2.l),%d0
        move.w  (.+0x20,%pc),%d0
        move.w  (.-0x10,%pc,%d3.w),%d0
        .irp    dst,%d1,(%a1),(%a1)+,-(%a1),0x1234(%a1),0x1234.w,0x123456
        move.l  %d0,\dst
        move.b  #0x12,\dst
        .endr
        move.l  %d0,0x12(%a1,%d2.w)
        move.b  #0x12,-2(%a1,%a2.l)
        movea.w %d0,%a1
        movea.l (%a0)+,%a2
        move.l  #0x12345678,0xff0000
| Line 0: immediates, bit operations, movep.
        .irp    op,ori,andi,subi,addi,eori,cmpi
        \op\().b #0x12,%d0
        \op\().w #0x1234,(%a0)
        \op\().l #0x12345678,0x10(%a1)
        .endr
        ori.b   #0x12,%ccr
        ori.w   #0x2700,%sr
        andi.b  #0xfe,%ccr
        andi.w  #0xf8ff,%sr
        eori.b  #1,%ccr
        eori.w  #0x0700,%sr
        .irp    op,btst,bchg,bclr,bset
        \op     #3,%d4
        \op     #7,(%a0)
        \op     %d1,%d4
        \op     %d1,0x10(%a0)
        .endr
        movep.w %d1,4(%a2)
        movep.l %d1,-4(%a2)
        movep.w 8(%a3),%d2
        movep.l 0(%a3),%d3
| Line 4.
        .irp    op,negx,clr,neg,not,tst
        \op\().b %d0
        \op\().w (%a0)
        \op\().l 0x1234.w
        .endr
        move.w  %sr,%d0
        move.w  %d0,%ccr
        move.w  #0x2700,%sr
        move.w  (%a1),%sr
        nbcd    %d0
        nbcd    (%a0)+
        swap    %d1
        pea     (%a0)
        pea     0x10(%a1)
        ext.w   %d1
        ext.l   %d2
        movem.w %d0-%d2/%a0,-(%sp)
        movem.l %d0/%a7,-(%a6)
        movem.l %d0-%d7/%a0-%a6,(%a0)
        movem.w (%sp)+,%d0-%d2/%a0
        movem.l 0x10(%a1),%d3/%a4
        tas     %d0
        tas     (%a0)
        illegal
        trap    #0
        trap    #15
        link    %a6,#-8
        link    %a5,#0x100
        unlk    %a6
        move.l  %a0,%usp
        move.l  %usp,%a3
        reset
        nop
        stop    #0x2700
        rte
        rts
        rtr
        jsr     (%a0)
        jsr     0x123456
        jmp     0x10(%a1)
        jmp     0x1234.w
        chk.w   %d1,%d0
        chk.w   (%a0),%d7
        lea     (%a0),%a1
        lea     0x123456,%a2
        lea     (.+0x10,%pc),%a3
| Line 5: quick forms, set and loop.
        addq.b  #1,%d0
        addq.w  #8,%a1
        addq.l  #3,(%a0)
        subq.b  #8,%d7
        subq.w  #2,%a2
        subq.l  #7,0x10(%a0)
        .irp    cc,t,f,hi,ls,cc,cs,ne,eq,vc,vs,pl,mi,ge,lt,gt,le
        s\cc    %d0
        s\cc    (%a1)+
        db\cc   %d1,.
        .endr
| Line 6: branches, short and word.
        .irp    cc,ra,sr,hi,ls,cc,cs,ne,eq,vc,vs,pl,mi,ge,lt,gt,le
        b\cc\().s .+0x20
        b\cc\().w .+0x200
        .endr
| Line 7.
        moveq   #-1,%d0
        moveq   #0x7f,%d7
| Lines 8, 9, B, C, D.
        .irp    op,or,and,sub,add
        \op\().b %d1,%d0
        \op\().w (%a0),%d0
        \op\().l #0x12345678,%d0
        \op\().b %d0,(%a1)
        \op\().w %d0,0x10(%a1)
        \op\().l %d0,-(%a1)
        .endr
        .irp    op,cmp
        \op\().b %d1,%d0
        \op\().w (%a0),%d0
        \op\().l #0x12345678,%d0
        .endr
        eor.b   %d0,%d1
        eor.w   %d0,(%a1)
        eor.l   %d0,0x1234.w
        .irp    op,suba,adda,cmpa
        \op\().w %d0,%a1
        \op\().l (%a0),%a2
        \op\().w #0x1234,%a3
        .endr
        divu.w  %d1,%d0
        divs.w  (%a0),%d1
        mulu.w  #0x10,%d2
        muls.w  %d3,%d4
        sbcd    %d1,%d0
        sbcd    -(%a1),-(%a0)
        abcd    %d1,%d0
        abcd    -(%a1),-(%a0)
        .irp    op,subx,addx
        \op\().b %d1,%d0
        \op\().w -(%a1),-(%a0)
        \op\().l %d2,%d3
        .endr
        cmpm.b  (%a0)+,(%a1)+
        cmpm.w  (%a2)+,(%a3)+
        cmpm.l  (%a4)+,(%a5)+
        exg     %d0,%d1
        exg     %a0,%a1
        exg     %d2,%a3
| Line E: register shifts (count and register forms) and memory shifts.
        .irp    op,asr,asl,lsr,lsl,roxr,roxl,ror,rol
        \op\().b #1,%d0
        \op\().w #8,%d1
        \op\().l %d2,%d3
        \op\().w (%a0)
        .endr
        rts
