; Synthetic kind-6 sound program: sets up both tone chips (the chips take the data
; bits reversed, so every byte is written mirrored), then follows the commands the
; main CPU sends through the PPI (read in the NMI handler) with chip 1's tone period.
        org 0
        jp start
        ds 0x38 - $, 0
        ei
        reti
        ds 0x66 - $, 0
        push af
        ld a, (0xe000)          ; the command, and the handshake
        ld (0x8000), a
        pop af
        retn
        ds 0x100 - $, 0
start:  ld sp, 0x8800
        im 1
        ld hl, init
        ld b, 8
i0:     ld a, (hl)
        ld (0xa000), a
        ld (0xc000), a
        inc hl
        djnz i0
        ei
loop:   ld a, (0x8000)
        and 0x0f
        or 0xa0                 ; chip 1 tone 1 period, mirrored below
        ld c, a
        ld b, 8
        xor a
rev:    rr c
        rla
        djnz rev
        ld (0xc000), a
        jr loop
; latch tone 0 period 0x08F, volume 0; tone 1 volume 2; noise white rate 2 volume 3,
; each byte mirrored
init:   db 0xf1, 0x10, 0x09, 0x25, 0xf8, 0x4d, 0x27, 0xcf
