; 8080 program of a synthetic ST50 packet (type 30; 8080 instructions only): a
; character row and its pattern, the sight cross, the motor, a beam started every
; frame, and a score that counts frames, all from its RST 7 frame interrupt.
	org 0
	jp start
	ds 0x38-$
	push af
	push hl
	ld hl,0x4000
	inc (hl)		; frame count
	ld a,(hl)
	and 15
	ld (0x6060),a		; score digits 0 and 1
	ld (0x6061),a
	ld a,1
	ld (0x6040),a		; start the beam
	pop hl
	pop af
	ei
	ret
start:	ld sp,0x4080
	ld hl,0xb000		; 32 codes a row, 32 rows
fill:	ld a,l
	and 0x1f
	ld (hl),a
	inc hl
	ld a,h
	cp 0xb4
	jp nz,fill
	ld hl,0xb800		; character patterns: every code an alternating pattern
pat:	ld a,l
	and 1
	jp z,even
	ld a,0x5a
	jp put
even:	ld a,0xa5
put:	ld (hl),a
	inc hl
	ld a,h
	cp 0xb9
	jp nz,pat
	ld a,1
	ld (0x6002),a		; sight cross
	ld (0x6016),a		; motor on
	ld a,0x55
	ld (0x6030),a		; speed 9
	ei
idle:	jp idle
