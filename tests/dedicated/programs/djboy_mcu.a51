; Microcontroller firmware for the DJBOY board tests. It first measures the timers
; in modes 0-3 and the order of two simultaneous timer interrupts at equal and at
; different priorities, and leaves DA, MUL and DIV results; then it answers every
; command from CPU 2 through the board's handshake with BCD(command + 19).
;
; Results in internal RAM:
;   0x20/0x21  TH0 and TL0 (low 5 bits) after the mode 0 overflow
;   0x22/0x23  TH0 and TL0 after the mode 1 overflow
;   0x24       TL0 after the mode 2 overflow (reloaded from TH0)
;   0x25/0x26  DA of 0x75 + 0x48, and the carry
;   0x27/0x28  MUL 0xFF x 0xFF (A, B), 0x29/0x2A DIV 251 / 16 (A, B)
;   0x2B       0xA5 once the measurements are done
;   0x2C       P3 as read inside the command interrupt
;   0x40-0x43  interrupt entries in order (vector low byte each)
        .org 0
        ljmp main
        .org 0x03
        ljmp command
        .org 0x0B
        mov @r1, #0x0B
        inc r1
        clr tr0
        reti
        .org 0x1B
        mov @r1, #0x1B
        inc r1
        clr tr1
        reti
        .org 0x30
main:   mov sp, #0x60
        mov r1, #0x40
        mov tmod, #0x00         ; mode 0: 13 bits, 0x1FFE overflows after two counts
        mov th0, #0xFF
        mov tl0, #0x1E
        setb tr0
m0:     jnb tf0, m0
        clr tr0
        clr tf0
        mov 0x20, th0
        mov a, tl0
        anl a, #0x1F
        mov 0x21, a
        mov tmod, #0x01         ; mode 1: 16 bits
        mov th0, #0xFF
        mov tl0, #0xFE
        setb tr0
m1:     jnb tf0, m1
        clr tr0
        clr tf0
        mov 0x22, th0
        mov 0x23, tl0
        mov tmod, #0x02         ; mode 2: 8 bits reloaded from TH0
        mov th0, #0x80
        mov tl0, #0xFE
        setb tr0
m2:     jnb tf0, m2
        clr tr0
        clr tf0
        mov 0x24, tl0
        mov tmod, #0x03         ; mode 3: TL0 on TR0/TF0, TH0 on TR1/TF1
        mov tl0, #0xFF
        mov th0, #0xFF
        mov ie, #0x8A           ; EA, ET1, ET0
        mov tcon, #0x50         ; TR1 and TR0 together: both overflow at once
w3:     cjne r1, #0x42, w3
        mov tl0, #0xFF
        mov th0, #0xFF
        mov ip, #0x08           ; timer 1 at high priority
        mov tcon, #0x50
w4:     cjne r1, #0x44, w4
        mov ip, #0
        mov a, #0x75            ; BCD 75 + 48 = 123
        add a, #0x48
        da a
        mov 0x25, a
        clr a
        rlc a
        mov 0x26, a
        mov a, #0xFF
        mov b, #0xFF
        mul ab
        mov 0x27, a
        mov 0x28, b
        mov a, #251
        mov b, #16
        div ab
        mov 0x29, a
        mov 0x2A, b
        mov 0x2B, #0xA5
        mov p0, #0x00           ; handshake idle: P1 shows the command
        mov tcon, #0x00         ; INT0 level-triggered
        mov ie, #0x81           ; EA, EX0
idle:   sjmp idle

command:
        push acc
        mov 0x2C, p3
        mov p1, #0xFF
        mov a, p1               ; the command byte
        add a, #0x19
        da a
        mov p1, a
        mov p0, #0x02           ; bit 1 rises: the reply goes out; bit 0 low ends the command
        mov p0, #0x00
        mov p1, #0xFF
        pop acc
        reti
