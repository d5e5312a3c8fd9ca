; Synthetic G-80 raster main program, assembled once per kind (the symbol `kind` is
; set by the including file). Counts vblank interrupts at 0xC800, draws characters
; and colours, sets up each kind's background and sound board and pokes the sound
; ports every frame. No LD (nn),A: the security chip would move those writes.
frames:   equ 0xc800
        org 0
        jp start
        ds 0x38 - $, 0
        jp vblank
        ds 0x66 - $, 0
        retn
        ds 0x100 - $, 0
start:  ld sp, 0xcf00
        im 1
        ld hl, 0xe000           ; video RAM: code = low address byte
        ld b, 0
vram:   ld (hl), l
        inc hl
        ld (hl), l
        inc hl
        ld (hl), l
        inc hl
        ld (hl), l
        inc hl
        djnz vram
        ld hl, 0xe800           ; plane 0
        call planes
        ld hl, 0xf800           ; plane 1
        call planes
        ld a, 0x42              ; palette writes (and kind-4 background colours)
        out (0xbf), a
        out (0x43), a
        ld hl, 0xf000
        ld b, 128
pal:    ld a, l
        add a, a
        add a, l
        ld (hl), a
        inc hl
        djnz pal
        ld a, 4                 ; vblank interrupt enable, palette writes off
        out (0xbf), a
        out (0x43), a
    if kind == 1
        ld a, 0x08
        out (0x3b), a           ; speech output on
        ld a, 0x80
        out (0x38), a           ; speech command flag
    endif
    if kind == 2
        ld a, 0x80
        out (0x0f), a           ; PPI mode word
    endif
    if kind == 3
        ld a, 5
        out (0x0d), a           ; background colour base
        ld a, 0x02
        out (0x08), a           ; background layout 1
        xor a
        out (0x0c), a           ; background shown
    endif
    if kind == 4
        ld a, 0x80
        out (0x0f), a           ; PPI mode word
        ld a, 0x83
        out (0xbc), a           ; background on, bank 3
        ld a, 0x08
        out (0x0e), a           ; speech command 0, interrupt line inactive
    endif
    if kind == 5
        ld a, 0x80
        out (0xb9), a           ; background on
        ld a, 0x09
        out (0xbc), a
        ld hl, usb_program      ; the sound board's program into its RAM (held)
        ld de, 0xd000
        ld bc, usb_end - usb_program
        ldir
        xor a
        out (0x3f), a           ; release the sound board
    endif
    if kind == 6
        ld a, 0x85
        out (0x41), a           ; background on
        ld a, 0xa0
        out (0x83), a           ; PPI: port A strobed
    endif
        ei
idle:   jr idle

planes: ld b, 0                 ; 2 KB of pattern bytes from the address
pl:     ld a, l
        xor h
        rrca
        ld (hl), a
        inc hl
        ld a, l
        xor 0x5a
        ld (hl), a
        inc hl
        ld (hl), l
        inc hl
        ld a, h
        ld (hl), a
        inc hl
        ld (hl), l
        inc hl
        ld (hl), a
        inc hl
        ld (hl), l
        inc hl
        ld (hl), 0xff
        inc hl
        djnz pl
        ret

vblank: push af
        push hl
        ld hl, (frames)
        inc hl
        ld (frames), hl
        ld a, l
        ld (0xe000), hl         ; LD (nn),HL is not decoded
        in a, (0xbf)            ; status
        in a, (0xf8)            ; inputs
    if kind == 1
        ld a, l
        and 0xdf
        out (0x3e), a
        out (0x3f), a
    endif
    if kind == 2
        ld a, l
        out (0x0c), a           ; port A: sample triggers
        ld a, 0x20              ; port B: melody page 0 running
        out (0x0d), a
    endif
    if kind == 3
        out (0x0a), a           ; background step
        in a, (0x08)            ; collision (brings the picture up to the beam)
        out (0x0b), a
        ld a, l
        out (0x0e), a
        out (0x0f), a
    endif
    if kind == 4
        ld a, l
        and 0x0f
        out (0x0c), a           ; tone note
        ld a, l
        out (0x0d), a           ; samples
    endif
    if kind == 5
        ld a, l
        out (0xb8), a           ; horizontal position
        out (0xba), a
        in a, (0x3f)            ; sound board status (200 cycles)
    endif
    if kind == 6
        ld a, l
        out (0x80), a           ; command: the sound CPU's NMI
        out (0x40), a           ; acknowledge the vblank interrupt
    endif
        pop hl
        pop af
        ei
        reti

; The sound board's program, assembled apart (tests/zaxxon/programs/usb_sound.asm)
; into the folder z80asm runs in.
usb_program:
        incbin "usb_sound.bin"
usb_end:
