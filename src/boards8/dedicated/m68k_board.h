// The 68000 of board type 32 (EQ50): its program load and its bus.
//
// What it models: boardd_m68k_load turns CPU slot 0 into this board's 68000: the
// 64 KB big-endian program becomes the code image (16-bit words in host order),
// every bank's data access goes through the slow-path bridges to the board's bus
// (boardd_m68k_read / boardd_m68k_write), instruction fetch reads bank 0 from the
// code image and bank 4 from the work-RAM fetch copy (kept by the write handler,
// so code can run from RAM), every other bank from the 0xFF block; then the CPU is
// reset from the vectors in the program and left with all interrupts masked.
//
// Public calls: boardd_m68k_load, boardd_m68k_read, boardd_m68k_write,
// boardd_m68k_init (start state, tests).
//
// The bus serves the program (below 0x10000, big-endian from the packet), the work RAM
// at 0x40000-0x40FFF, the board's RAMs B, C and D, the RAM it shares at 0x140000, the sound latch to
// the 8085, the MCU control, the scroll and control registers and the inputs (the
// board's own state is eq50.h's); an address the board does not decode reads 0xFF
// bytes and drops writes.
#pragma once

#include <cstdint>

void boardd_m68k_load(const uint8_t* program);
uint32_t boardd_m68k_read(uint32_t address, int32_t size);
void boardd_m68k_write(uint32_t address, uint32_t value, int32_t size);
void boardd_m68k_init();

extern uint8_t* boardd_m68k_code;       // code image (host-order words, padded)
extern uint8_t* boardd_m68k_ram_fetch;  // work-RAM fetch copy (host-order words, padded)
extern uint8_t boardd_m68k_ram[0x1000]; // work RAM at 0x40000, 68000 byte order
