// The 68000 debug monitor: a line-oriented debugger of the current 68000, over the
// standard input (commands) and the standard output (everything it writes, the log
// file in a normal run). It is entered only from the unknown-opcode report, and the
// program ends when the user leaves it.
//
// Commands: ? help, a (patch the word at 0x45A of the code image with 0xFFFF), b addr
// (run to an address, a level-4 interrupt every frame's budget of instructions),
// c n (switch CPU, decimal), d [addr] (memory dump), i n (interrupt level 1-7),
// j addr (set the PC), q (leave), r (registers), s (scroll registers), t [n] (trace n
// instructions, hexadecimal), u [addr] (disassemble 16 instructions), v [t] (tile or
// text page view), w (synchronisation word), x (instruction total), and the byte 0xBF
// addr (disassemble 64 KB into the file "DUMPED"). Numbers are hexadecimal unless
// said otherwise.
//
// Beyond the command set: the end of the standard input or a read error leaves the
// monitor as q does (an unattended run never spins); i refuses levels outside 1-7
// ("Invalid interrupt number"); b also stops on Esc in the window or Ctrl-C; s prints
// "undefined" for a register the game script never defined; the tile-page view draws
// no tile beyond the decoded tile graphics.
//
// Public calls: mon_enter, mon_run, mon_print_registers, mon_print_scroll_registers,
// mon_show_tile_page, mon_show_text_page, mon_init.
// Not emulated: nothing of the command set is left out.
#pragma once

#include <cstdint>

extern uint32_t mon_disasm_address;  // next address the disassembler reads (kept between entries)
extern uint32_t mon_dump_address;    // next address of a memory dump (0 at each entry)

// Front-end video mode, keyboard hooks, mon_run, then the game's video mode again.
void mon_enter();
// The command loop; returns when a line starts with q or Q, or the input ends.
void mon_run();
void mon_print_registers();
void mon_print_scroll_registers();
void mon_show_tile_page(uint32_t offset);
void mon_show_text_page();
// Both addresses back to 0 (tests).
void mon_init();
