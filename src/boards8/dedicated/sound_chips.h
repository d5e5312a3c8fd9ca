// The sound chips of the dedicated boards as their set-up and bus handlers reach
// them: the four SN76489-type tone chips (the shared register model of
// common/sn76489.h), the AY-3-8910 cores and, on types 8, 9, 26 and 27, two YM2203
// cores whose timers the frame runner counts down per scanline.
//
// Public calls: boardd_sn_write, boardd_init_sound_chips (the power-on state of the
// loaded type's chips), boardd_fm_timer_cb, boardd_fm_irq_cb, boardd_opn_timer_step,
// boardd_sound_chips_init (start state, tests).
#pragma once

#include <cstdint>

#include "boards8/common/sn76489.h"

extern Sn76489State boardd_sn[4];   // tone chips 0-3 (types 3-7: 2 or 3 of them; type 19: 4)

// YM2203 timers in scanlines: [chip][timer] reload value and countdown.
struct BoarddFmTimer {
    uint32_t period;
    uint32_t countdown;
};
extern BoarddFmTimer boardd_fm_timer[2][2];

// One byte to tone chip `chip` (0-3) by the latch/data protocol; counts a sound write.
// With VLD_SN_TRACE61 set each write is appended to "SN61.CSV".
void boardd_sn_write(uint32_t chip, uint32_t value);

// Power-on state of the loaded board type's sound chips (tone chips, AY cores,
// YM2203 cores with their callbacks).
void boardd_init_sound_chips();
void boardd_fm_timer_cb(int32_t chip, int32_t timer, double seconds);
void boardd_fm_irq_cb(int32_t chip, int32_t state);
// Counts the YM2203 timers down by one scanline (types 8, 9, 26, 27).
void boardd_opn_timer_step();

// Start state of the tone chips: attenuations 15 (silent), shift registers 0x10000.
void boardd_sound_chips_init();
