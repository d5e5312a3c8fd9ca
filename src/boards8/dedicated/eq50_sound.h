// EQ50 (dedicated type 32) sound output: one signed 8-bit main sample a call from the
// board's eight-channel tone generator (its eleven outputs weighted by the two group
// volumes), the noise output scaled by the noise level and offset the 8085's port
// writes set (and the frame runner decays), the three bongo samples of "EQ50BONG.PCM",
// and a DC tracker. The board's AY-3-8910 is stepped one sample a call (its output is
// not mixed: only its ports are used, to start the bongos).
//
// Public calls: boardd_eq50_sample (the type's sample of the sound step),
// boardd_eq50_sound_init.
//
// Not emulated: the DAC byte, the control and noise-control bytes and the two counters
// that the mix also weighs are not kept by the board's 8085 handlers; the mix takes
// them as 0 (its constant counter term is removed by the DC tracker), so the two
// extra tone outputs stay out and the noise follows the offset alone.
#pragma once

#include <cstdint>

struct BoarddEq50Mix {
    double tracker;   // the DC tracker
};
extern BoarddEq50Mix boardd_eq50_mix;

int8_t boardd_eq50_sample();
void boardd_eq50_sound_init();
