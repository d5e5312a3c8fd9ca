; Exercises the MCS-51 core end to end: MOVC table copy, a bubble sort in internal
; RAM, a 16-bit sum with ADDC, a BCD addition with DA, MUL and DIV, and timer 0 in
; auto-reload mode counting overflows in its interrupt routine.
        .org 0
        ljmp main
        .org 0x0B
        inc 0x60                ; one timer 0 overflow
        reti
        .org 0x30
main:   mov sp, #0x6F
        mov dptr, #table
        mov r0, #0x40
        mov r2, #8
copy:   clr a
        movc a, @a+dptr
        mov @r0, a
        inc dptr
        inc r0
        djnz r2, copy
        mov r3, #7              ; bubble sort 0x40-0x47, ascending
outer:  mov r0, #0x40
        mov a, r3
        mov r4, a
inner:  mov a, @r0
        mov r5, a
        inc r0
        mov a, @r0
        clr c
        subb a, r5
        jnc noswap
        mov a, @r0
        xch a, r5
        mov @r0, a
        dec r0
        mov a, r5
        mov @r0, a
        inc r0
noswap: djnz r4, inner
        djnz r3, outer
        mov r0, #0x40           ; sum into 0x50 (low), 0x51 (high)
        mov r2, #8
        clr a
        mov 0x50, a
        mov 0x51, a
sum:    mov a, 0x50
        add a, @r0
        mov 0x50, a
        mov a, 0x51
        addc a, #0
        mov 0x51, a
        inc r0
        djnz r2, sum
        mov a, #0x58            ; BCD 58 + 67 = 125
        add a, #0x67
        da a
        mov 0x52, a
        clr a
        rlc a
        mov 0x53, a
        mov a, #200             ; 200 x 123 = 0x6018
        mov b, #123
        mul ab
        mov 0x54, a
        mov 0x55, b
        mov a, #250             ; 250 / 7 = 35 remainder 5
        mov b, #7
        div ab
        mov 0x56, a
        mov 0x57, b
        mov tmod, #0x02         ; timer 0 mode 2, reload 0
        mov th0, #0
        mov tl0, #0
        setb et0
        setb ea
        setb tr0
        mov 0x58, #0xA5         ; done
wait:   sjmp wait
table:  .byte 0x37, 0x05, 0xF0, 0x80, 0x12, 0x99, 0x01, 0x44
