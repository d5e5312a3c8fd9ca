; Sound program of the System 18 end-to-end run (YM3438 chip 0 on ports 0x80/0x81, the
; command latch on port 0xC0). Command 1 keys a YM3438 tone (channel 1, one carrier
; operator, block 4, F-number 0x26A) and writes 0x5A to port 0xC0, the byte for the
; main CPU.
        org 0
        ld sp,0x9f00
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
        out (0x80),a
        inc hl
        ld a,(hl)
        out (0x81),a
        inc hl
        djnz fm_loop
        ld a,0x5a
        out (0xc0),a            ; the byte for the main CPU
        ret

fm_setup:
        defb 0x22,0x00          ; LFO off
        defb 0x27,0x00          ; timers off
        defb 0x28,0x00          ; channel 1 key off
        defb 0x30,0x01          ; operator 1: detune 0, multiple 1
        defb 0x40,0x00          ; operator 1 total level 0
        defb 0x44,0x7f          ; operators 3, 2, 4 silent
        defb 0x48,0x7f
        defb 0x4c,0x7f
        defb 0x50,0x1f          ; operator 1 attack rate 31
        defb 0x60,0x00
        defb 0x70,0x00
        defb 0x80,0x0f          ; sustain level 0, release 15
        defb 0xb0,0x07          ; algorithm 7, no feedback
        defb 0xb4,0xc0          ; both outputs
        defb 0xa4,0x22          ; block 4, F-number bits 8-10
        defb 0xa0,0x6a          ; F-number bits 0-7
        defb 0x28,0x10          ; key on: channel 1, operator 1
fm_setup_end:
