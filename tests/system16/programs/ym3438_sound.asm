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

        include "ym3438_tone.inc"
