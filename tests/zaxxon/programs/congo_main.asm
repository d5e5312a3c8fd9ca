; Synthetic kind-3 main program: vblank counter, scroll, characters with colours,
; a sprite DMA every frame and a sound-latch command for the sound CPU.
frames:   equ 0x8000
table:    equ 0x8100
        org 0
        jp start
        ds 0x38 - $, 0          ; z80asm does not pad on org
        jp vblank
        ds 0x100 - $, 0
start:
        ld sp, 0x8f00
        im 1
        ld a, 1
        ld (0xc01f), a          ; latch A bit 7: vblank interrupt enable
        ld (0xc01d), a          ; latch A bit 5: background on
        ld (0xc01e), a          ; latch A bit 6: not flipped
        ld (0xc018), a          ; coin enables
        ld hl, 0xa000           ; characters and colours
        ld b, 0
fill:   ld (hl), l
        set 2, h
        ld (hl), b
        res 2, h
        inc hl
        ld (hl), l
        set 2, h
        ld (hl), b
        res 2, h
        inc hl
        ld (hl), l
        set 2, h
        ld (hl), b
        res 2, h
        inc hl
        ld (hl), l
        set 2, h
        ld (hl), b
        res 2, h
        inc hl
        djnz fill
        ld hl, table            ; 32 records, 32 bytes apart: entry, y, code, colour, x
        ld b, 0
rec:    ld (hl), b
        inc hl
        ld a, b
        add a, a
        add a, a
        add a, a
        ld (hl), a
        inc hl
        ld (hl), b
        inc hl
        ld (hl), b
        inc hl
        ld (hl), a
        ld de, 28
        add hl, de
        inc b
        ld a, b
        cp 32
        jr nz, rec
        ei
idle:   jr idle

vblank:
        push af
        push hl
        ld a, 0
        ld (0xc01f), a
        ld hl, (frames)
        inc hl
        ld (frames), hl
        ld a, l
        ld (0xc028), a          ; scroll
        ld a, h
        ld (0xc029), a
        ld a, 0x00
        ld (0xc030), a          ; DMA source 0x8100, 32 records
        ld a, 0x81
        ld (0xc031), a
        ld a, 31
        ld (0xc032), a
        ld a, 1
        ld (0xc033), a
        ld a, l
        ld (0xc038), a          ; sound latch
        ld a, (0xc000)
        ld a, (0xc008)
        ld a, 1
        ld (0xc01f), a
        pop hl
        pop af
        ei
        reti
