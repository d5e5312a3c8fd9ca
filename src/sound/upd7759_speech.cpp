// uPD7759 speech: pre-decoded blocks on two alternating speech voices.
#include "sound/upd7759_speech.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/snd_setup.h"
#include "sound/snd_stream.h"
#include "sound/sound_seam.h"

int32_t upd_block_count = 0;
// Only the first upd_block_count entries are valid. They stand in ascending offset order, which
// the search in upd7759_speech_start relies on, and their data points into speech_output, so the
// table must be emptied whenever that buffer is released.
SpeechBlock upd_blocks[UPD_SPEECH_MAX_BLOCKS];
SpeechVoice upd_speech_voices[2];
int32_t upd_next_voice = 0;
int32_t upd_step_table[49][16];
int32_t adpcm_index = 0, adpcm_step = 0, adpcm_sample = 0;

namespace {

// Change of the step index by the low three bits of a code: only 0 lowers it, larger codes raise
// it faster.
constexpr int8_t INDEX_ADJUST[8] = {-1, 1, 1, 2, 2, 3, 5, 7};
int8_t* speech_output = nullptr;     // the blocks' samples
size_t speech_output_size = 0;

void build_step_table() {
    for (int i = 0; i < 49; i++) {
        int32_t v = static_cast<int32_t>(std::floor(16.0 * std::pow(1.1, i)));
        for (int k = 0; k < 16; k++) {
            // Bits 2, 1 and 0 add the whole step, a half and a quarter; the eighth is added for
            // every code, and bit 3 negates. At i = 0 the step is 16, so code 7 gives 2 + 16 + 8 +
            // 4 = 30 and code 15 gives -30.
            int32_t e = v / 8 + ((k & 4) ? v : 0) + ((k & 2) ? v / 2 : 0) + ((k & 1) ? v / 4 : 0);
            upd_step_table[i][k] = (k & 8) ? -e : e;
        }
    }
}

// The first offset at or after p holding FF 00 00 00 00 (all five bytes inside the ROM), or -1.
int64_t find_header(const uint8_t* rom, uint32_t size, uint32_t p) {
    // The 64-bit index keeps i + 5 from wrapping for a size near the 32-bit limit.
    for (uint64_t i = p; i + 5 <= size; i++)
        if (rom[i] == 0xFF && rom[i + 1] == 0 && rom[i + 2] == 0 && rom[i + 3] == 0 && rom[i + 4] == 0)
            return static_cast<int64_t>(i);
    return -1;
}

// Decodes one block from rom[i] into out; returns the bytes that belong to it. A block
// without an end byte stops before the next header (FF 00 00 00 00 from block position 2
// on), so that header starts the next block.
uint32_t decode_block(const uint8_t* rom, uint32_t i, uint32_t extent, int8_t* out) {
    int32_t acc = -2, index = 0;
    uint32_t history = 0, d = 0;
    for (uint32_t u = 0; u < extent; u++) {
        const uint8_t b = rom[i + u];
        // history holds the four bytes before b, and u > 5 keeps the block's own header from
        // matching. At u = 20, d is 20 and drops to 16; the eight samples already written for
        // those four bytes lie past the returned length, so the caller ignores them.
        if (u > 5 && history == 0xFF000000u && b == 0) {
            d -= 4;  // the next header began four bytes back: its bytes are not this block's
            break;
        }
        history = (history << 8) | b;
        for (int nib : {b >> 4, b & 15}) {
            // The step is looked up before index moves. The clamp makes acc >> 6 span exactly -128
            // to 127.
            acc = std::clamp(acc + upd_step_table[index][nib], -8192, 8191);
            index = std::clamp(index + INDEX_ADJUST[nib & 7], 0, 48);
            *out++ = static_cast<int8_t>(acc >> 6);
        }
        d++;
    }
    return d;
}

// Fades the ends of 2D samples so a block starts at 0 and ends in at least 16 zeros.
void fade(int8_t* s, uint32_t count) {
    const uint32_t n = std::min<uint32_t>(64, count);
    s[0] = 0;
    for (uint32_t k = 1; k < n; k++) s[k] = static_cast<int8_t>(std::trunc(k * (1.0 / n) * s[k]));
    // With 64 or more samples this is 48: a falling ramp of 48, then 16 zeros. With 16 or fewer it
    // is 0, so the loop and its division are skipped and the whole block becomes silence.
    const uint32_t k_len = std::max<uint32_t>(n, 16) - 16;
    for (uint32_t j = 0; j < k_len; j++) {
        int8_t& x = s[count - n + j];
        x = static_cast<int8_t>(std::trunc((k_len - j) * (1.0 / k_len) * x));
    }
    std::memset(s + count - n + k_len, 0, std::min<uint32_t>(n, 16));
}

// 2.75x interpolation with truncation; returns the samples emitted (bounded by room).
uint32_t interpolate(const int8_t* s, uint32_t count, int8_t* out, size_t room) {
    uint32_t o = 0;
    int32_t prev = 0;
    auto emit = [&](double v) {
        if (o < room) out[o] = static_cast<int8_t>(std::trunc(v));
        o++;
    };
    for (uint32_t j = 0; j < count; j++) {
        const int32_t c = s[j];
        // One input in four gives two outputs and the others three, so four inputs give 11.
        if (j % 4 == 0) {
            emit(prev + (c - prev) * 0.5);
        } else {
            emit(prev + (c - prev) / 3.0);
            emit(prev + 2.0 * (c - prev) / 3.0);
        }
        emit(c);
        prev = c;
    }
    return o;
}

void release_output() {
    std::free(speech_output);
    speech_output = nullptr;
    speech_output_size = 0;
}

}  // namespace

// Walks the ROM from header to header, decoding each block into scratch, fading it, and
// interpolating it into speech_output. A missing ROM counts as size 0 and still returns 0, with no
// blocks. Lack of memory or a full table returns -1 and leaves the table empty.
int32_t upd7759_predecode() {
    upd_block_count = 0;
    std::memset(upd_blocks, 0, sizeof upd_blocks);
    release_output();
    const uint8_t* rom = snd_speech_data;
    const uint32_t size = rom ? snd_speech_size : 0;
    // Two samples per ROM byte, stretched to the output rate, plus spare room for the gaps between
    // blocks.
    speech_output_size = static_cast<size_t>(2.0 * size * 22050.0 / 8000.0 + 1024.0);
    speech_output = static_cast<int8_t*>(std::calloc(speech_output_size, 1));
    int8_t* scratch = static_cast<int8_t*>(std::calloc(2 * static_cast<size_t>(size) + 1, 1));
    if (!speech_output || !scratch) {
        std::free(scratch);
        release_output();
        return -1;
    }
    build_step_table();
    size_t out_pos = 0;
    uint32_t p = 0;
    // p never passes size, since decode_block returns at most extent, so this unsigned subtraction
    // cannot wrap.
    while (size - p >= 5) {
        int64_t found = find_header(rom, size, p);
        if (found < 0) break;
        const uint32_t i = static_cast<uint32_t>(found);
        if (upd_block_count == UPD_SPEECH_MAX_BLOCKS) {
            std::fprintf(stderr, "Too many uPD7759 sample blocks\n");
            std::free(scratch);
            upd_block_count = 0;  // no half-built table stays behind
            std::memset(upd_blocks, 0, sizeof upd_blocks);
            release_output();
            return -1;
        }
        uint32_t extent = size - i;
        // The pair 00 FF ends a block, and its 00 is left out. Without one, the block may run to
        // the end of the ROM.
        for (uint32_t u = 0; u + 1 < size - i; u++)
            if (rom[i + u] == 0x00 && rom[i + u + 1] == 0xFF) {
                extent = u;
                break;
            }
        int8_t* samples = scratch + 2 * static_cast<size_t>(p);
        const uint32_t d = decode_block(rom, i, extent, samples);
        if (d > 0) fade(samples, 2 * d);
        const size_t room = out_pos < speech_output_size ? speech_output_size - out_pos : 0;
        interpolate(samples, 2 * d, speech_output + out_pos, room);
        SpeechBlock& b = upd_blocks[upd_block_count++];
        b.offset = static_cast<int32_t>(i);
        b.data = speech_output + std::min(out_pos, speech_output_size);
        // The factor here is 2.75625, slightly above the interpolation's 2.75, so the tail keeps
        // the zeros from calloc: d = 100 emits 550 samples and gets length 551.
        b.length = static_cast<int32_t>(std::min<double>(std::trunc(2.0 * d * 22050.0 / 8000.0),
                                                         static_cast<double>(room)));
        // Keeps block starts even with at least one zero between blocks: length 551 from position
        // 0 puts the next at 552.
        out_pos = ((out_pos + static_cast<size_t>(b.length)) & ~static_cast<size_t>(1)) + 2;
        p = i + d;
    }
    std::printf("%d blocks\n", static_cast<int>(upd_block_count));
    for (int k = 0; k < upd_block_count; k++)
        std::printf("%03d : offset=%08x len=%08x\n", k, static_cast<unsigned>(upd_blocks[k].offset),
                    static_cast<unsigned>(upd_blocks[k].length / 2));
    std::free(scratch);
    for (SpeechVoice& v : upd_speech_voices) {
        if (snd_ring_ready(v.ring)) aud_destroy_data(&v.ring);
        v = SpeechVoice{};
        // The size must match the wrap at 8192 in snd_sample_cb_upd7759.
        snd_create_ring(&v.ring, 8192, false);
    }
    return 0;
}

void upd7759_speech_stop(int32_t voice) {
    if (voice < 0 || voice > 1) return;
    upd_speech_voices[voice].playing = 0;
    if (snd_voice(10 + voice)) aud_stop_voice(snd_voice(10 + voice));
}

void upd7759_speech_start(int32_t offset) {
    int32_t v = upd_next_voice;
    if (upd_speech_voices[v].playing) aud_stop_voice(snd_voice(10 + v));
    const SpeechBlock* block = nullptr;
    // Picks the first block at or after the requested offset, so a request just past a block's
    // start selects the following one; past the last block nothing is found.
    for (int k = 0; k < upd_block_count && !block; k++)
        if (upd_blocks[k].offset >= offset) block = &upd_blocks[k];
    if (!block) return;
    if (!snd_ring_ready(upd_speech_voices[v].ring) || !snd_voice(10 + v)) v = 1 - v;  // skip a voice without a ring
    if (!snd_ring_ready(upd_speech_voices[v].ring) || !snd_voice(10 + v)) return;
    SpeechVoice& s = upd_speech_voices[v];
    if (s.playing) aud_stop_voice(snd_voice(10 + v));
    s.playing = 1;
    s.loop = 0;
    s.start = block->data;
    s.length = block->length;
    // Blocks are built for 8000 Hz speech; a rate of 6000 plays the same samples slower, at 16537
    // Hz.
    s.ring.rate = static_cast<uint16_t>(snd_speech_rate * 22050 / 8000);
    // This head start stays queued ahead of the play position; the callback adds only as much as
    // was consumed.
    s.first_chunk = std::min(block->length, 1024);
    snd_ring_write(&s.ring, 0, s.start, s.first_chunk, 1);
    s.source = s.first_chunk;
    s.last = s.carry = 0;
    s.write = s.first_chunk;
    aud_play_voice(snd_voice(10 + v), &s.ring);
    upd_next_voice = v == 0 ? 1 : 0;
}

void snd_sample_cb_upd7759() {
    static int8_t chunk[8192];
    for (int k = 0; k < 2; k++) {
        SpeechVoice& v = upd_speech_voices[k];
        if (!v.playing) continue;
        const uint32_t handle = snd_voice(10 + k);
        int32_t n = std::min(snd_pcm_consumed(handle, &v.last, &v.carry), 8192);
        // How far this refill would run past the block's end. The refill that crosses it is cut to
        // stop exactly there, and the surplus goes into carry for the next call.
        const int32_t over = v.source + n - v.length;
        if (v.source < v.length && over > 0) {
            v.carry += over;
            n -= over;
        }
        std::memset(chunk, 0, static_cast<size_t>(n));
        if (v.source < v.length) std::memcpy(chunk, v.start + v.source, static_cast<size_t>(std::min(n, v.length - v.source)));
        snd_ring_write(&v.ring, v.write, chunk, n, 1);
        v.source += n;
        if (over > 0) {
            if (v.loop) {
                v.source = 0;
            } else if (over >= v.first_chunk) {
                v.playing = 0;
                aud_stop_voice(handle);
                return;
            }
        }
        v.write = (v.write + n) % 8192;
    }
}

void adpcm_decode_nibble(int32_t code) {
    static const int8_t index_table[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    // The delta uses the step from before this code's index change. Code 7 at step 1166 gives 8162
    // >> 2 = 2040.
    const int32_t step = adpcm_step;
    adpcm_index = std::clamp(adpcm_index + index_table[code & 7], 0, 31);
    int32_t delta = (((code & 4) ? 4 * step : 0) + ((code & 2) ? 2 * step : 0) + ((code & 1) ? step : 0)) >> 2;
    adpcm_sample = std::clamp(adpcm_sample + ((code & 8) ? -delta : delta), -32768, 32767);
    static const auto steps = [] {
        std::array<int32_t, 32> t{};
        for (int i = 0; i < 32; i++) t[i] = static_cast<int32_t>(std::floor(16.0 * std::pow(1.1, i + 45)));
        return t;
    }();
    adpcm_step = steps[adpcm_index];
}

// Decodes bytes first to end - 1, high nibble first, and returns the output size in bytes, four
// per input byte. The state is reset here, so blocks decode independently. A leading FF is
// skipped, and an empty range still decodes one byte.
int32_t adpcm_decode_block(const uint8_t* data, int16_t* out, int32_t first, int32_t end) {
    adpcm_index = 1;
    adpcm_step = 1166;
    adpcm_sample = 0;
    if (data[first] == 0xFF) first++;
    if (end <= first) end = first + 1;
    int32_t o = 0;
    for (int32_t i = first; i < end; i++) {
        for (int32_t nib : {data[i] >> 4, data[i] & 15}) {
            adpcm_decode_nibble(nib);
            out[o++] = static_cast<int16_t>(adpcm_sample);
        }
    }
    return o * 2;
}

// Leaves the voices without rings and the table empty, so upd7759_speech_start does nothing until
// upd7759_predecode has run again.
void upd7759_speech_init() {
    for (SpeechVoice& v : upd_speech_voices) {
        if (snd_ring_ready(v.ring)) aud_destroy_data(&v.ring);
        v = SpeechVoice{};
    }
    upd_block_count = 0;
    std::memset(upd_blocks, 0, sizeof upd_blocks);
    upd_next_voice = 0;
    release_output();
    adpcm_index = adpcm_step = adpcm_sample = 0;
}
