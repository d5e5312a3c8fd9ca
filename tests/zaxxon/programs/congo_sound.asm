; Synthetic kind-3 sound program: sets up both tone chips, then copies the sound
; latch to the sample PPI (ports B and C) and to chip 1's tone period.
        org 0
        jp start
        ds 0x38 - $, 0          ; z80asm does not pad on org
        jp vblank
        ds 0x100 - $, 0
start:
        ld sp, 0x4800
        im 1
        ld hl, init0
        ld b, 8
i0:     ld a, (hl)
        ld (0x6000), a          ; chip 0
        ld (0xa000), a          ; chip 1
        inc hl
        djnz i0
        ei
loop:   ld a, (0x8000)          ; sound latch
        ld (0x8001), a          ; PPI port B
        ld (0x8002), a          ; PPI port C
        and 0x0f
        or 0xa0
        ld (0xa000), a          ; chip 1 tone 1 period low nibble
        jr loop
init0:  db 0x8f, 0x08, 0x90, 0xa4, 0x1f, 0xb2, 0xe4, 0xf3
vblank:
        ei
        reti
