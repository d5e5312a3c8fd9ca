// Shared set-up of the sound fuzz targets: the sound modules and the audio library in their
// start state on the headless device and a fake clock, standard output sent away (the
// set-up prints its progress lines), and a few frames of output to play what was set up.
#pragma once
#include <cstdio>

#include "sound/snd_headless.h"

inline void fuzz_sound_reset() {
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    snd_headless_reset();
}

// Runs the output for `frames` frames of 1/60 s (start-up order: volume, resync, frames).
inline void fuzz_sound_play(int frames) {
    snd_set_volume(64);
    snd_stream_resync();
    for (int f = 0; f < frames; f++) {
        host_fake_advance_ns(16666667);
        snd_frame_update();
    }
}
