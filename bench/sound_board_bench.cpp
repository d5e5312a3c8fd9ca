// The whole sound board of a System 16B-class game, in emulated seconds per host second
// ("x_realtime"): the sound Z80 running a busy driver loop that writes the YM2151 and the
// SegaPCM every few hundred cycles (83,333 cycles a frame through snd_z80_run), the
// YM2151 with eight channels keyed, sixteen looping SegaPCM voices, the block hook, the
// software mixer and the polled output driver into the headless device, whose clock
// advances one frame per emulated frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sound/fm_opm.h"
#include "sound/pcm_voices.h"
#include "sound/segapcm.h"
#include "sound/snd_headless.h"

namespace {

// Sets the YM2151 register at port 0 (address) and writes C to it (port 1), stores A in
// SegaPCM channel 0's frequency, counts C up, waits about 2,600 cycles, again.
const uint8_t driver_loop[] = {
    0x3E, 0x28,        // ld a,0x28
    0xD3, 0x00,        // out (0),a
    0x79,              // ld a,c
    0xD3, 0x01,        // out (1),a
    0x0C,              // inc c
    0x32, 0x07, 0xF0,  // ld (0xF007),a
    0x06, 0xC8,        // ld b,200
    0x10, 0xFE,        // djnz $
    0x18, 0xEF,        // jr 0
};

std::vector<uint8_t> pcm_rom;

void open_board() {
    snd_headless_reset();

    pcm_rom.assign(0x40000, 0);
    for (size_t i = 0; i < pcm_rom.size(); i++) pcm_rom[i] = static_cast<uint8_t>(i * 7);
    snd_rom_data = pcm_rom.data();
    snd_rom_size = static_cast<uint32_t>(pcm_rom.size());
    std::memcpy(snd_z80_ram, driver_loop, sizeof driver_loop);
    snd_use_ym2151 = 1;
    snd_subboard = 3;
    snd_z80_present = 1;
    snd_sound_mode = 3;
    snd_subboard_init(3);
    snd_init();
    snd_set_volume(64);
    snd_stream_resync();

    for (int ch = 0; ch < 8; ch++) {
        fm_opm_write(0, 0x20 + ch, 0xC0 | 0x28 | (ch & 7));
        fm_opm_write(0, 0x28 + ch, 0x3A + ch * 4);
        for (int b = 0; b < 4; b++) {
            const int o = 8 * b + ch;
            fm_opm_write(0, 0x40 + o, b + 1);
            fm_opm_write(0, 0x60 + o, b == 3 ? 0 : 0x20);
            fm_opm_write(0, 0x80 + o, 31);
            fm_opm_write(0, 0xE0 + o, 0x0F);
        }
        fm_opm_write(0, 0x08, 0x78 | ch);
    }
    for (uint32_t c = 0; c < 16; c++) {
        segapcm_write(8 * c + 2, 0x20);
        segapcm_write(8 * c + 3, 0x20);
        segapcm_write(8 * c + 4, 0);
        segapcm_write(8 * c + 5, static_cast<uint8_t>(c * 8));
        segapcm_write(8 * c + 6, static_cast<uint8_t>(c * 8 + 7));
        segapcm_write(8 * c + 7, static_cast<uint8_t>(40 + c * 6));
        segapcm_write(0x86 + 8 * c, static_cast<uint8_t>((c & 7) << 4));  // looping, bank c & 7
    }
}

void BM_SoundBoard16B(benchmark::State& st) {
    open_board();
    uint64_t frames = 0;
    for (auto _ : st) {
        snd_z80_run(83333);
        host_fake_advance_ns(16666667);
        snd_frame_update();
        frames++;
    }
    st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    st.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
    st.counters["blocks"] = static_cast<double>(aud_wo.blocks_written);
    int active = 0;
    for (const PcmVoiceStream& v : pcm_voices) active += v.active;
    st.counters["pcm_voices"] = active;  // all sixteen play throughout
    snd_shutdown();
    snd_rom_data = nullptr;
    snd_reset_all();
}
BENCHMARK(BM_SoundBoard16B)->Unit(benchmark::kMicrosecond);

}  // namespace
