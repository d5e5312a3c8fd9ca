// SegaPCM voices.
#include "sound/segapcm.h"

#include <algorithm>
#include <cstring>

#include "boards68k/board16.h"
#include "core/config/settings.h"
#include "sound/pcm_voices.h"
#include "sound/snd_setup.h"
#include "sound/snd_stream.h"
#include "sound/sound_seam.h"

namespace {

int8_t sp_convert(uint8_t b) {
    int32_t v = b - 128;
    return (v >= -4 && v <= 4) ? 0 : static_cast<int8_t>(v);
}

uint32_t voice_volume(const PcmVoiceStream& v) {
    int32_t s = v.regs[2] + v.regs[3];
    return s < 97 ? static_cast<uint32_t>(s * 86 / 128) : 64u;
}

}  // namespace

int32_t segapcm_voices_init() {
    pcm_convert_rom(sp_convert);
    pcm_voices_reset();
    pcm_voices_create_rings(16);
    return 0;
}

void segapcm_write(uint32_t offset, uint8_t value) {
    offset &= 0xFF;
    const int c = (offset >> 3) & 0x0F;
    const int index = static_cast<int>((offset & 7) + 8 * (offset >> 7));
    PcmVoiceStream& v = pcm_voices[c];
    v.regs[index] = value;
    if (index != 14) return;
    if (value & 1) {
        v.active = 0;
        v.regs[14] = 1;
        if (snd_voice(10 + c)) aud_stop_voice(snd_voice(10 + c));
    } else if (board16_hangon_link) {
        segapcm_start_voice(c, value);
    } else {
        v.restart = Settings.game_number == 20 ? 2 : 1;
    }
}

uint8_t segapcm_read(uint32_t offset) {
    offset &= 0xFF;
    return pcm_voices[(offset >> 3) & 0x0F].regs[(offset & 7) + 8 * (offset >> 7)];
}

void segapcm_start_voice(int32_t c, uint8_t flags) {
    if (c < 0 || c >= PCM_MAX_CHANNELS) return;
    PcmVoiceStream& v = pcm_voices[c];
    if (v.regs[2] == 0 && v.regs[3] == 0) return;
    if (!snd_ring_ready(v.ring) || !snd_voice(10 + c)) return;  // a channel without a ring never starts
    v.active = 1;
    v.loop = (flags & 0x0F) == 0;
    const int64_t p = snd_segapcm_param > 0 ? snd_segapcm_param : 68;
    const int64_t bank = ((flags >> 4) & 7) * 32768;
    const int64_t loop_address = v.regs[4] | v.regs[5] << 8;
    const int64_t end_offset = v.regs[6] * 256 + 0xFF;
    const int64_t start = bank + loop_address;
    const int64_t end = bank + end_offset + (end_offset < loop_address ? 0x10000 : 0);
    int64_t length = end - start + 1;
    const int64_t e = 22050 * static_cast<int64_t>(v.regs[7]) / p;
    int64_t voice_rate;
    if (!v.loop && e <= 2 * snd_output_rate()) {
        pcm_voice_point(v, pcm_converted, pcm_converted_size, static_cast<uint64_t>(start * 22 / 8),
                        static_cast<uint64_t>(end * 22 / 8));
        length = length * 22 / 8;
        v.period = 704;
        voice_rate = e;
    } else {
        pcm_voice_point(v, pcm_raw_data, snd_rom_size, static_cast<uint64_t>(start), static_cast<uint64_t>(end));
        v.period = 256;
        voice_rate = v.regs[7] * 8000 / p;
    }
    v.ring.rate = static_cast<uint16_t>(std::clamp<int64_t>(voice_rate, 512, 65535));
    v.tail = static_cast<int32_t>(std::min<int64_t>(length, 4 * v.period));
    v.write = 0;
    pcm_fill_ring(v, v.loop_src, v.tail);
    v.src = v.loop_src + v.tail;
    v.write = v.tail;
    v.last = v.carry = 0;
    aud_play_voice(snd_voice(10 + c), &v.ring);
    aud_set_voice_volume(snd_voice(10 + c), voice_volume(v));
}

void snd_sample_cb_segapcm() {
    for (int c = 0; c < PCM_MAX_CHANNELS; c++) {
        PcmVoiceStream& v = pcm_voices[c];
        if (v.restart) {
            if (--v.restart > 0) continue;
            segapcm_start_voice(c, v.regs[14]);
        }
        if (!v.active || v.period <= 0 || !snd_ring_ready(v.ring)) continue;
        const uint32_t handle = snd_voice(10 + c);
        int32_t n = snd_pcm_consumed(handle, &v.last, &v.carry);
        int64_t over = v.src + n - v.src_end;
        if (v.src < v.src_end && over > 0) {
            v.carry += static_cast<int32_t>(over);
            n -= static_cast<int32_t>(over);
        }
        pcm_fill_ring(v, v.src < v.src_end ? v.src : -1, n);
        v.src += n;
        if (over > 0) {
            if (v.loop) {
                v.src = v.loop_src;
                if ((v.regs[14] & 0x0F) == 0) {
                    aud_set_voice_volume(handle, voice_volume(v));
                    int64_t p = snd_segapcm_param > 0 ? snd_segapcm_param : 68;
                    aud_set_voice_frequency(handle, static_cast<uint32_t>(v.regs[7] * 8000 / p));
                }
            } else if (over >= v.tail) {
                v.active = 0;
                v.regs[14] = 1;
                aud_stop_voice(handle);
                return;  // later channels catch up through their carry at the next block
            }
        }
        v.write = (v.write + n) % static_cast<int32_t>(PCM_RING_BYTES);
    }
}

int32_t snd_create_stream_data(AudioData* data, int32_t width) {
    return snd_create_ring(data, width == 32 ? 16384u : 8192u, width != 8);
}

void segapcm_init() { pcm_voices_reset(); }
