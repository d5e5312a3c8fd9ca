; 8080 program of a synthetic BOARD49 packet (type 29; Z80 mnemonics of 8080
; instructions only): fills video RAM with character codes 0-31 along each row,
; sets the tone byte, then every pass bumps the first code of the screen (each
; write waits for the vertical blank) and toggles the tone between two pitches.
	org 0
	ld sp,0x9080
	ld hl,0x8000
fill:	ld a,l
	and 31
	ld (hl),a
	inc hl
	ld a,h
	cp 0x84
	jp nz,fill
	ld a,0x80
	out (2),a
	ld b,0
loop:	ld hl,0x8000
	ld a,(hl)
	inc a
	and 31
	ld (hl),a		; held until line 224
	inc b
	ld a,b
	and 0x40
	add a,0x80
	out (2),a
	jp loop
