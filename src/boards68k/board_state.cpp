/*
 * Holds the dumps' records and image pointers; the reset zeroes the records and nulls the pointers
 * without freeing.
 */
#include "boards68k/board_state.h"

S18IoState s18_io_state;
VdpState vdp_state;
uint8_t* fd1089_decrypted_data;
uint8_t* fd1089_decrypted_ops;
uint8_t* fd1094_decrypted_program;

void board_state_init() {
  s18_io_state = S18IoState{};
  vdp_state = VdpState{};
  fd1089_decrypted_data = fd1089_decrypted_ops = fd1094_decrypted_program = nullptr;
}
