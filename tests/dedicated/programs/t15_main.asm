; Main CPU of a synthetic type 15 (T3) packet: fills the tile RAM, sets sprite entry
; 0 and its start column, writes the score digits and turns the sound gate on; on
; every frame interrupt (IM 1, line 224) it counts frames at 0xB000 and pulses the
; sound ports of PPI 1 with the count.
	org 0
	jp start

	ds 0x38-$               ; IM 1 entry
	push af
	ld a,(0xb000)
	inc a
	ld (0xb000),a
	or 0x80
	ld (0xf002),a           ; PPI 1 port C: rising bits start voices
	ld (0xf001),a           ; PPI 1 port B: the looping voices and their gains
	pop af
	ei
	ret

start:	di
	ld sp,0xb7f0
	im 1
	ld a,0x80
	ld (0xe803),a           ; PPI 0 and PPI 1: mode 0 outputs
	ld (0xf003),a
	ld hl,0xe000            ; tile RAM: 28 rows of 32 codes
	ld bc,0x0380
tiles:	ld a,l
	and 0x3f
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,tiles
	ld hl,sprite
	ld de,0xa400
	ld bc,8
	ldir
	ld a,0x01               ; entry 0 starts at column 64
	ld (0xa000+2*64),a
	ld a,0x90
	ld (0xf801),a           ; digits from index 0, auto-increment
	ld b,16
	ld a,0x01
digits:	ld (0xf800),a
	add a,0x13
	daa
	djnz digits
	ld a,0x80
	ld (0xf002),a           ; PPI 1 port C bit 7: sound on
	xor a
	ld (0xb000),a
	ei
idle:	halt
	jr idle

sprite:	db 0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
