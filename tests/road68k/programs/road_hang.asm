; Sound program of the road-board end-to-end run on Hang-On (kind 1): RAM at
; 0xC000-0xC7FF, the command on port 0x40. It marks its start at 0xC100, polls the
; command port until a command arrives and keeps it at 0xC101.
        org 0
        di
        ld a,0x5a
        ld (0xc100),a
poll:   in a,(0x40)
        or a
        jr z,poll
        ld (0xc101),a
idle:   jr idle
