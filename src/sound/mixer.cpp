// Software mixer: voices, loops, volume table and the block callback.
#include "sound/mixer.h"

#include <algorithm>
#include <cstring>

// Mixes the opened voices into output blocks, with all state in these globals. aud_mix_open clears
// that state, picks one routine per sample width for the output format and registers
// aud_mix_block, so voices and timer have to be set up after it. A voice is then primed with data,
// given frequency, volume and panning, and started. For each block, aud_mix_block cuts the output
// into chunks and the chunks into pieces at timer ticks; aud_mix_piece adds the voices to the
// accumulator, with aud_mix_bound keeping each inside its loop, and the sums are clamped to the
// output width at the end.
AudioVoice aud_mix_voices[AUD_MAX_VOICES];
AudioMixState aud_mix;
// One row is 256 entries of 4 bytes, so the alignment puts each row on a 1024-byte boundary.
// Voices reach only rows 0 to 32, because aud_mix_set_volume halves the volume.
alignas(1024) int32_t aud_mix_volume_table[65][256];
int32_t aud_mix_acc[AUD_MIX_CHUNK];

// ---------------------------------------------------------------------------------------------
// Voice routines. Each adds `frames` frames of one voice at acc (channels interleaved), reading
// the sample at position >> 12 and moving the position by step (negative while moving back).

static inline int32_t rd16(const uint8_t* d, int64_t pos) {
    // The buffer is a plain byte pointer with no promise of alignment, so the sample is copied out
    // with memcpy. The shift by one turns a sample index into a byte offset.
    int16_t s;
    memcpy(&s, d + ((pos >> 12) << 1), 2);
    return s;
}
// Returns the raw byte; the sign is applied later, by the volume table or by the cast in the
// four-bus routine.
static inline uint8_t rd8(const uint8_t* d, int64_t pos) { return d[pos >> 12]; }

static void aud_mix_8_stereo(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    // The left side gets what the right leaves, so both always add up to the voice volume: volume
    // 32 with panning 128 gives 16 and 16, with panning 255 it gives 0 and 32.
    int right = v->panning * v->volume / 255;
    const int32_t* tl = aud_mix_volume_table[v->volume - right];
    const int32_t* tr = aud_mix_volume_table[right];
    int64_t pos = v->position;
    int i = 0;
    for (; i + 2 <= frames; i += 2) {  // two frames per turn
        uint8_t s0 = rd8(d, pos);
        uint8_t s1 = rd8(d, pos + step);
        acc[0] += tl[s0];
        acc[1] += tr[s0];
        acc[2] += tl[s1];
        acc[3] += tr[s1];
        acc += 4;
        pos += 2 * static_cast<int64_t>(step);
    }
    // An odd frame count leaves one frame that the paired loop did not take.
    if (i < frames) {
        uint8_t s = rd8(d, pos);
        acc[0] += tl[s];
        acc[1] += tr[s];
        pos += step;
    }
    v->position = pos;
}

static void aud_mix_8_mono(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    const int32_t* t = aud_mix_volume_table[v->volume];
    int64_t pos = v->position;
    int i = 0;
    for (; i + 2 <= frames; i += 2) {
        acc[0] += t[rd8(d, pos)];
        acc[1] += t[rd8(d, pos + step)];
        acc += 2;
        pos += 2 * static_cast<int64_t>(step);
    }
    if (i < frames) {
        acc[0] += t[rd8(d, pos)];
        pos += step;
    }
    v->position = pos;
}

// The 16-bit routines; Interp selects linear interpolation with a 5-bit fraction, used when the
// step is at most 1.0 in size.
template <bool Interp>
static inline int32_t aud_mix_sample16(const uint8_t* d, int64_t pos) {
    int32_t x = rd16(d, pos);
    if (Interp) {
        // Reads one sample beyond the current one, which at the end of the data lands in the guard
        // bytes set by aud_mix_write_data.
        int32_t next = rd16(d, pos + 4096);
        // The top 5 of the 12 fraction bits weigh the two samples. Halfway between 100 and 200 the
        // fraction is 16, and 100 + (100 x 16 >> 5) gives 150.
        x += ((next - x) * static_cast<int32_t>((pos >> 7) & 31)) >> 5;
    }
    return x;
}

template <bool Interp>
static void aud_mix_16_stereo_t(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    int32_t m = aud_mix.master_volume;
    int right = v->panning * v->volume / 255;
    // The gain goes up to 32 x 256 = 8192 and is divided by 4096 after the multiplication, so full
    // settings double the sample, while the opening master volume of 96 gives 0.75 at full voice
    // volume. The largest product, 8192 x 32768, still fits 32 bits.
    int32_t gl = (v->volume - right) * m;
    int32_t gr = right * m;
    int64_t pos = v->position;
    for (int i = 0; i < frames; i++) {
        int32_t x = aud_mix_sample16<Interp>(d, pos);
        acc[0] += gl * x / 4096;
        acc[1] += gr * x / 4096;
        acc += 2;
        pos += step;
    }
    v->position = pos;
}

template <bool Interp>
static void aud_mix_16_mono_t(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    // Half the master volume makes a mono voice as loud as one side of a centred stereo voice.
    int32_t g = v->volume * (aud_mix.master_volume / 2);
    int64_t pos = v->position;
    for (int i = 0; i < frames; i++) {
        acc[i] += g * aud_mix_sample16<Interp>(d, pos) / 4096;
        pos += step;
    }
    v->position = pos;
}

static void aud_mix_16_stereo(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    aud_mix_16_stereo_t<false>(v, acc, frames, step);
}
static void aud_mix_16_mono(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    aud_mix_16_mono_t<false>(v, acc, frames, step);
}
static void aud_mix_16_stereo_smooth(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    if (step <= 4096 && step >= -4096)
        aud_mix_16_stereo_t<true>(v, acc, frames, step);
    else
        aud_mix_16_stereo_t<false>(v, acc, frames, step);
}
static void aud_mix_16_mono_smooth(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    if (step <= 4096 && step >= -4096)
        aud_mix_16_mono_t<true>(v, acc, frames, step);
    else
        aud_mix_16_mono_t<false>(v, acc, frames, step);
}

// Hard-panned 16-bit: the whole sample at master volume into one side; voice volume ignored.
static void aud_mix_16_stereo_hard(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    int32_t m = aud_mix.master_volume;
    int side = v->panning < 128 ? 0 : 1;
    int64_t pos = v->position;
    for (int i = 0; i < frames; i++) {
        // Here a master volume of 256 passes the sample unchanged and 96 gives three eighths of
        // it.
        acc[2 * i + side] += (m * rd16(d, pos)) >> 8;
        pos += step;
    }
    v->position = pos;
}
// With a single channel the panning has no effect either; only the master volume counts.
static void aud_mix_16_mono_hard(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    int32_t m = aud_mix.master_volume;
    int64_t pos = v->position;
    for (int i = 0; i < frames; i++) {
        acc[i] += (m * rd16(d, pos)) >> 8;
        pos += step;
    }
    v->position = pos;
}

// Four buses: the panning picks the bus (0-84 bus 0, 85-169 bus 1, 170-254 bus 2, 255 bus 3).
static void aud_mix_8_fourbus(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    int32_t g = v->volume * aud_mix.master_volume;
    int bus = v->panning / 85;
    int64_t pos = v->position;
    for (int i = 0; i < frames; i++) {
        // Works without the volume table and takes the full master volume. Dividing by 16 instead
        // of 4096 makes up for the 8-bit sample being 256 times smaller.
        acc[4 * i + bus] += g * static_cast<int8_t>(rd8(d, pos)) / 16;
        pos += step;
    }
    v->position = pos;
}
static void aud_mix_16_fourbus(AudioVoice* v, int32_t* acc, int frames, int32_t step) {
    const uint8_t* d = v->data;
    int32_t g = v->volume * aud_mix.master_volume;
    int bus = v->panning / 85;
    int64_t pos = v->position;
    for (int i = 0; i < frames; i++) {
        acc[4 * i + bus] += g * rd16(d, pos) / 4096;
        pos += step;
    }
    v->position = pos;
}

// ---------------------------------------------------------------------------------------------

static void aud_mix_build_volume_table() {
    // Mono output halves the master volume here, as aud_mix_16_mono_t does for 16-bit voices. The
    // table depends on format and master volume and has to be rebuilt when either changes.
    int32_t f = (aud_mix.format & AUD_FMT_STEREO) ? aud_mix.master_volume : aud_mix.master_volume >> 1;
    for (int v = 0; v <= 64; v++)
        for (int s = 0; s < 256; s++)
            aud_mix_volume_table[v][s] = (v * f * static_cast<int8_t>(s)) >> 4;
}

void aud_mix_init() {
    memset(aud_mix_voices, 0, sizeof aud_mix_voices);
    // A zeroed flags field would read as playing, so the stopped bit is set explicitly.
    for (auto& v : aud_mix_voices) v.flags = AUD_VOICE_STOPPED;
    aud_mix = {};
    memset(aud_mix_acc, 0, sizeof aud_mix_acc);
}

// Reports the call as unavailable, but still clears the structure so the caller does not read
// leftovers.
int aud_mix_get_caps(AudioCaps* caps) {
    if (caps) memset(caps, 0, sizeof *caps);
    return AUD_ERR_BAD_CALL;
}
int aud_mix_ping() { return AUD_ERR_BAD_CALL; }

int aud_mix_open(AudioInfo* info) {
    // A rate of 0 is refused because aud_mix_set_frequency divides by it.
    if (!info || !info->rate) return AUD_ERR_BAD_PARAM;
    aud_mix_init();
    aud_mix.format = info->format;
    aud_mix.rate = info->rate;
    bool stereo = info->format & AUD_FMT_STEREO;
    // The four-bus flag is tested first and overrides the stereo, smooth and hard-pan choices.
    if (info->format & AUD_FMT_FOURBUS) {
        aud_mix.shift = 2;
        aud_mix.routine8 = aud_mix_8_fourbus;
        aud_mix.routine16 = aud_mix_16_fourbus;
    } else {
        aud_mix.shift = stereo ? 1 : 0;
        aud_mix.routine8 = stereo ? aud_mix_8_stereo : aud_mix_8_mono;
        // Smooth wins over hard panning. The latter is chosen by size: a format value of
        // AUD_FMT_HARDPAN or more selects it.
        if (info->format & AUD_FMT_SMOOTH)
            aud_mix.routine16 = stereo ? aud_mix_16_stereo_smooth : aud_mix_16_mono_smooth;
        else if (info->format < AUD_FMT_HARDPAN)
            aud_mix.routine16 = stereo ? aud_mix_16_stereo : aud_mix_16_mono;
        else
            aud_mix.routine16 = stereo ? aud_mix_16_stereo_hard : aud_mix_16_mono_hard;
    }
    // Must be set before the next call, which refuses a closed mixer. That call also builds the
    // volume table, so the format has to be in place by now.
    aud_mix.open = true;
    aud_mix_set_master_volume(1, 96);
    aud_set_block_callback(aud_mix_block);
    return AUD_OK;
}

// Clears voice_count and the routine pointers as well, so a later block callback finds no voice to
// mix and never calls a null routine.
int aud_mix_close() {
    aud_mix_init();
    return AUD_OK;
}

int aud_mix_update(int) { return AUD_OK; }

// The count limits both the voice numbers that calls accept and the voices that are mixed. All
// voices are stopped, whichever of them the new count covers.
int aud_mix_open_voices(uint32_t count) {
    if (count < 1 || count > AUD_MAX_VOICES) return AUD_ERR_BAD_PARAM;
    aud_mix.voice_count = count;
    for (auto& v : aud_mix_voices) v.flags |= AUD_VOICE_STOPPED;
    return AUD_OK;
}

// voice_count stays as it was, so voice numbers are still accepted, but a voice cannot start until
// it is primed again because its data is null.
int aud_mix_close_voices() {
    memset(aud_mix_voices, 0, sizeof aud_mix_voices);
    for (auto& v : aud_mix_voices) v.flags = AUD_VOICE_STOPPED;
    return AUD_OK;
}

int aud_mix_set_timer_callback(AudioTimerCallback cb) {
    aud_mix.timer_cb = cb;
    return AUD_OK;
}

int aud_mix_set_timer_rate(uint32_t rate) {
    if (rate < 32 || rate > 255) return AUD_ERR_BAD_PARAM;
    // A tick lasts 2.5 / rate seconds, counted in output values over all channels. At 44100 Hz
    // stereo, rate 125 gives 88200 x 5 / 250 = 1764 values, or 50 ticks a second. Before
    // aud_mix_open the output rate is 0, which gives period 0 and no ticks.
    aud_mix.timer_period = (static_cast<uint32_t>(aud_mix.rate) << aud_mix.shift) * 5 / (2 * rate);
    return AUD_OK;
}

int aud_mix_set_master_volume(uint32_t id, uint32_t value) {
    if (!aud_mix.open) return AUD_ERR_BAD_CALL;
    if (id != 1 || value > 256) return AUD_ERR_BAD_PARAM;
    // The 16-bit and four-bus routines read this directly; the other 8-bit ones see it only
    // through the rebuilt table.
    aud_mix.master_volume = static_cast<int32_t>(value);
    aud_mix_build_volume_table();
    return AUD_OK;
}

int aud_mix_get_data_avail() { return 0; }

int aud_mix_create_data(AudioData* data) {
    if (!data) return AUD_ERR_BAD_HANDLE;
    // The handle is the caller's own buffer, not a copy. It has to live as long as a voice uses it
    // and needs 4 spare bytes after its length for the guard bytes.
    data->handle = reinterpret_cast<uintptr_t>(data->data);
    return AUD_OK;
}

int aud_mix_destroy_data(AudioData* data) {
    if (!data || !data->handle) return AUD_ERR_BAD_HANDLE;
    // A voice still holding the buffer must not read it after it is freed.
    for (auto& v : aud_mix_voices) {
        if (v.data == reinterpret_cast<const uint8_t*>(data->handle)) {
            v.data = nullptr;
            v.flags |= AUD_VOICE_STOPPED;
        }
    }
    return AUD_OK;
}

int aud_mix_write_data(AudioData* data, uint32_t offset, uint32_t count) {
    if (!data || !data->handle) return AUD_ERR_BAD_HANDLE;
    uint8_t* buf = reinterpret_cast<uint8_t*>(data->handle);
    if (data->format & AUD_DATA_LOOP) {
        // The guard bytes after the loop end repeat the loop start, so a read one sample past
        // the end continues the loop.
        if (data->loop_end > data->length || data->loop_start > data->loop_end) return AUD_ERR_BAD_PARAM;
        // A loop shorter than 4 bytes makes source and target overlap, so this has to be memmove.
        memmove(buf + data->loop_end, buf + data->loop_start, 4);
    } else if (static_cast<uint64_t>(offset) + count >= data->length) {
        // Only a write that reaches the end of the data sets the guard. The zeros let the boundary
        // sample and the interpolation past it read silence.
        memset(buf + data->length, 0, 4);
    }
    return AUD_OK;
}

// Valid only below voice_count, so voice calls fail until aud_mix_open_voices has run.
static inline AudioVoice* aud_mix_voice(uint32_t voice) {
    return voice < aud_mix.voice_count ? &aud_mix_voices[voice] : nullptr;
}

int aud_mix_prime_voice(uint32_t voice, AudioData* data) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v || !data || !data->handle) return AUD_ERR_BAD_HANDLE;
    v->data = reinterpret_cast<const uint8_t*>(data->handle);
    v->position = 0;
    // Drops the loop, width and direction bits of earlier data; step, volume and panning carry
    // over.
    v->flags = AUD_VOICE_STOPPED;
    int64_t start, end;
    if (data->format & AUD_DATA_LOOPING) {
        // Loop points are cut to the data length, and a start beyond the end becomes the end. The
        // resulting empty loop ends like a one-shot in aud_mix_bound.
        end = std::min(data->loop_end, data->length);
        start = std::min<int64_t>(data->loop_start, end);
        v->flags |= AUD_VOICE_LOOP;
        if (data->format & AUD_DATA_BIDI) v->flags |= AUD_VOICE_BIDI;
    } else {
        // One-shot data uses loop_end as its stopping point and has no loop span.
        start = end = data->length;
    }
    if (data->format & AUD_DATA_16BIT) {
        v->flags |= AUD_VOICE_16BIT;
        // Lengths and loop points arrive in bytes, while positions count samples.
        start >>= 1;
        end >>= 1;
    }
    v->loop_start = start << 12;
    v->loop_end = end << 12;
    return AUD_OK;
}

int aud_mix_start_voice(uint32_t voice) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v || !v->data) return AUD_ERR_BAD_HANDLE;
    // Resumes where the voice stands. A one-shot that ran past its end would stop again in the
    // next block, so it needs a new prime or position first.
    v->flags &= ~AUD_VOICE_STOPPED;
    return AUD_OK;
}

int aud_mix_stop_voice(uint32_t voice) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v) return AUD_ERR_BAD_HANDLE;
    v->flags |= AUD_VOICE_STOPPED;
    return AUD_OK;
}

int aud_mix_set_position(uint32_t voice, uint32_t sample) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v) return AUD_ERR_BAD_HANDLE;
    int64_t pos = static_cast<int64_t>(sample) << 12;
    if ((sample & 0x80000) || pos >= v->loop_end) return AUD_ERR_BAD_PARAM;
    // Only the position changes; a bidirectional voice that was moving back goes on moving back.
    v->position = pos;
    return AUD_OK;
}

int aud_mix_set_frequency(uint32_t voice, uint32_t hz) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v) return AUD_ERR_BAD_HANDLE;
    if (hz < 512 || hz > 524288) return AUD_ERR_BAD_PARAM;
    // Rounded to the nearest 1/4096 sample: 22050 Hz at a 44100 Hz output gives 2048, half a
    // sample per frame. With hz at least 512 and a 16-bit rate the step never falls below 32, so
    // aud_mix_piece can divide by it.
    v->step = static_cast<int32_t>((static_cast<uint64_t>(hz) * 4096 + aud_mix.rate / 2) / aud_mix.rate);
    return AUD_OK;
}

int aud_mix_set_volume(uint32_t voice, uint32_t volume) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v) return AUD_ERR_BAD_HANDLE;
    if (volume > 64) return AUD_ERR_BAD_PARAM;
    // Halving drops the lowest bit: 63 is stored as 31 and reads back as 62, and 1 becomes silent.
    v->volume = static_cast<uint8_t>(volume / 2);
    return AUD_OK;
}

int aud_mix_set_panning(uint32_t voice, uint32_t panning) {
    AudioVoice* v = aud_mix_voice(voice);
    if (!v) return AUD_ERR_BAD_HANDLE;
    if (panning > 255) return AUD_ERR_BAD_PARAM;
    v->panning = static_cast<uint8_t>(panning);
    return AUD_OK;
}

// The getters share the same checks, voice first and then the output pointer.
#define AUD_MIX_GET(name, expr)                            \
    int name(uint32_t voice, uint32_t* out) {              \
        AudioVoice* v = aud_mix_voice(voice);              \
        if (!v) return AUD_ERR_BAD_HANDLE;                 \
        if (!out) return AUD_ERR_BAD_PARAM;                \
        *out = static_cast<uint32_t>(expr);                \
        return AUD_OK;                                     \
    }
// The frequency is recomputed from the rounded step, so it can differ from what was set: 11025 Hz
// at a 48000 Hz output reads back as 11027. A status of 1 means stopped.
AUD_MIX_GET(aud_mix_get_position, v->position >> 12)
AUD_MIX_GET(aud_mix_get_frequency, (static_cast<int64_t>(aud_mix.rate) * v->step) >> 12)
AUD_MIX_GET(aud_mix_get_volume, v->volume * 2)
AUD_MIX_GET(aud_mix_get_panning, v->panning)
AUD_MIX_GET(aud_mix_get_status, (v->flags & AUD_VOICE_STOPPED) ? 1 : 0)
#undef AUD_MIX_GET

const AudioSynthOps aud_mix_ops = {
    aud_mix_get_caps, aud_mix_ping, aud_mix_open, aud_mix_close, aud_mix_update,
    aud_mix_open_voices, aud_mix_close_voices, aud_mix_set_timer_callback,
    aud_mix_set_timer_rate, aud_mix_set_master_volume, aud_mix_get_data_avail,
    aud_mix_create_data, aud_mix_destroy_data, aud_mix_write_data, aud_mix_prime_voice,
    aud_mix_start_voice, aud_mix_stop_voice, aud_mix_set_position, aud_mix_set_frequency,
    aud_mix_set_volume, aud_mix_set_panning, aud_mix_get_position, aud_mix_get_frequency,
    aud_mix_get_volume, aud_mix_get_panning, aud_mix_get_status,
};

// ---------------------------------------------------------------------------------------------
// Mixing.

// Brings a voice that has passed a boundary back inside its loop, or stops it. Returns false
// when the voice stopped. A step larger than the loop folds the overshoot into the loop, the
// same place that reflecting or wrapping again and again would reach.
static bool aud_mix_bound(AudioVoice* v) {
    bool back = v->flags & AUD_VOICE_BACKWARD;
    int64_t over = back ? v->loop_start - v->position : v->position - v->loop_end;
    // Standing exactly on the boundary still counts as inside, since that sample is played too.
    if (over <= 0) return true;
    int64_t len = v->loop_end - v->loop_start;
    if (!(v->flags & (AUD_VOICE_LOOP | AUD_VOICE_BIDI)) || len <= 0) {
        v->flags |= AUD_VOICE_STOPPED;
        return false;
    }
    if (v->flags & AUD_VOICE_BIDI) {
        // Two reflections bring the voice back to the same place and direction, so the overshoot
        // is taken modulo twice the loop length. For a loop from 0 to 100, position 130 reflects
        // to 70 moving back, and 250 reflects twice to 50 moving forward.
        int64_t d = (over - 1) % (2 * len) + 1;
        bool flip = d <= len;  // one reflection, else two
        int64_t from_edge = flip ? d : d - len;
        // Reflected off the far edge (one flip) or back off the near one (two flips).
        bool at_end = back ? !flip : flip;
        v->position = at_end ? v->loop_end - from_edge : v->loop_start + from_edge;
        if (flip) v->flags ^= AUD_VOICE_BACKWARD;
    } else {
        // The sample at loop_end is the guard copy of the one at loop_start, so one past the end
        // continues at one past the start. Taking 1 off before the modulo and adding it after
        // keeps d between 1 and len.
        int64_t d = (over - 1) % len + 1;
        v->position = back ? v->loop_end - d : v->loop_start + d;
    }
    return true;
}

static void aud_mix_piece(int32_t* acc, uint32_t values) {
    int shift = aud_mix.shift;
    // Counts arrive as single values; the routines want frames, which hold 1, 2 or 4 values.
    int frames_total = static_cast<int>(values >> shift);
    for (uint32_t i = 0; i < aud_mix.voice_count; i++) {
        AudioVoice* v = &aud_mix_voices[i];
        if ((v->flags & AUD_VOICE_STOPPED) || !v->data) continue;
        AudioMixRoutine routine = (v->flags & AUD_VOICE_16BIT) ? aud_mix.routine16 : aud_mix.routine8;
        int frames = frames_total;
        int32_t* place = acc;
        while (frames > 0) {
            // Runs before each stretch, because the routines do no bounds checks and may leave the
            // position past the loop. If the voice stops here, the rest of its piece stays silent.
            if (!aud_mix_bound(v)) break;
            bool back = v->flags & AUD_VOICE_BACKWARD;
            int64_t dist = back ? v->position - v->loop_start : v->loop_end - v->position;
            int64_t step = v->step;
            // With 10000 units left and a step of 4096, (10000 + 4096) / 4096 gives 3 frames, at
            // offsets 0, 4096 and 8192. The result is at least 1, so the loop always advances. A
            // voice never given a frequency has step 0, fails the test below and is not divided
            // by.
            int n = frames;
            // Only the frames up to the boundary; the sample at the boundary itself is played.
            if (step * frames > dist) n = static_cast<int>((dist + step) / step);
            routine(v, place, n, back ? -v->step : v->step);
            place += n << shift;
            frames -= n;
        }
    }
}

void aud_mix_block(void* buffer, uint32_t bytes) {
    bool out16 = aud_mix.format & AUD_FMT_16BIT;
    uint32_t total = out16 ? bytes / 2 : bytes;
    int16_t* out_w = static_cast<int16_t*>(buffer);
    uint8_t* out_b = static_cast<uint8_t*>(buffer);
    uint32_t done_total = 0;
    while (done_total < total) {
        uint32_t chunk = std::min<uint32_t>(AUD_MIX_CHUNK, total - done_total);
        memset(aud_mix_acc, 0, chunk * sizeof(int32_t));
        uint32_t done = 0;
        while (done < chunk) {
            uint32_t piece = chunk - done;
            if (aud_mix.timer_cb && aud_mix.timer_period) {
                int64_t rest = static_cast<int64_t>(aud_mix.timer_period) - aud_mix.timer_counter;
                if (rest < 0) rest = 0;
                // Ends the piece at the next multiple of 64 values above the time left, within the
                // chunk. With 228 values left that is 256. As 64 is a multiple of the largest
                // frame size, this cut does not split a frame.
                piece = std::min<uint32_t>(piece, static_cast<uint32_t>((rest & ~int64_t{63}) + 64));
                aud_mix.timer_counter += piece;
                if (aud_mix.timer_counter >= aud_mix.timer_period) {
                    // Keeps the excess, so ticks hold their average rate: a period of 1764 reached
                    // at 1792 starts the next one at 28.
                    aud_mix.timer_counter -= aud_mix.timer_period;
                    // Called before the piece is mixed, so voice changes made in the callback are
                    // heard from the start of this piece.
                    aud_mix.timer_cb();
                }
            }
            aud_mix_piece(aud_mix_acc + done, piece);
            done += piece;
        }
        if (out16) {
            for (uint32_t i = 0; i < chunk; i++)
                out_w[done_total + i] = static_cast<int16_t>(std::clamp(aud_mix_acc[i], -32768, 32767));
        } else {
            // The upper byte is shifted to unsigned, so silence is 128, 32767 gives 255 and -32768
            // gives 0. Lower sums are caught first, since -33024 would otherwise become -1 and
            // wrap to 255.
            for (uint32_t i = 0; i < chunk; i++) {
                int32_t a = aud_mix_acc[i];
                out_b[done_total + i] = a < -32768 ? 0 : static_cast<uint8_t>((std::min(a, 32767) >> 8) + 128);
            }
        }
        done_total += chunk;
    }
}
