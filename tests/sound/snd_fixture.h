// Shared set-up for the sound pipeline tests: every sound module, the audio library and its
// headless device on a fake clock, the board values, and helpers to open a game's sound and
// to let the output play.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "core/exit.h"
#include "sound/snd_headless.h"
#include "sound/sound_seam.h"

struct SndExit {
    int code;
};

inline void snd_test_reset() {
    snd_headless_reset();
    host_fake_set_ns(1000000000ull);
    emu_exit_init();
    emu_exit_hook = [](int c) { throw SndExit{c}; };
}

class SndTest : public ::testing::Test {
protected:
    void SetUp() override { snd_test_reset(); }
    void TearDown() override { snd_test_reset(); }

    // Opens the sound of the game described by the values set so far (sound type 3).
    int32_t open_sound(int32_t mode = 3) {
        snd_sound_mode = mode;
        return snd_init();
    }
    // Lets the headless device play `ms` milliseconds, then services the output.
    static void play_ms(uint32_t ms) {
        host_fake_advance_ns(static_cast<uint64_t>(ms) * 1000000u);
        aud_update();
    }
    // One of the library's per-voice values of a voice role.
    static uint32_t voice_get(int role, int (*get)(uint32_t, uint32_t*)) {
        uint32_t v = 0;
        get(snd_voice(role), &v);
        return v;
    }
    static uint32_t voice_position(int role) { return voice_get(role, aud_get_voice_position); }
    static uint32_t voice_status(int role) { return voice_get(role, aud_get_voice_status); }
    static uint32_t voice_volume(int role) { return voice_get(role, aud_get_voice_volume); }
    static uint32_t voice_panning(int role) { return voice_get(role, aud_get_voice_panning); }
};

// An 8-bit mono PCM WAV image of the given samples (unsigned, as WAV stores them).
inline std::vector<uint8_t> wav_image(const std::vector<uint8_t>& samples, uint32_t rate = 22050) {
    std::vector<uint8_t> w;
    auto put = [&w](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    put(static_cast<uint32_t>(36 + samples.size()), 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate, 4), put(1, 2), put(8, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put(static_cast<uint32_t>(samples.size()), 4);
    w.insert(w.end(), samples.begin(), samples.end());
    return w;
}
