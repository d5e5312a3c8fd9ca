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

T3_TILES:	equ 0xe000
T3_SPRITES:	equ 0xa400
T3_SPRITE_X:	equ 0xa000
T3_DIGITS:	equ 0xf800

start:	di
	ld sp,0xb7f0
	im 1
	ld a,0x80
	ld (0xe803),a           ; PPI 0 and PPI 1: mode 0 outputs
	ld (0xf003),a
	include "t3_picture.inc"
	ld a,0x80
	ld (0xf002),a           ; PPI 1 port C bit 7: sound on
	xor a
	ld (0xb000),a
	ei
idle:	halt
	jr idle

sprite:	db 0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
