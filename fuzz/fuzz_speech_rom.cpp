// Fuzz target for speech ROMs: any byte string (up to 1 MB) is the uPD7759 speech ROM that
// the sound set-up pre-decodes into blocks; every block is then started, with a few starts
// between and beyond them, and the two speech voices play for a few frames.
// Seeds: fuzz/sound_seeds.py writes fuzz/corpus/speech_rom/.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_sound.h"
#include "sound/upd7759_speech.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    static std::vector<uint8_t> rom;
    rom.assign(data, data + size);
    fuzz_sound_reset();
    snd_speech_data = rom.data();
    snd_speech_size = static_cast<uint32_t>(size);
    snd_speech_upd7759 = 1;
    snd_use_ym2151 = 1;
    snd_sound_mode = 3;
    if (snd_init() == 0) {
        for (int32_t k = 0; k < upd_block_count; k++) {
            upd7759_speech_start(upd_blocks[k].offset);
            upd7759_speech_start(upd_blocks[k].offset + 1);
            fuzz_sound_play(1);
        }
        upd7759_speech_start(static_cast<int32_t>(size));
        fuzz_sound_play(4);
        snd_shutdown();
    }
    snd_speech_data = nullptr;
    snd_reset_all();
    return 0;
}
