; Sound program of the road-board end-to-end runs on the YM2151 kinds (Out Run, X-board,
; Y-board): RAM at 0xF800-0xFFFF, the YM2151 on ports 0 and 1, the command on port 0x40.
; It marks its start at 0xF900, polls the command port until a command arrives, keeps it
; at 0xF901, starts a YM2151 tone (channel 0, one carrier operator, key code 0x4A) and
; marks that at 0xF902.
        org 0
        di
        ld a,0x5a
        ld (0xf900),a
poll:   in a,(0x40)
        or a
        jr z,poll
        ld (0xf901),a
        ld hl,fm_setup
        ld b,(fm_setup_end - fm_setup) / 2
fm:     ld a,(hl)
        out (0),a
        inc hl
        ld a,(hl)
        out (1),a
        inc hl
        djnz fm
        ld a,0xa5
        ld (0xf902),a
idle:   jr idle

        include "ym2151_tone.inc"
