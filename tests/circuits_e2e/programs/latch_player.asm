; Plays a table of timed port writes, then idles. The table is not part of this program:
; the test puts it at 0x0100 of the packet's main-CPU regions. At 0x0100 a word N, the
; passes of the 26-cycle inner loop that make one delay unit; then entries of four bytes:
; the delay before the write in units (word; 0xFFFF ends the table), the port, the value.
; No stack, no RAM and no interrupts, so it runs on any board's Z80 memory map.
	org 0
	di
	ld ix,0x0102
next:	ld e,(ix+0)
	ld d,(ix+1)
	ld a,d
	and e
	inc a
	jr z,done               ; 0xFFFF: the end
delay:	ld a,d
	or e
	jr z,write
	ld hl,(0x0100)
inner:	dec hl                  ; 6 + 4 + 4 + 12 cycles a pass
	ld a,h
	or l
	jr nz,inner
	dec de
	jr delay
write:	ld b,0
	ld c,(ix+2)
	ld a,(ix+3)
	out (c),a
	ld de,4
	add ix,de
	jr next
done:	jr done
