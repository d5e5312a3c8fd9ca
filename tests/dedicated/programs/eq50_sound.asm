; 8085 sound program of a synthetic EQ50 packet (type 32; Z80 mnemonics of 8080
; instructions only): sets the 8155's gain and control ports and the tone-group
; volumes, keys one tone-generator voice in each group, starts a tone on the
; AY-3-8910, then idles. Every one of these registers reaches the board's mix.
	org 0
	di
	ld sp,0xE100		; stack in the 8155's RAM
	ld a,0x88
	out (0xE1),a		; gain: groups 0 and 1 at 8/15
	ld a,0x28
	out (0xE3),a		; control: solo outputs at 8/15, the second one on
	ld a,3
	out (0xE2),a		; port B: the next volume byte goes to both groups
	ld a,40
	ld (0xC0D0),a
	ld a,0x1F
	ld (0xC08C),a		; group 0: every octave sum, envelope held
	ld (0xC08D),a		; group 1 likewise
	ld a,0x80+40
	ld (0xC080),a		; voice 0 on
	ld a,0x80+52
	ld (0xC087),a		; voice 7 on
	ld hl,ay
ayset:	ld a,(hl)		; AY register, 0xFF ends the list
	cp 0xFF
	jp z,idle
	ld (0xC0A1),a
	inc hl
	ld a,(hl)
	ld (0xC0A0),a
	inc hl
	jp ayset
idle:	jp idle
ay:	db 7,0x3E, 0,0x80, 1,0, 8,12, 0xFF
