// Encrypted 68000s and the 8751 microcontroller: the keys and hooks the core and
// the 68000 interpreter use.
//
// What it models: the FD1094 state events the interpreter raises (accepted
// interrupts, CMPI.L #imm,D0 markers, RTE), the FD1089 variant and the 8751
// program image that the script directives load.
//
// Public calls: fd1094_set_state, fd1094_pc_change_hook.
//
// Not emulated yet: decryption. With no decrypted copies to switch between,
// fd1094_set_state only records the state and fd1094_pc_change_hook returns the
// fetch position it was given (the behaviour of a board with no active FD1094).
#pragma once

#include <cstdint>

extern uint8_t fd1094_enabled;       // the game has an FD1094 CPU
extern uint8_t fd1094_key[8192];
extern int32_t fd1094_state;         // low byte saved by the save states
extern uint8_t fd1094_irq_mode;
extern uint8_t fd1089_enabled;       // 0 none, 1 FD1089B, 2 FD1089A
extern uint8_t fd1089_key[8192];
extern uint8_t i8751_present;
extern uint8_t i8751_rom[4096];

// State event: bits 8-9 select the action (0 set, 1 set and leave interrupt mode,
// 2 enter interrupt mode, 3 leave interrupt mode), the low byte is the state.
void fd1094_set_state(int32_t value);

// Called by the interpreter's FD1094 hooks with the event value and the current host
// fetch position; returns the fetch position of the same PC in the selected copy.
const uint8_t* fd1094_pc_change_hook(int32_t value, const uint8_t* fetch);

void fd1094_seam_init();
