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

fm_setup:
        defb 0x20,0xc7          ; channel 0: both outputs, no feedback, algorithm 7
        defb 0x28,0x4a          ; key code: octave 4, note A
        defb 0x30,0x00          ; key fraction 0
        defb 0x40,0x01          ; M1: detune 0, multiple 1
        defb 0x60,0x10          ; M1 total level
        defb 0x68,0x7f          ; M2, C1, C2 silent
        defb 0x70,0x7f
        defb 0x78,0x7f
        defb 0x80,0x1f          ; M1 attack rate 31
        defb 0xa0,0x00          ; M1 decay 1 rate 0
        defb 0xc0,0x00          ; M1 decay 2 rate 0
        defb 0xe0,0x0f          ; M1 sustain level 0, release 15
        defb 0x08,0x08          ; key on: channel 0, M1
fm_setup_end:
