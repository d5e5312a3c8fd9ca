; Second CPU of a synthetic type 16 packet: on every interrupt (IM 1, raised by the
; main CPU's handshake write) it takes the command from its port and sets one bit of
; the overlay (its writes below 0xE000), one line and one column further each time.
	org 0
	jp start

	ds 0x38-$               ; IM 1 entry
	push af
	push hl
	in a,(0)                ; the command; clears the request
	ld hl,(0xe000)
	ld (hl),1
	inc h
	inc l
	ld (0xe000),hl
	pop hl
	pop af
	ei
	ret

start:	di
	ld sp,0xe7f0
	im 1
	ld hl,0x4000            ; line 64, column 0
	ld (0xe000),hl
	ei
idle:	halt
	jr idle
