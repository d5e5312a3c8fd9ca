; Sound program of the System 18-class end-to-end run (sound sub-board 1 on System 18:
; YM3438 chip 0 on ports 0x80/0x81, the bank register on port 0xA0 with the sound ROM's
; window at 0xA000, the RF5C68 registers at 0xC000 and its wave window at 0xD000, the
; command latch on port 0xC0).
; Command 1: a YM3438 tone on channel 1 (one carrier operator, block 4, F-number 0x26A)
; and an RF5C68 ramp: 256 wave bytes copied from the ROM at 0x10000, ended by a loop
; marker, played by channel 0 one byte per chip step. Command 2 keys the ramp off.
        org 0
        ld sp,0x9f00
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
        call z,stop_ramp
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

start_sound:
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
        ld a,8                  ; ROM window at 0x10000
        out (0xa0),a
        xor a
        ld (0xc007),a           ; wave bank 0, not sounding
        ld hl,0xa000
        ld de,0xd000
        ld bc,256
        ldir
        ld a,0xff
        ld (de),a               ; the loop marker after the ramp
        ld hl,pcm_setup
        ld b,(pcm_setup_end - pcm_setup) / 2
pcm_loop:
        ld e,(hl)
        ld d,0xc0
        inc hl
        ld a,(hl)
        ld (de),a
        inc hl
        djnz pcm_loop
        ld a,1
        ret

stop_ramp:
        ld a,0xff
        ld (0xc008),a           ; every channel off
        ld a,2
        ret

        include "ym3438_tone.inc"

pcm_setup:                      ; RF5C68 registers (offsets in the 0xC000 window)
        defb 0x07,0xc0          ; sounding, channel 0
        defb 0x00,0xff          ; envelope
        defb 0x01,0xff          ; pan: both outputs
        defb 0x02,0x00          ; step: one byte per chip step
        defb 0x03,0x08
        defb 0x04,0x00          ; loop start 0xD000's first byte: wave address 0
        defb 0x05,0x00
        defb 0x06,0x00          ; start page 0
        defb 0x08,0xfe          ; channel 0 on
pcm_setup_end:
