/*
 * Keeps the encrypted CPUs' keys and flags as globals and turns FD1094 events into a state byte
 * and an interrupt-mode flag; the fetch pointer passes through unchanged.
 */
#include "boards68k/fd1094.h"

#include <cstring>

uint8_t fd1094_enabled = 0;
uint8_t fd1094_key[8192];
int32_t fd1094_state = 0;
uint8_t fd1094_irq_mode = 0;
uint8_t fd1089_enabled = 0;
uint8_t fd1089_key[8192];
uint8_t i8751_present = 0;
uint8_t i8751_rom[4096];

void fd1094_seam_init() {
    fd1094_enabled = 0;
    std::memset(fd1094_key, 0, sizeof fd1094_key);
    fd1094_state = 0;
    fd1094_irq_mode = 0;
    fd1089_enabled = 0;
    std::memset(fd1089_key, 0, sizeof fd1089_key);
    i8751_present = 0;
    std::memset(i8751_rom, 0, sizeof i8751_rom);
}

// The state bookkeeping is kept; selecting a decrypted copy is not emulated yet.
void fd1094_set_state(int32_t value) {
    if (!fd1094_enabled) return;
    // For example, 0x112 stores state 0x12 and clears interrupt mode, while 0x200 sets the mode
    // and ignores the low byte, so the earlier state survives.
    switch ((value >> 8) & 3) {
    case 0: fd1094_state = value & 0xFF; break;
    case 1: fd1094_state = value & 0xFF; fd1094_irq_mode = 0; break;
    case 2: fd1094_irq_mode = 1; break;
    case 3: fd1094_irq_mode = 0; break;
    }
}

const uint8_t* fd1094_pc_change_hook(int32_t value, const uint8_t* fetch) {
    if (!fd1094_enabled) return fetch;
    fd1094_set_state(value);
    return fetch;
}
