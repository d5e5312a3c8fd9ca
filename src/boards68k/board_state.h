// Board state of the 68000 boards that the debugging dumps read: the System 18 I/O
// chip, the display chip (VDP) of System 18, System C/C2 and Mega-Play, and the
// decrypted program images of the encrypted CPUs.
//
// Public calls: board_state_init.
// Not emulated yet: no board driver fills these records or decrypts a program, so the
// records hold zeros and the image pointers stay null; the dumps then write those
// zeros, and the unknown-opcode report writes the plain code image.
#pragma once

#include <cstdint>

struct S18IoState {
  uint8_t port_latch[8];    // the I/O chip's eight port latches
  uint8_t sprite_bank[16];  // sprite-bank bytes
  uint32_t gun[2][6];       // two blocks of light-gun state
  uint8_t cnt;              // output control
  uint8_t mix;              // mixing control
};

struct VdpState {
  uint8_t regs[32];
  uint8_t vram[0x10000];
  uint16_t cram[64];   // colour memory
  uint16_t vsram[64];  // vertical-scroll memory
};

extern S18IoState s18_io_state;
extern VdpState vdp_state;
extern uint8_t* fd1089_decrypted_data;    // 512 KB decrypted data image of an FD1089; null
extern uint8_t* fd1089_decrypted_ops;     // 512 KB decrypted opcode image; null
extern uint8_t* fd1094_decrypted_program; // the FD1094's current decrypted program; null
constexpr uint32_t FD1089_IMAGE_SIZE = 0x80000;

// Zeros and null pointers again (tests).
void board_state_init();
