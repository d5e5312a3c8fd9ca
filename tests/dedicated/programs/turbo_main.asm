; Main CPU of a synthetic TURBO packet (type 12): fills the foreground characters,
; opens sprite channel 0 on every column and sets sprite entry 0, writes the sixteen
; score digits, then on every frame interrupt (IM 1, line 224) counts frames at
; 0xF000 and drives the road scroll, speed, RPM and sound ports with the count,
; reads and clears the collision flags and latches the wheel.
	org 0
	jp start

	ds 0x38-$               ; IM 1 entry
	push af
	ld a,(0xf000)
	inc a
	ld (0xf000),a
	ld (0xf800),a           ; road scroll
	ld (0xfa02),a           ; speed
	ld (0xfa01),a           ; RPM and voice 5's pitch
	ld (0xfa00),a           ; falling bits start voices
	ld a,(0xfe00)           ; collision flags
	ld (0xe800),a           ; cleared
	ld a,(0xfb00)           ; wheel since the last latch
	ld (0xb800),a
	pop af
	ei
	reti

start:	di
	ld sp,0xf7f0
	im 1
	ld a,0x80               ; all four 8255s to mode 0 outputs
	ld (0xf803),a
	ld (0xf903),a
	ld (0xfa03),a
	ld hl,0xe000            ; 28 character rows of 32 codes
	ld bc,0x0380
chars:	ld a,l
	rrca
	rrca
	ld (hl),a
	inc hl
	dec bc
	ld a,b
	or c
	jr nz,chars
	ld hl,0xb000            ; channel 0 drawn from entry 0 on every column
	ld b,0
mask:	ld (hl),0x01
	inc hl
	djnz mask
	ld hl,sprite
	ld de,0xa000
	ld bc,8
	ldir
	ld a,0x90               ; digits: write from index 0, auto-increment
	ld (0xfc01),a
	ld b,16
	ld a,0x12
digits:	ld (0xfc00),a
	add a,0x11
	daa
	djnz digits
	xor a
	ld (0xf000),a
	ei
idle:	halt
	jr idle

sprite:	db 0xff-40, 0xff-160, 0x80, 0x00, 0x01, 0x00, 0x00, 0x10
