; Main CPU of a synthetic DJBOY packet (type 27): fills the background tile RAM at
; 0xB000-0xBFFF (codes and attributes) and counts passes at 0xE000 with interrupts off.
	org 0
	di
	ld sp,0xf000
	ld hl,0xb000
	ld bc,0x1000
fill:	ld a,l
	rrca
	add a,h
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,fill
loop:	ld hl,0xe000
	inc (hl)
	jr loop
