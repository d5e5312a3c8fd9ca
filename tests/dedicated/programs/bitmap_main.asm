; Main CPU of a synthetic bitmap board packet (type 13): fills the 128 x 192 bitmap
; at 0x8000, then on every frame interrupt (IM 1, line 191) counts frames at 0x8700,
; changes the two colours with the count and reads the input port.
	org 0
	di
	ld sp,0x87f0
	im 1
	ld hl,0x8000
	ld bc,0x0600            ; 96 rows of 16 bytes
fill:	ld a,l
	xor h
	rlca
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,fill
	ld a,0x0e               ; set pixels colour 6, clear pixels colour 1
	out (0),a
	xor a
	ld (0x8700),a
	ei
idle:	halt
	jr idle

	ds 0x38-$
	push af
	ld a,(0x8700)
	inc a
	ld (0x8700),a
	and 0x3f
	out (0),a
	in a,(0)
	ld (0x8701),a
	pop af
	ei
	ret
