// Zaxxon family sound: the recorded-sound channels the PPI starts and stops, the two
// tone chips of kind 3, one output sample, and the 22050 Hz ring with its pull.
//
// Public calls: zaxxon_sample_start, zaxxon_sample_stop, zaxxon_psg_write,
// zaxxon_sample (zaxxon.h), zaxxon_ring_push, zaxxon_audio_pull (boards8.h).
#pragma once

#include <cstdint>

// Starts channel (position 0, loop flag) and counts a trigger; with unless_playing a
// channel that plays is left alone (no trigger).
void zaxxon_sample_start(int32_t channel, int32_t loop, bool unless_playing);
void zaxxon_sample_stop(int32_t channel);
// A byte from the kind-3 sound CPU to tone chip 0 or 1.
void zaxxon_psg_write(int32_t chip, uint8_t value);
// Tone chips and ring to their start state.
void zaxxon_sound_init();
// Clips g to a byte (127 above 32767, -128 below -33023, both counted) and stores it.
void zaxxon_ring_push(int32_t g);
