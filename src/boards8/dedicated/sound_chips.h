// The sound chips of the dedicated boards as their bus handlers reach them: the four
// SN76489-type tone chips (the shared register model of common/sn76489.h).
//
// Public calls: boardd_sn_write, boardd_sound_chips_init.
#pragma once

#include <cstdint>

#include "boards8/common/sn76489.h"

extern Sn76489State boardd_sn[4];   // tone chips 0-3 (types 3-7: 2 or 3 of them; type 19: 4)

// One byte to tone chip `chip` (0-3) by the latch/data protocol; counts a sound write.
void boardd_sn_write(uint32_t chip, uint32_t value);

// Start state of the tone chips: attenuations 15 (silent), shift registers 0x10000.
void boardd_sound_chips_init();
