; Main CPU of a synthetic type 16 (T3, second variant) packet: sets PPI 0 port A to
; the handshake mode, fills the tile RAM, sets sprite entry 0 (lines 96-159) and its
; start column, writes the score digits; on every frame interrupt (IM 1, line 224) it
; counts frames at 0xF800, hands the count to the second CPU through PPI 0 port A and
; pulses the sound ports of PPI 1 with it.
	org 0
	jp start

	ds 0x38-$               ; IM 1 entry
	push af
	ld a,(0xf800)
	inc a
	ld (0xf800),a
	ld (0xc800),a           ; PPI 0 port A: the command; interrupts the second CPU
	ld (0xd000),a           ; PPI 1 port A: falling bits 6 and 7 start voice 0
	or 0x80
	ld (0xd001),a           ; PPI 1 port B: bit 7 sound on, falling bits start voices
	pop af
	ei
	ret

T3_TILES:	equ 0xc000
T3_SPRITES:	equ 0xe400
T3_SPRITE_X:	equ 0xe000
T3_DIGITS:	equ 0xd800

start:	di
	ld sp,0xfff0
	im 1
	ld a,0xc0
	ld (0xc803),a           ; PPI 0: port A in the handshake mode
	ld a,0x80
	ld (0xd003),a           ; PPI 1: mode 0 outputs
	include "t3_picture.inc"
	xor a
	ld (0xf800),a
	ei
idle:	halt
	jr idle

sprite:	db 0xa0, 0x5f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
