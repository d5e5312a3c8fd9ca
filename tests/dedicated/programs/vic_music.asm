; 8035 music program of a synthetic VIC Dual packet (bytes, the MCS-48 encoding): sets
; the AY-3-8910 to a tone on channel A through the board's bus (P1 data, P2 bits 6-7
; bus control: 11 = register select, 01 = data write), then counts timer interrupts
; in R7 and idles in a DJNZ loop with a CALL/RET inside.
	org 0
	db 0x04, 0x10           ; 000 JMP 010
	ds 7-$
	db 0x1F                 ; 007 INC R7 (timer interrupt)
	db 0x93                 ; RETR
	ds 0x10-$
	db 0xB8, 0x00, 0x14, 0x40   ; 010 MOV R0,#0 (register 0)  CALL 040 (select)
	db 0x23, 0x7C, 0x14, 0x50   ; MOV A,#7C  CALL 050 (write)
	db 0xB8, 0x07, 0x14, 0x40   ; MOV R0,#7  select
	db 0x23, 0x3E, 0x14, 0x50   ; MOV A,#3E  write (tone A only)
	db 0xB8, 0x08, 0x14, 0x40   ; MOV R0,#8  select
	db 0x23, 0x0F, 0x14, 0x50   ; MOV A,#0F  write (full volume)
	db 0x23, 0x00, 0x62, 0x25, 0x55  ; MOV A,#0  MOV T,A  EN TCNTI  STRT T
	db 0xBE, 0x10           ; 02D MOV R6,#10
	db 0x14, 0x60           ; 02F CALL 060
	db 0xEE, 0x2F           ; 031 DJNZ R6,02F
	db 0x04, 0x2D           ; 033 JMP 02D
	ds 0x40-$
	db 0x23, 0x00, 0x3A     ; 040 MOV A,#0  OUTL P2,A
	db 0xF8, 0x39           ; MOV A,R0  OUTL P1,A
	db 0x23, 0xC0, 0x3A     ; MOV A,#C0  OUTL P2,A (select)
	db 0x83                 ; RET
	ds 0x50-$
	db 0xA9                 ; 050 MOV R1,A
	db 0x23, 0x00, 0x3A     ; MOV A,#0  OUTL P2,A
	db 0xF9, 0x39           ; MOV A,R1  OUTL P1,A
	db 0x23, 0x40, 0x3A     ; MOV A,#40  OUTL P2,A (write)
	db 0x83                 ; RET
	ds 0x60-$
	db 0x00, 0x00, 0x83     ; 060 NOP NOP RET
