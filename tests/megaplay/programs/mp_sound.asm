; Sound Z80 of the Mega-Play end-to-end run, placed in the z80com area (Z80 address 0,
; 64 bytes, the last one the command slot). It waits for a command, then marks it: its
; stack pointer becomes the command byte twice (0xA5 gives SP=0xA5A5) and it stays at
; `done`, which the exit report shows as its PC.
        org 0
        di
        ld sp, 0x1000
wait:   ld a, (0x3f)
        or a
        jr z, wait
        ld h, a
        ld l, a
        ld sp, hl
done:   jr done
