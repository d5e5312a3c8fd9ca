// The 68000 disassembler of the debug monitor: one line of text per instruction of the
// current CPU's address space, read through the interpreter's read accessors (the same
// handlers the CPU uses, so it shows what the CPU would read).
//
// What it models: the 68000 instruction set (plus RTD) in the monitor's own notation:
// lower-case mnemonics padded to 8 characters, ".b"/".l" size suffixes (word has
// none), "$" and upper-case hexadecimal, decimal quick counts and trap numbers,
// branch targets as "($XXXXXX)", 16-bit displacements as sign and magnitude; ADDQ and
// SUBQ print as add and sub, ADDA/SUBA/CMPA with an address register, CMPM as cmp,
// MOVEA as move. Unknown opcode groups print "unrecognized" or
// "*** NOT RECOGNIZED ***"; an unknown operand mode prints "*** UNKNOWN EA MODE ***".
// Illegal combinations are printed as their fields read, taking the extension words
// the formatters ask for. Tables: one handler per group of 64 opcodes, one operand
// formatter per mode and register, one table for 0x4E40-0x4E7F and one immediate-size
// table per group.
//
// Line layout: "XXXXXX: ", every word of the instruction as "XXXX ", five blanks for
// each word short of five, then the text: the text of an instruction of at most five
// words starts at column 33.
//
// Public calls: mon_disassemble_one, dis68k_init, dis68k_reglist,
// dis68k_reglist_predec.
// Not emulated: nothing of the notation is left out; 68010+ instructions other than
// RTD are unrecognized.
#pragma once

#include <cstdint>
#include <cstdio>

extern uint32_t mon_disasm_address;  // address of the next word to read (owned by the monitor)
extern uint16_t dis68k_opcode;       // opcode of the instruction being formatted
extern int32_t dis68k_length;        // bytes of it read so far
extern char dis68k_text[80];         // mnemonic and operands of the last instruction
extern char dis68k_ea_text[80];      // the operand formatted last

using Dis68kHandler = void (*)();
extern Dis68kHandler dis68k_opcode_table[1024];  // by opcode >> 6
extern Dis68kHandler dis68k_ea_table[64];        // by mode * 8 + register
extern Dis68kHandler dis68k_line4e_table[64];    // 0x4E40-0x4E7F by opcode & 0x3F
extern uint8_t dis68k_size_table[1024];          // immediate size by opcode >> 6: 1, 2, 4 or 0

// Builds the tables (also done on first use). Same result each call.
void dis68k_init();
// Writes one line for the instruction at mon_disasm_address and leaves the address on
// the next instruction.
void mon_disassemble_one(FILE* stream);
// A MOVEM mask as a register list: bit 0 d0 .. bit 15 a7, or, for the predecrement
// form, bit 0 a7 .. bit 7 a0, bit 8 d7 .. bit 15 d0; registers one by one, "/"
// between them, empty for 0. Returns out.
const char* dis68k_reglist(uint32_t mask, char* out, int32_t predecrement);
