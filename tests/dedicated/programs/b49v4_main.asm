; 8080 program of a synthetic BOARD49 variant-4 packet (type 29; Z80 mnemonics of
; 8080 instructions only). This variant draws from characters in RAM: the program
; writes 32 character patterns at 0x8800 and a screen of codes 0-31 at 0x8000, then
; every pass bumps the first code, reads both input ports and writes a counter to
; the sample port (port bit 2), whose rising bits 0-3 start the recorded voices.
	org 0
	ld sp,0x8800		; below the character patterns
	ld hl,0x8800
chars:	ld a,l			; pattern byte: its own address
	ld (hl),a
	inc hl
	ld a,h
	cp 0x89
	jp nz,chars
	ld hl,0x8000
fill:	ld a,l
	and 31
	ld (hl),a
	inc hl
	ld a,h
	cp 0x84
	jp nz,fill
	ld b,0
loop:	ld a,(0x8000)
	inc a
	and 31
	ld (0x8000),a
	in a,(1)
	in a,(8)
	inc b
	ld a,b
	out (4),a
	ld de,1500		; about 36,000 cycles: a frame and a bit
wait:	dec de
	ld a,d
	or e
	jp nz,wait
	jp loop
