// Fuzz target for the WAV loader: any byte string is loaded from memory; what loads is played
// through the mixer for one block (a one-shot and a looping voice), then freed.
// Built with the other fuzz/ targets when VLD_FUZZ is on. A build without libFuzzer (not clang)
// gets a replay main instead: fuzz_wav FILE...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/host/host_audio.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "sound/audio_lib.h"
#include "sound/mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool opened = [] {
        host_backend = HOST_BACKEND_HEADLESS;
        host_clock_use_fake(1);
        aud_initialize();
        AudioInfo info{1, 0x0101, 22050};
        return aud_open_device(&info) == AUD_OK && aud_open_voices(2) == AUD_OK;
    }();
    AudioData* d = nullptr;
    if (aud_load_wave_memory(data, size, &d) == AUD_OK && d) {
        if (opened) {
            static int16_t block[888];
            aud_play_voice(1, d);
            d->loop_start = d->length / 3;
            d->loop_end = d->length - d->length / 5;
            d->format |= AUD_DATA_BIDI;
            aud_play_voice(2, d);
            aud_set_voice_frequency(2, 44100);
            aud_mix_block(block, sizeof block);
        }
        aud_free_wave_file(d);
    }
    return 0;
}
