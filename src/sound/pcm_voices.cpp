// PCM channels played as mixer voices: shared record, ROM conversion and bounded copies.
#include "sound/pcm_voices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/gcs/gcs.h"
#include "sound/snd_setup.h"
#include "sound/snd_stream.h"
#include "sound/sound_seam.h"

// Converts the sound ROM into signed samples plus an interpolated copy, and feeds either one to
// per-channel rings. pcm_convert_rom leaves snd_rom_data pointing at the copy, and
// pcm_release_converted undoes that swap. Once pcm_voice_point has bound a record to a buffer,
// pcm_fill_ring pulls bytes through pcm_gather, which pads with silence outside it. The records
// and ROM pointers are global state shared by these steps.
PcmVoiceStream pcm_voices[PCM_MAX_CHANNELS];
int8_t* pcm_raw_data = nullptr;
int8_t* pcm_converted = nullptr;
uint32_t pcm_converted_size = 0;

namespace {
int8_t nearest(double v) { return static_cast<int8_t>(std::nearbyint(v)); }
}  // namespace

uint32_t pcm_interpolate_275(const int8_t* in, uint32_t count, int8_t* out) {
    uint32_t o = 0;
    int32_t p = 0;
    for (uint32_t i = 0; i < count; i++) {
        const int32_t c = in[i];
        const double d = c - p;
        // Starting from silence, inputs 8 and 20 give 4, 8 and then 12, 16, 20.
        if (i % 4 == 0) {
            out[o++] = nearest(p + d / 2.0);
        } else {
            out[o++] = nearest(p + d / 3.0);
            out[o++] = nearest(p + 2.0 * d / 3.0);
        }
        out[o++] = static_cast<int8_t>(c);
        p = c;
    }
    return o;
}

int32_t pcm_convert_rom(int8_t (*convert)(uint8_t)) {
    pcm_release_converted();
    const uint32_t size = snd_rom_size;
    // Matches the interpolator's output count plus 8192 spare bytes: 10 inputs need 22 + 5 = 27.
    pcm_converted_size = size / 8 * 22 + (size % 8) * 22 / 8 + 8192;
    pcm_converted = static_cast<int8_t*>(gcs_alloc(pcm_converted_size));
    pcm_raw_data = reinterpret_cast<int8_t*>(snd_rom_data);
    if (pcm_raw_data) {
        for (uint32_t i = 0; i < size; i++) pcm_raw_data[i] = convert(snd_rom_data[i]);
        pcm_interpolate_275(pcm_raw_data, size, pcm_converted);
    }
    snd_rom_data = reinterpret_cast<uint8_t*>(pcm_converted);
    return 0;
}

void pcm_voice_point(PcmVoiceStream& v, const int8_t* buf, uint32_t size, uint64_t start, uint64_t end) {
    if (!buf) size = 0;
    start = std::min<uint64_t>(start, size);
    // start must be clamped first, because std::clamp needs its lower bound not to exceed size.
    end = std::clamp<uint64_t>(end, start, size);
    v.base = buf;
    v.size = size;
    v.loop_src = static_cast<int64_t>(start);
    v.src = v.loop_src;
    v.src_end = static_cast<int64_t>(end);
}

void pcm_gather(const PcmVoiceStream& v, int64_t from, int8_t* out, int32_t n) {
    // Zeroing first leaves silence after a short copy: size 100, from 96, n 8 gives four samples
    // and four zeros.
    std::memset(out, 0, static_cast<size_t>(n));
    if (!v.base || from < 0 || from >= v.size || n <= 0) return;
    int64_t count = std::min<int64_t>(n, v.size - from);
    std::memcpy(out, v.base + from, static_cast<size_t>(count));
}

void pcm_fill_ring(PcmVoiceStream& v, int64_t from, int32_t n) {
    static int8_t chunk[PCM_RING_BYTES];
    n = std::min<int32_t>(n, PCM_RING_BYTES);
    if (n <= 0) return;
    pcm_gather(v, from, chunk, n);
    snd_ring_write(&v.ring, v.write, chunk, n, 1);
}

void pcm_voices_create_rings(int count) {
    for (int c = 0; c < count && c < PCM_MAX_CHANNELS; c++) snd_create_ring(&pcm_voices[c].ring, PCM_RING_BYTES, false);
}

void pcm_release_converted() {
    // Must run before the pointers below are cleared. A snd_rom_data that no longer refers to the
    // copy is left alone.
    if (pcm_converted && reinterpret_cast<uint8_t*>(pcm_converted) == snd_rom_data)
        snd_rom_data = reinterpret_cast<uint8_t*>(pcm_raw_data);  // the loader's ROM again
    std::free(pcm_converted);
    pcm_converted = nullptr;
    pcm_converted_size = 0;
    pcm_raw_data = nullptr;
}

void pcm_voices_reset() {
    for (PcmVoiceStream& v : pcm_voices) {
        // The ring goes first, since overwriting the record would lose its handle.
        if (snd_ring_ready(v.ring)) aud_destroy_data(&v.ring);
        v = PcmVoiceStream{};
        v.rom_offset = -1;
        v.src = -1;
    }
}
