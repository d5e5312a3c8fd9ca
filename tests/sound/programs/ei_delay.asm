; Interrupts stay disabled for about 270 cycles, then the program enables them and spins.
; The interrupt handler (mode 1) counts the interrupts taken at 0x8000 and notes the low
; byte of the loop counter it interrupted at 0x8001.
        org 0
        di
        ld sp,0xff00
        im 1
        ld b,20
delay:  djnz delay
        ei
spin:   inc c
        jr spin

        defs 0x38 - $
irq:    ld hl,0x8000
        inc (hl)
        inc hl
        ld (hl),c
        ret
