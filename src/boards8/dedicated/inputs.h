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
// dials, the FLOWER coin request, the WITCH first-run key) and type 12 (the TURBO
// wheel, gear and accelerator, turbo_family.h). Not emulated yet: the inputs of
// types 14 and 28-32 (their boards' own latches), which leave the ports at their
// resting values.
#pragma once

#include <cstdint>

extern int32_t boardd_coin_hold[2];       // frames coin 1 / coin 2 stay asserted
extern int32_t boardd_flower_coin_request;

void boardd_inputs_init();
