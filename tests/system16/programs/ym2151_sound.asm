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

        include "ym2151_tone.inc"
