// SegaPCM voices: the 16-channel PCM chip of sound sub-boards 2 and 3 as mixer voices.
//
// The chip's registers appear to the sound Z80 as a 256-byte window at 0xF000-0xF0FF
// (segapcm_write / segapcm_read). A key-on (bit 0 clear at window offset 0x86 + 8c) starts
// channel c at the next sample-callback call (two calls later on game number 20, at once
// with the Hang-On special-case flag): its voice plays the channel's sample from the sound
// ROM, converted data (2.75x, 22050 Hz for 8000 Hz sources) for a one-shot that the mixer
// can play, the raw data for a looping channel or one too fast for the converted copy.
// snd_sample_cb_segapcm keeps the 16 rings (voices 10-25) filled.
//
// Public calls: segapcm_voices_init, segapcm_write, segapcm_read, segapcm_start_voice,
// snd_sample_cb_segapcm, snd_create_stream_data, segapcm_init (start state for tests).
//
// Decided behaviour: start and end addresses are clamped to the ROM copy they read; a
// channel without a ring is never started.
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

int32_t segapcm_voices_init();
void segapcm_write(uint32_t offset, uint8_t value);
uint8_t segapcm_read(uint32_t offset);
void segapcm_start_voice(int32_t channel, uint8_t flags);
void snd_sample_cb_segapcm();
// Fills and creates a looping output ring at the output rate: 16384 bytes for width 32,
// else 8192; 16-bit unless the width is 8. 0, or -1 when the creation fails.
int32_t snd_create_stream_data(AudioData* data, int32_t width);

void segapcm_init();
