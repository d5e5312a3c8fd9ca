; Sound program of the System 16A and 16B end-to-end runs (YM2151 on ports 0/1, the
; command latch on port 0xC0). Command 1 keys a YM2151 tone: channel 0, one carrier
; operator, key code 0x4A. Its stack lies at the top of memory, which the System 16A
; and streamed-speech maps leave to the Z80's own image.
        org 0
        ld sp,0xff00
        im 1
        ei
idle:   halt
        jr idle

        defs 0x38 - $
irq:    push af
        push bc
        push hl
        in a,(0xc0)
        cp 1
        call z,start_tone
        pop hl
        pop bc
        pop af
        ei
        reti

start_tone:
        ld hl,fm_setup
        ld b,(fm_setup_end - fm_setup) / 2
fm_loop:
        ld a,(hl)
        out (0),a
        inc hl
        ld a,(hl)
        out (1),a
        inc hl
        djnz fm_loop
        ret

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
