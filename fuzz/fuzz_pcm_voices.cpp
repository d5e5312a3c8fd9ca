// Fuzz target for the PCM voice models over outside data: the first byte picks the model
// (SegaPCM on sound sub-board 2 or 3, or the RF5C68 voice model on sub-board 1), the next
// 256 bytes are 128 register writes (offset, value) that the sound Z80 would make, and the
// rest is the sound ROM. The writes are made between frames of output, so voices start,
// loop, end and are keyed off from whatever registers and ROM the input holds.
// Seeds: fuzz/sound_seeds.py writes fuzz/corpus/pcm_voices/.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_sound.h"
#include "sound/rf5c68.h"
#include "sound/segapcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 257 || size > 0x100000 + 257) return 0;
    static std::vector<uint8_t> rom;
    rom.assign(data + 257, data + size);
    fuzz_sound_reset();
    const int32_t board = 1 + data[0] % 3;
    snd_rom_data = rom.empty() ? nullptr : rom.data();
    snd_rom_size = static_cast<uint32_t>(rom.size());
    snd_subboard = board;
    snd_use_ym2151 = board != 1;
    snd_use_ym3438 = board == 1;
    snd_sound_mode = 3;
    Settings.game_number = data[0] & 0x80 ? 20 : 0;
    board16_hangon_link = data[0] & 0x40 ? 1 : 0;
    if (snd_init() == 0) {
        for (int i = 0; i < 128; i++) {
            const uint8_t offset = data[1 + 2 * i], value = data[2 + 2 * i];
            if (board == 1) {
                snd_bank = static_cast<uint32_t>(offset & 0xF0) << 13;
                rf5c68_voice_write((offset & 0x0F) == 0x0F ? 255 : offset & 0x0F, value);
            } else {
                segapcm_write(offset, value);
            }
            if ((i & 15) == 15) fuzz_sound_play(1);
        }
        fuzz_sound_play(4);
        snd_shutdown();
    }
    snd_rom_data = nullptr;
    snd_reset_all();
    return 0;
}
