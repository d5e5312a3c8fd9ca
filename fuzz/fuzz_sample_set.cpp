// Fuzz target for sample sets stored in an archive: any byte string becomes the samples
// archive, from which the sound set-up loads the WAV members of codes 0x20-0x2F (voice and
// effect ranges, one of them looping) from memory; the codes are then sent and what loaded
// plays through the mixer for a few frames.
// Seeds: fuzz/sound_seeds.py writes fuzz/corpus/sample_set/.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string archive = "/tmp/vld_fuzz_samples_" + std::to_string(getpid()) + ".zip";
    fuzz_sound_reset();
    if (FILE* f = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::snprintf(PathSettings.samples_archive_path, 80, "%s", archive.c_str());
    std::snprintf(PathSettings.sample_prefix, 80, "%s", "/nonexistent/sm");
    snd_code_ranges[4] = 0x20, snd_code_ranges[5] = 0x27;  // voices
    snd_code_ranges[2] = 0x28, snd_code_ranges[3] = 0x2F;  // effects
    snd_bgm_codes[0x28] = 1;
    snd_use_ym2151 = 1;
    snd_sound_mode = 3;
    if (snd_init() == 0) {
        for (uint32_t code = 0x20; code <= 0x2F; code++) snd_write_command(code);
        fuzz_sound_play(6);
        snd_write_command(0);
        snd_shutdown();
    }
    snd_reset_all();
    return 0;
}
