// RF5C68: register-level model with the System 18 renderer, and the voice model.
#include "sound/rf5c68.h"

#include <algorithm>
#include <cstring>

#include "sound/pcm_voices.h"
#include "sound/snd_setup.h"
#include "sound/snd_stream.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"

// Two separate models of one chip live here. In the first, rf5c68_write fills registers and wave
// RAM, and s18_pcm_render steps that state and mixes it to mono samples. In the second,
// rf5c68_voice_write gathers registers and ROM page numbers for each voice, changes in register 8
// start or stop voices, and snd_sample_cb_rf5c68 refills their rings. The second needs
// rf5c68_voices_init first, which converts the ROM and creates the rings.
Rf5c68Chip s18_pcm_chip;
uint32_t s18_pcm_phase = 0;
int32_t s18_pcm_value = 0;
uint8_t rf5c68_voice_bank = 0;
uint8_t rf5c68_voice_channel = 0;
uint8_t rf5c68_key_byte = 0xFF;

// ---- register-level model -----------------------------------------------------------

void rf5c68_write(uint32_t a, uint8_t v) {
    Rf5c68Chip& k = s18_pcm_chip;
    // Bit 12 separates the wave window from the registers. The window shows one 4 KB bank: with
    // bank 3, a write to 0x1010 lands at 0x3010.
    if (a & 0x1000) {
        k.wave[k.wave_bank * 4096u + (a & 0xFFF)] = v;
        return;
    }
    const int c = k.channel;
    switch (a & 0x0F) {
    case 0: k.env[c] = v; break;
    case 1: k.pan[c] = v; break;
    case 2: k.step[c] = static_cast<uint16_t>((k.step[c] & 0xFF00) | v); break;
    case 3: k.step[c] = static_cast<uint16_t>((k.step[c] & 0x00FF) | v << 8); break;
    case 4: k.loop_start[c] = static_cast<uint16_t>((k.loop_start[c] & 0xFF00) | v); break;
    case 5: k.loop_start[c] = static_cast<uint16_t>((k.loop_start[c] & 0x00FF) | v << 8); break;
    case 6:
        k.start[c] = v;
        // Page times 256, with 11 fraction bits: page 0x12 is byte 0x1200. A keyed-on channel
        // keeps its place until it is keyed off.
        if (!k.enabled[c]) k.position[c] = static_cast<uint32_t>(v) << 19;
        break;
    case 7:
        k.sounding = v >> 7;
        if (v & 0x40) k.channel = v & 7;
        else k.wave_bank = v & 0x0F;
        break;
    case 8:
        for (int i = 0; i < 8; i++) {
            // Key bits are active low. Channels that are off are rewound here, so key-on needs no
            // reload and repeating a mask does not restart a playing channel.
            k.enabled[i] = ((v >> i) & 1) ? 0 : 1;
            if (!k.enabled[i]) k.position[i] = static_cast<uint32_t>(k.start[i]) << 19;
        }
        break;
    default: break;
    }
}

uint8_t rf5c68_read(uint32_t a) {
    const Rf5c68Chip& k = s18_pcm_chip;
    if (a & 0x1000) return k.wave[k.wave_bank * 4096u + (a & 0xFFF)];
    const int c = (a & 0x0E) >> 1;
    return static_cast<uint8_t>((a & 1) ? k.position[c] >> 19 : k.position[c] >> 11);
}

void s18_pcm_reset() {
    std::memset(&s18_pcm_chip, 0, sizeof s18_pcm_chip);
    s18_pcm_phase = 0;
    s18_pcm_value = 0;
}

namespace {

// One chip step at 10 MHz / 384.
int32_t s18_chip_step() {
    Rf5c68Chip& k = s18_pcm_chip;
    if (!k.sounding) return 0;
    int32_t a = 0, b = 0;
    for (int c = 0; c < 8; c++) {
        if (!k.enabled[c]) continue;
        uint8_t byte = k.wave[(k.position[c] >> 11) & 0xFFFF];
        // The marker itself is not played. If the loop start holds one too, the channel adds
        // nothing and tries again at the next step, so a loop without data cannot hang the
        // renderer.
        if (byte == 0xFF) {
            k.position[c] = static_cast<uint32_t>(k.loop_start[c]) << 11;
            byte = k.wave[k.loop_start[c]];
            if (byte == 0xFF) continue;
        }
        k.position[c] = (k.position[c] + k.step[c]) & 0x7FFFFFF;
        int32_t s = (byte & 0x80) ? (byte & 0x7F) : -(byte & 0x7F);
        s *= k.env[c];
        a += ((k.pan[c] & 15) * s) >> 5;
        b += ((k.pan[c] >> 4) * s) >> 5;
    }
    // One channel reaches up to 127 * 255 * 15 >> 5 = 15180, so three at full level already need
    // the clamp.
    a = std::clamp(a, -32768, 32767) & ~63;
    b = std::clamp(b, -32768, 32767) & ~63;
    return (a + b) >> 1;
}

}  // namespace

void s18_pcm_render(int16_t* out, int32_t n, int32_t rate) {
    // At 44100 Hz the threshold is 16934400: the first sample brings the phase to 10000000 and
    // repeats the old value, the second reaches 20000000, takes one chip step and keeps 3065600.
    // Rate 0 takes no step.
    const uint32_t threshold = static_cast<uint32_t>(rate) * 384u;
    for (int32_t i = 0; i < n; i++) {
        s18_pcm_phase += 10000000u;
        while (threshold && s18_pcm_phase >= threshold) {
            s18_pcm_phase -= threshold;
            s18_pcm_value = s18_chip_step();
        }
        out[i] = static_cast<int16_t>(s18_pcm_value);
    }
}

// ---- voice model --------------------------------------------------------------------

namespace {

int8_t rf_convert(uint8_t b) {
    if (b == 0xFF) return 0;
    if (b & 0x80) return static_cast<int8_t>(-(b & 0x7F));
    return static_cast<int8_t>(b);
}

void voice_start(int c) {
    PcmVoiceStream& v = pcm_voices[c];
    // Set before the checks, so the next key change stops the voice even if it had nothing to
    // play.
    v.active = 1;
    if (v.rom_offset < 0 || !snd_ring_ready(v.ring) || !snd_voice(10 + c)) {
        v.period = 0;  // nothing known to play: silent until it stops
        v.src = -1;
        return;
    }
    const int32_t rate = snd_output_rate();
    const int64_t fd = v.regs[3] * 256 + v.regs[2];
    const int64_t e = 22050 * fd / 635;
    int64_t voice_rate;
    // The converted copy has 22 samples for 8 ROM bytes, so a 256-byte page is 704 long there.
    // Pitches above twice the output rate use the raw data instead: at 44100 Hz, FD 2540 gives
    // 88200 and stays converted, while 2541 plays raw at 32012.
    if (e > 2 * rate) {
        pcm_voice_point(v, pcm_raw_data, snd_rom_size, static_cast<uint64_t>(v.rom_offset), snd_rom_size);
        v.period = 256;
        voice_rate = fd * 8000 / 635;
    } else {
        pcm_voice_point(v, pcm_converted, pcm_converted_size, static_cast<uint64_t>(v.rom_offset) * 22 / 8,
                        pcm_converted_size);
        v.period = 704;
        voice_rate = e;
    }
    // The window starts at eight pages and page writes can extend it. Four pages are put in the
    // ring before playing starts; src and write then both point past them.
    v.src_end = std::min<int64_t>(v.loop_src + 8 * v.period, v.size);
    v.ring.rate = static_cast<uint16_t>(std::clamp<int64_t>(voice_rate, 512, 65535));
    v.write = 0;
    pcm_fill_ring(v, v.loop_src, 4 * v.period);
    v.src = v.loop_src + 4 * v.period;
    v.write = 4 * v.period;
    v.counter = v.period;
    v.pending = 1;
    v.last = v.carry = 0;
    aud_play_voice(snd_voice(10 + c), &v.ring);
    aud_set_voice_volume(snd_voice(10 + c), static_cast<uint32_t>(std::min(64, v.regs[0] * 72 / 128)));
}

}  // namespace

int32_t rf5c68_voices_init() {
    pcm_convert_rom(rf_convert);
    pcm_voices_reset();
    rf5c68_voice_bank = rf5c68_voice_channel = 0;
    rf5c68_key_byte = 0xFF;
    pcm_voices_create_rings(8);
    return 0;
}

void rf5c68_voice_toggle(int32_t c) {
    if (c < 0 || c > 7) return;
    PcmVoiceStream& v = pcm_voices[c];
    if (!v.active) {
        voice_start(c);
        return;
    }
    v.active = 0;
    v.rom_offset = -1;
    v.period = 0;
    if (snd_voice(10 + c)) aud_stop_voice(snd_voice(10 + c));
}

void rf5c68_voice_write(int32_t reg, uint8_t value) {
    if (reg >= 0 && reg <= 6) {
        pcm_voices[rf5c68_voice_channel].regs[reg] = value;
    } else if (reg == 7) {
        if ((value >> 4) == 0x8) rf5c68_voice_bank = value & 0x0F;
        else if ((value >> 4) == 0xC) rf5c68_voice_channel = value & 7;
    } else if (reg == 8) {
        // Only changed bits act: going from 0xFF to 0xFE toggles voice 0 alone.
        uint8_t changed = value ^ rf5c68_key_byte;
        for (int i = 0; i < 8; i++)
            if (changed & (1 << i)) rf5c68_voice_toggle(i);
        rf5c68_key_byte = value;
    } else if (reg == 255 && value != 0xFF) {
        // A voice owns two 4 KB banks, so banks 4 and 5 both mean voice 2.
        PcmVoiceStream& v = pcm_voices[rf5c68_voice_bank >> 1];
        v.pending = 1;
        if (v.rom_offset == -1) {
            // The value is the high byte of a source address in the window at 0xA000: 0xA3 means
            // 0x300 into the current bank.
            v.rom_offset = static_cast<int32_t>(snd_bank) + value * 256 - 0xA000;
            if (v.rom_offset < 0) v.rom_offset = -1;
        } else {
            v.counter += v.period;
            if (v.counter > 8 * v.period) v.src_end = std::min<int64_t>(v.src_end + v.period, v.size);
        }
    }
}

void snd_sample_cb_rf5c68() {
    for (int c = 0; c < 8; c++) {
        PcmVoiceStream& v = pcm_voices[c];
        // The period test also protects the modulo below from dividing by zero.
        if (!v.active || v.period <= 0 || !snd_ring_ready(v.ring)) continue;
        int32_t n = snd_pcm_consumed(snd_voice(10 + c), &v.last, &v.carry);
        const bool restart_point = v.counter % (31 * v.period) == 0 && !v.loop;
        if (v.src < 0) {
            pcm_fill_ring(v, -1, n);  // silence from then on
        } else if (restart_point || v.pending || v.src >= v.src_end) {
            pcm_fill_ring(v, v.src, n);
            v.pending = 0;
            v.src += n;
        } else {
            // src is below src_end here, so avail is positive. With 100 bytes left and 300 due,
            // 100 are written, 200 go to carry, and the voice returns to its loop start or falls
            // silent.
            int64_t avail = v.src_end - v.src;
            bool clipped = n > avail;
            if (clipped) {
                v.carry += static_cast<int32_t>(n - avail);
                n = static_cast<int32_t>(avail);
            }
            pcm_fill_ring(v, v.src, n);
            if (clipped) v.src = v.loop ? v.loop_src : -1;
            else v.src += n;
        }
        v.write = (v.write + n) % static_cast<int32_t>(PCM_RING_BYTES);
    }
}

void rf5c68_init() {
    s18_pcm_reset();
    pcm_voices_reset();
    rf5c68_voice_bank = rf5c68_voice_channel = 0;
    rf5c68_key_byte = 0xFF;
}
