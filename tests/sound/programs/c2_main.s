| 68000 program of the System C2-class sound run: with interrupts masked it enables the
| uPD7759 (I/O register 14, bit 1), selects speech bank 0 (register 7), starts sample 0,
| and sets PSG tone 0 to period 254 at full volume through the video chip's PSG port.
        .text
        .long   0x00FFF000              | initial supervisor stack
        .long   start                   | initial PC
        .org    0x400
start:  move.w  #0x2700,%sr             | supervisor, interrupts masked
        move.b  #0x02,0x80001d          | speech enabled
        move.b  #0x00,0x80000f          | speech bank 0
        move.b  #0x00,0x880001          | start sample 0
        move.b  #0x8e,0xc00011          | tone 0 period, low four bits (254 = 0xFE)
        move.b  #0x0f,0xc00011          | tone 0 period, upper six bits
        move.b  #0x90,0xc00011          | tone 0 attenuation 0
spin:   bra.s   spin
