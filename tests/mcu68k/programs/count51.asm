; 8751 program of the microcontroller boards' end-to-end runs: counts in internal RAM
; for ever, two instructions (three machine cycles) a round, so the exit report's
; instruction and cycle counts show the program itself ran.
        .org 0
loop:   inc 0x30
        sjmp loop
