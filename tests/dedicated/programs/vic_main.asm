; Main CPU of a synthetic VIC Dual packet (type 14, no interrupts): draws a character
; screen (codes at 0x8000, patterns at 0x8800), then loops: every pass reads the
; input ports, writes sound group 0 and group 1 (port bits 0 and 1) with a changing
; pattern that keeps group 1 bit 4 set (the music CPU runs) and waits about a tenth
; of a second. The value at 0x8700 counts the passes.
	org 0
	ld sp,0x8800
	ld hl,0x8800            ; patterns: 256 codes x 8 rows
	ld bc,0x0800
pat:	ld a,l
	rrca
	xor h
	and l
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,pat
	ld hl,0x8000            ; screen codes: 28 rows of 32
	ld bc,0x0380
scr:	ld a,l
	add a,a
	add a,l
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,scr
	xor a
	ld (0x8700),a
	ld e,0xfe
loop:	in a,(0)
	in a,(1)
	in a,(3)
	in a,(9)
	ld a,e
	rlca
	ld e,a
	out (1),a               ; group 0
	or 0x10
	out (2),a               ; group 1
	ld a,(0x8700)
	inc a
	ld (0x8700),a
	ld bc,0x0280            ; ~ 3,200 x 26 cycles
wait:	dec bc
	ld a,b
	or c
	jr nz,wait
	jr loop
