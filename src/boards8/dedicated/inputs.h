// Inputs of the dedicated boards: once per frame, after the host input poll has
// written the pressed controls into the input bank 0xC4 (active low), the port image
// boardd_input_ports is rebuilt from the packet's resting port bytes and the type's
// wiring (which control lands in which bit, with which polarity), coins are
// stretched over three frames on types 1-11, and the dial and extra latches of the
// types that have them are updated.
//
// Public calls: boardd_map_inputs (boards8.h), boardd_inputs_init.
//
// Built: types 1-11 (table-driven), 13, 15, 16 and 17-27 (fixed wiring, the KICK48
// dials, the FLOWER coin request, the WITCH first-run key), type 12 (the TURBO
// wheel, gear and accelerator, turbo_family.h) and 28 (the G-80 vector board's ports,
// dial and coin edges, g80v.h); types 29-32 map their own latches in their board
// modules (board8080, ss50, eq50), and type 14 its wiring table, coins and toggles
// (vic.h), called from here.
#pragma once

#include <cstdint>

// Control bits of the pressed (inverted) player and system bytes of the input bank.
namespace boardd_in {
enum : uint8_t { B1 = 0x01, B2 = 0x02, B3 = 0x04, B4 = 0x08, DOWN = 0x10, UP = 0x20, RIGHT = 0x40, LEFT = 0x80 };
enum : uint8_t { COIN1 = 0x01, COIN2 = 0x02, SYS2 = 0x04, SYS3 = 0x08, START1 = 0x10, START2 = 0x20 };
}  // namespace boardd_in

extern int32_t boardd_coin_hold[2];       // frames coin 1 / coin 2 stay asserted
extern int32_t boardd_flower_coin_request;

// A mouse delta clamped to +-1000 and scaled by the mouse gain (0 with the mouse off).
int32_t boardd_scaled_mouse(int32_t d);
// 1 while the key of that scan code (1-127; others never) is held.
bool boardd_key_down(int32_t code);
// The pressed (active-high) byte at an offset of the input bank.
uint8_t boardd_pressed(uint32_t offset);

void boardd_inputs_init();
