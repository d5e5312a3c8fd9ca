; 4096 NOPs (4 cycles each) and a jump back: every budget that is a multiple of 4 ends
; exactly on an instruction boundary.
        org 0
        defs 4096
        jp 0
