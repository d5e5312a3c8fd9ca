// Start states for code that runs the sound pipeline on its own, without the emulator's
// start-up: the tests, the benchmarks and the fuzz targets.
//
// Public calls: aud_headless_reset (the output chain: audio library, software mixer,
// output driver and the headless device on a fake clock), snd_headless_reset (that, every
// sound module, the sound's script values, the settings with a sound card, the board
// values).
#pragma once

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "sound/mixer.h"
#include "sound/sound_seam.h"
#include "sound/wave_out.h"

inline void aud_headless_reset() {
    aud_wo_init();
    host_audio_init();
    aud_lib_init();
    aud_mix_init();
    host_backend = HOST_BACKEND_HEADLESS;
    host_clock_use_fake(1);
}

inline void snd_headless_reset() {
    aud_headless_reset();
    snd_reset_all();
    snd_seam_init();
    settings_init();
    Settings.soundcard = -1;  // the settings file's default: a sound card
    board16_init();
    boards8_seam_init();
}
