; Universal sound board program (8035 machine code as bytes): programs counters 0
; and 1 of timer group 0 as square waves, sets the group's levels, then copies the
; command latch into the counter-1 level in a loop.
        org 0
        db 0x9a, 0xfc           ; ANL P2,#0xFC   external page 0
        db 0xb8, 0x03           ; MOV R0,#3
        db 0x23, 0x36           ; MOV A,#0x36    counter 0: low/high, mode 3
        db 0x90                 ; MOVX @R0,A
        db 0x23, 0x76           ; MOV A,#0x76    counter 1: low/high, mode 3
        db 0x90                 ; MOVX @R0,A
        db 0xb8, 0x00           ; MOV R0,#0
        db 0x23, 0x80, 0x90     ; counter 0 reload low 0x80
        db 0x23, 0x02, 0x90     ; high 0x02
        db 0xb8, 0x01           ; MOV R0,#1
        db 0x23, 0x00, 0x90     ; counter 1 reload low 0x00
        db 0x23, 0x01, 0x90     ; high 0x01
        db 0xb8, 0x04           ; MOV R0,#4
        db 0x23, 0x64, 0x90     ; reg0 = 100
loop:   db 0x09                 ; IN A,P1        command
        db 0xb8, 0x05           ; MOV R0,#5
        db 0x90                 ; MOVX @R0,A     reg1 = command
        db 0x04, loop           ; JMP loop
