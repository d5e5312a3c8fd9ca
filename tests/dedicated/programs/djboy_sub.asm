; Sub CPU (CPU 2) of a synthetic DJBOY packet: writes 64 sprites (16 x 16 tiles on a
; grid, colours 1-15, no chains) at 0xC000, a palette ramp at 0xD000-0xD7FF, and idles.
	org 0
	di
	ld sp,0xf000
	ld hl,0xc000
	ld b,64
	ld c,0
spr:	ld a,c
	and 0xf0
	or 0x10
	ld (hl),a               ; flags: colour, no chain
	inc hl
	ld a,c
	rlca
	rlca
	rlca
	rlca
	and 0xf0
	add a,8
	ld (hl),a               ; x: (c & 15) x 16 + 8
	inc hl
	ld a,c
	and 0xf0
	add a,16
	ld (hl),a               ; y: (c >> 4) x 16 + 16
	inc hl
	ld (hl),c               ; tile code c
	inc hl
	ld (hl),0
	inc hl
	inc hl
	inc hl
	inc hl
	inc c
	djnz spr
	ld hl,0xd000
	ld bc,0x0800
pal:	ld a,l
	xor h
	rlca
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,pal
idle:	jr idle
