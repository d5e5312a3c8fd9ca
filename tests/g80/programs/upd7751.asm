; Kind-4 speech processor program (uPD7751-type machine code as bytes): plays the
; sample ROM's first 256 bytes to the DAC in a loop.
        db 0x23, 0x00           ; MOV A,#0
        db 0x3c, 0x3d, 0x3e     ; MOVD P4,A; MOVD P5,A; MOVD P6,A   address 0
        db 0x23, 0x02, 0x3f     ; MOV A,#2; MOVD P7,A               bit 12 = 0
play:   db 0x08                 ; INS A,BUS      the sample byte
        db 0x39                 ; OUTL P1,A      to the DAC
        db 0x18                 ; INC R0
        db 0xf8                 ; MOV A,R0
        db 0x3c                 ; MOVD P4,A
        db 0x47                 ; SWAP A
        db 0x3d                 ; MOVD P5,A
        db 0x04, play           ; JMP play
