; Kind-1 speech board program (8035 machine code as bytes): copies the speech ROM's
; page 0 into the synthesiser's FIFO whenever it has room (T1 high).
        db 0xb8, 0x00           ; MOV R0,#0
        db 0x9a, 0xc0           ; ANL P2,#0xC0   speech ROM page 0
wait:   db 0x46, wait           ; JNT1 wait      FIFO full
        db 0x80                 ; MOVX A,@R0
        db 0x90                 ; MOVX @R0,A     into the FIFO
        db 0x18                 ; INC R0
        db 0x04, wait           ; JMP wait
