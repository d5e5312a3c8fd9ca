// Mega-Play: set-up, frame runner, defaults and the bus of its two Z80s.
#include "boards68k/board16.h"

// Not emulated yet: the set-up only records its kind and the runner does nothing.
void mp_init_board(int32_t kind) { mp_board_kind = kind; }

void mp_run_frame(int32_t) {}

int32_t mp_default_dipswitch2() {
    static const int32_t table[12] = {0, 242, 250, 243, 246, 242, 240, 242, 242, 242, 242, 240};
    if (mp_board_kind < 0 || mp_board_kind > 11) return 0;
    return table[mp_board_kind];
}

uint8_t mp_z80_read(int32_t, uint16_t) { return 0; }
void mp_z80_write(int32_t, uint16_t, uint8_t) {}
uint8_t mp_z80_port_read(int32_t, uint16_t) { return 0; }
void mp_z80_port_write(int32_t, uint16_t, uint8_t) {}
void mp_update_bank_window(int32_t) {}
