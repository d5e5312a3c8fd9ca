; Main CPU of a synthetic board type 3 packet: fills the tilemap (28 rows of 32
; code/attribute pairs at 0xF000), then on every frame interrupt (IM 1, line 240)
; counts frames at 0xC000 and scrolls tile row 0 by the count.
	org 0
	di
	ld sp,0xc1f0
	im 1
	ld hl,0xf000
	ld de,0x0700            ; 28 rows x 64 bytes
fill:	ld a,l
	rrca
	ld (hl),a               ; tile code
	inc hl
	ld a,h
	and 0x1c                ; colour bits 2-4 from the row
	ld (hl),a
	inc hl
	dec de
	dec de
	ld a,d
	or e
	jr nz,fill
	xor a
	ld (0xc000),a
	ei
idle:	halt
	jr idle

	ds 0x38-$             ; the IM 1 entry
	push af
	ld a,(0xc000)
	inc a
	ld (0xc000),a
	ld (0xf7e0),a           ; row scroll of tile row 0
	pop af
	ei
	ret
