; Sound CPU of a synthetic board type 3 packet: plays a steady tone on tone chip 0
; (channel 0, period 254: 4,000,000 / (32 x 254) = 492.1 Hz at full volume) and takes
; its four interrupts per frame.
	org 0
	di
	ld sp,0x87f0
	ld a,0x8e               ; latch tone 0, low bits 0xE
	ld (0xa000),a
	ld a,0x0f               ; bits 4-9: 0x0F -> period 0xFE
	ld (0xa000),a
	ld a,0x90               ; attenuation 0 on channel 0
	ld (0xa000),a
	im 1
	ei
idle:	halt
	jr idle

	ds 0x38-$             ; the IM 1 entry
	ei
	ret
