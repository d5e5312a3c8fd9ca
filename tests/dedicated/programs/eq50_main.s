| 68000 program of a synthetic EQ50 packet (type 32): fills the text RAM (odd bytes
| of 0x80000) and the playfield RAM with a ramp, then on every level-1 interrupt
| counts frames in its work RAM and sends the count to the sound CPU's latch, and
| on every level-2 interrupt writes the count to the scroll register.
	.org 0
	.long 0x40800
	.long start
	.org 0x64
	.long irq1
	.long irq2
	.org 0x100
start:
	lea 0x80001,%a0
	move.w #0x7ff,%d0
1:	move.b %d0,(%a0)
	addq.l #2,%a0
	dbra %d0,1b
	lea 0xc0000,%a0
	move.w #0xfff,%d0
2:	move.b %d0,(%a0)+
	dbra %d0,2b
	move.w #0x2000,%sr
3:	bra.s 3b
irq1:
	addq.w #1,0x40000
	move.b 0x40001,0x180001
	rte
irq2:
	move.b 0x40001,0x1c0001
	rte
