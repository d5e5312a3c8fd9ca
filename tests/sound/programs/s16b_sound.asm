; Sound program of the System 16B-class end-to-end run (sound sub-board 3: YM2151 on
; ports 0/1, SegaPCM window at 0xF000, command latch on port 0xC0).
; Command 1 starts a YM2151 tone (channel 0, one carrier operator, key code 0x4A) and a
; one-shot SegaPCM ramp on channel 0; command 2 moves the tone to key code 0x5A.
        org 0
        ld sp,0xff00
        im 1
        ei
idle:   halt
        jr idle

        defs 0x38 - $
irq:    push af
        push bc
        push de
        push hl
        in a,(0xc0)
        cp 1
        call z,start_sound
        cp 2
        call z,second_note
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; Writes B (register, value) pairs from HL to the YM2151.
fm_pairs:
        ld a,(hl)
        out (0),a
        inc hl
        ld a,(hl)
        out (1),a
        inc hl
        djnz fm_pairs
        ret

start_sound:
        ld hl,fm_setup
        ld b,(fm_setup_end - fm_setup) / 2
        call fm_pairs
        ld hl,pcm_setup
        ld b,(pcm_setup_end - pcm_setup) / 2
pcm_loop:
        ld e,(hl)
        ld d,0xf0
        inc hl
        ld a,(hl)
        ld (de),a
        inc hl
        djnz pcm_loop
        ld a,1
        ret

second_note:
        ld hl,fm_second
        ld b,1
        call fm_pairs
        ld a,2
        ret

        include "ym2151_tone.inc"

pcm_setup:                      ; SegaPCM channel 0 (window offsets)
        defb 0x02,0x40          ; left volume
        defb 0x03,0x40          ; right volume
        defb 0x04,0x00          ; start address low
        defb 0x05,0x00          ; start address high
        defb 0x06,0x0f          ; end address high byte: 4 KB
        defb 0x07,0x44          ; frequency value 68: 8000 Hz source
        defb 0x86,0x02          ; key on, one-shot, bank 0
pcm_setup_end:

fm_second:
        defb 0x28,0x5a          ; key code: octave 5, note A
