; Synthetic Zaxxon-family main program (kinds 1, 2, 4, 5, 6): counts vblank
; interrupts, scrolls the background, fills video and sprite RAM, triggers the
; sample PPI (kinds 1-4) or sends commands to the sound board (kinds 5, 6).
frames:   equ 0x6000
        org 0
        jp start
        ds 0x38 - $, 0          ; z80asm does not pad on org
        jp vblank
        ds 0x100 - $, 0
start:
        ld sp, 0x6f00
        im 1
        ld a, 1
        ld (0xe0f0), a          ; latch B bit 0: vblank interrupt enable
        ld (0xe0fb), a          ; latch B bit 7: background on
        ld (0xc000), a          ; latch A bits 0-2: coin enables
        ld (0xc001), a
        ld (0xc002), a
        ld (0xc006), a          ; latch A bit 6: picture not flipped
        ld hl, 0x8000           ; characters: code = index
        ld b, 0
fill:   ld (hl), l
        inc hl
        ld (hl), l
        inc hl
        ld (hl), l
        inc hl
        ld (hl), l
        inc hl
        djnz fill
        ld hl, 0xa000           ; 32 sprites: y, code, colour, x
        ld b, 32
spr:    ld a, b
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
        inc hl
        djnz spr
        ei
idle:   jr idle

vblank:
        push af
        push hl
        ld a, 0
        ld (0xe0f0), a          ; acknowledge: clear the enable bit ...
        ld hl, (frames)
        inc hl
        ld (frames), hl
        ld a, l
        ld (0xe0f8), a          ; scroll low byte
        ld a, h
        ld (0xe0f9), a
        ld a, l
        ld (0x8000), a
        and 0x7f
        ld (0xe03c), a          ; sample PPI port A (kinds 1-4) or sound command (5, 6)
        rrca
        ld (0xe03d), a          ; port B
        ld a, (0xe03c)          ; sound board status (kinds 5, 6)
        ld a, (0xc000)          ; player 1
        ld a, (0xc100)          ; coin byte
        ld a, 1
        ld (0xe0f0), a          ; ... and set it again for the next frame
        pop hl
        pop af
        ei
        reti
