// Stream rings, stream callbacks and the block hook.
#include "sound/snd_stream.h"

#include <algorithm>
#include <cstring>

#include "boards68k/board16.h"
#include "boards68k/system24.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "platform/platform.h"
#include "sound/c2_sound.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"
#include "sound/rf5c68.h"
#include "sound/road_sound.h"
#include "sound/snd_commands.h"
#include "sound/snd_setup.h"
#include "sound/sound_seam.h"
#include "sound/upd7751.h"
#include "sound/upd7759_stream.h"

// Moves sound from the chip models into looping rings that the mixer voices play, at the pace the
// output consumes them. snd_block_hook runs the chosen stream callback, which asks
// snd_stream_advance for a write position and a count, renders that many samples into scratch
// buffers and passes them to snd_ring_write. The rings share one write index and one count, both
// measured on voice 0, so none of them advances unless voice 0 plays. A write index of -1 marks a
// stream not yet started; the first callback then starts the voices and produces no samples.
SoundStream snd_stream = {0, 0, 0, -1};
int32_t snd_perf_update_ticks = 0;
uint32_t snd_frame_updates = 0;

namespace {

constexpr int32_t RING_SAMPLES = 8192;
// snd_pcm_consumed caps a call at rate / 30, which is 1470 samples at the highest accepted rate of
// 44100 Hz. The scratch buffers below have no other bound check.
constexpr int32_t MAX_CALL = 44100 / 30;  // the most samples one call produces

int16_t wide_a[MAX_CALL], wide_b[MAX_CALL];   // 16-bit streams of one call
int16_t bus_buffer[4 * MAX_CALL];              // the packet boards' buses, bus after bus

// Starts a ring on its voice, when both exist.
void play(int voice, AudioData& ring) {
    if (snd_ring_ready(ring) && snd_voice(voice)) aud_play_voice(snd_voice(voice), &ring);
}
void volume(int voice, uint32_t v) { aud_set_voice_volume(snd_voice(voice), v); }

// Road boards: the PCM chip's left stream into road ring B (voice 10, left), right into A.
void road_rings(int32_t w, int32_t n) {
    // Left and right are two separate rings, so both must get the same w and n to stay in phase.
    segapcm_resample(wide_a, wide_b, n);
    snd_ring_write(&snd_road_pcm_rings[SND_ROAD_RING_B], w, wide_a, n, 2);
    snd_ring_write(&snd_road_pcm_rings[SND_ROAD_RING_A], w, wide_b, n, 2);
}

void start_road_rings() {
    play(11, snd_road_pcm_rings[SND_ROAD_RING_A]);
    play(10, snd_road_pcm_rings[SND_ROAD_RING_B]);
    volume(10, 32);
    snd_apply_balance();
}

// The 8-bit families' mix at the output rate, first family that runs; false when none runs.
bool pull_8bit(int8_t* out, int32_t n, int32_t rate) {
    // Only the first family set is pulled; the order decides when more than one is.
    if (boardd_board_type) boardd_audio_pull(out, n, rate);
    else if (g80_board_kind) g80_audio_pull(out, n, rate);
    else if (zaxxon_board_kind) zaxxon_audio_pull(out, n, rate);
    else if (syse_board_kind) syse_audio_pull(out, n, rate);
    else if (sys1_board_kind) sys1_audio_pull(out, n, rate);
    else return false;
    return true;
}

}  // namespace

void snd_stream_reset() {
    snd_stream.last = 0;
    snd_stream.carry = 0;
    snd_stream.write = -1;
}

bool snd_stream_advance(int32_t* w, int32_t* n) {
    const int32_t rate = snd_output_rate();
    // At 22050 Hz the first write position is 1102, so the zeroed start of the ring plays as
    // silence while the chips catch up. last is not touched here: the next call measures from the
    // 0 left by the reset.
    if (snd_stream.write == -1) {
        snd_stream.write = rate / 20;
        *w = rate / 20;
        *n = 0;
        return true;
    }
    uint32_t p = 0;
    aud_get_voice_position(snd_voice(0), &p);
    snd_stream.play = p;
    int32_t last = static_cast<int32_t>(snd_stream.last);
    *n = snd_pcm_consumed(snd_voice(0), &last, &snd_stream.carry);
    snd_stream.last = static_cast<uint32_t>(last);
    *w = snd_stream.write;
    snd_stream.write += *n;
    // One subtraction is enough, because n is at most 1470 and the index was below 8192 before.
    if (snd_stream.write >= RING_SAMPLES) snd_stream.write -= RING_SAMPLES;
    return false;
}

int32_t snd_pcm_consumed(uint32_t handle, int32_t* last, int32_t* carry) {
    const int32_t cap = snd_output_rate() / 30;
    uint32_t p = 0;
    aud_get_voice_position(handle, &p);
    int32_t pos = static_cast<int32_t>(p);
    // The position wraps at 8192: with last 8000 and position 100 the difference is -7900, and
    // adding the ring size gives 292. With a carry of 600 that makes 892; at 22050 Hz the cap is
    // 735, so 735 is returned and 157 is carried. A voice that moved a whole ring between two
    // calls cannot be told from one that stood still.
    int32_t consumed = pos - *last;
    if (pos < *last) consumed += RING_SAMPLES;
    consumed += *carry;
    *carry = 0;
    if (consumed > cap) {
        *carry = consumed - cap;
        consumed = cap;
    }
    *last = pos;
    return consumed;
}

void snd_stream_resync() {
    if (snd_stream.write == -1) return;  // the first stream callback starts the voices
    uint32_t p = 0;
    aud_get_voice_position(snd_voice(0), &p);
    snd_stream.play = p;
    snd_stream.last = p;
    // At 22050 Hz with voice 0 at 8000, the new index is (8000 + 1102) % 8192 = 910. Samples
    // already in the ring are left as they are.
    snd_stream.write = static_cast<int32_t>((p + static_cast<uint32_t>(snd_output_rate() / 20)) % RING_SAMPLES);
}

void snd_ring_write(AudioData* ring, int32_t w, const void* src, int32_t n, int32_t bytes_per_sample) {
    if (!ring || !snd_ring_ready(*ring) || n <= 0) return;
    const int32_t samples = static_cast<int32_t>(ring->length) / bytes_per_sample;
    if (samples <= 0) return;
    n = std::min(n, samples);
    w %= samples;
    // The copy is split at the ring's end: with 8192 samples, w 8000 and n 300, the first part is
    // 192 samples and the other 108 go to the start. Without a wrap the second part has length 0.
    const int32_t first = std::min(n, samples - w);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = ring->data;
    const size_t bps = static_cast<size_t>(bytes_per_sample);
    if (s) {
        std::memcpy(d + w * bps, s, first * bps);
        std::memcpy(d, s + first * bps, (n - first) * bps);
    } else {
        std::memset(d + w * bps, 0, first * bps);
        std::memset(d, 0, (n - first) * bps);
    }
    // A copy ending exactly on the last sample takes this branch too.
    if (w + n >= samples) aud_write_data(ring, 0, ring->length);
    else aud_write_data(ring, static_cast<uint32_t>(w * bps), static_cast<uint32_t>(n * bps));
}

void snd_block_hook() {
    if (snd_stream_callback) snd_stream_callback();
    if (snd_sample_callback) snd_sample_callback();
}

void snd_service() {
    // Does nothing until a first callback has started the stream. snd_frame_update has no such
    // test, so it can run the output before that.
    if (snd_audio_active && snd_stream.write != -1) aud_update();
}

void snd_frame_update() {
    // This first reading is thrown away: it restarts the delta, so the second one covers
    // aud_update alone.
    if (Settings.perf) win_timestamp_delta();
    win_prof_begin(2);
    aud_update();
    win_prof_end(2);
    if (Settings.perf) snd_perf_update_ticks = static_cast<int32_t>(win_timestamp_delta());
    snd_frame_updates++;
    snd_start_samples();
}

void snd_stream_cb_opm() {
    int32_t w, n;
    // On the first call n is 0, so the code below still runs but snd_ring_write returns at once.
    const bool first = snd_stream_advance(&w, &n);
    const int32_t rate = snd_output_rate();
    if (snd_buses) {
        if (first) {
            for (int i = 0; i < snd_buses && i < 4; i++) play(i, snd_stream_rings[i]);
            snd_apply_balance();
        }
        boardd_audio_pull_buses(bus_buffer, n, rate);
        // The buses are packed by this call's count, not by MAX_CALL: with n 367, bus 2 starts at
        // sample 734.
        for (int i = 0; i < snd_buses && i < 4; i++) snd_ring_write(&snd_stream_rings[i], w, bus_buffer + i * n, n, 2);
        return;
    }
    if (first) {
        play(0, snd_stream_rings[0]);
        if (snd_fm_second_ring) {
            play(1, snd_stream_rings[1]);
            snd_apply_balance();
        }
        if (road_board_kind) start_road_rings();
        if (snd_upd7759_streamed || snd_speech_upd7751) {
            play(1, snd_stream_rings[1]);
            volume(1, 32);
            snd_apply_balance();
        }
    }
    // The speech paths and the second FM ring all target ring 1 at the same w. Ring writes replace
    // rather than mix, so the last one in this function wins.
    if (snd_speech_upd7751) {
        upd7751_resample(snd_mix_buffers[1], n);
        snd_ring_write(&snd_stream_rings[1], w, snd_mix_buffers[1], n, 1);
    }
    if (snd_upd7759_streamed) {
        upd7759_stream_resample(wide_a, n);
        snd_ring_write(&snd_stream_rings[1], w, wide_a, n, 2);
    }
    if (road_board_kind) road_rings(w, n);
    int8_t* main = snd_mix_buffers[0];
    // When a family was pulled, the short circuit skips the FM update, which would otherwise run
    // as well.
    if (!pull_8bit(main, n, rate) && snd_fm_update) {
        win_prof_begin(22);
        snd_fm_update(0, n);
        win_prof_end(22);
    }
    if (s24_board_kind) c2_mix_samples(main, snd_mix_buffers[1], n, rate);
    snd_ring_write(&snd_stream_rings[0], w, main, n, 1);
    if (snd_fm_second_ring) snd_ring_write(&snd_stream_rings[1], w, snd_mix_buffers[1], n, 1);
}

void snd_stream_cb_opn() {
    int32_t w, n;
    if (snd_stream_advance(&w, &n)) {
        play(0, snd_stream_rings[0]);
        if (road_board_kind) start_road_rings();
        play(1, snd_stream_rings[1]);
        volume(1, 56);
        snd_apply_balance();
    }
    if (road_board_kind) road_rings(w, n);
    win_prof_begin(22);
    fm_opn_update(0, n);
    // The road boards' ring 1 takes 16-bit samples and the others' 8-bit ones; the width passed to
    // snd_ring_write below must match the buffer filled here.
    if (road_board_kind) psg_update_to(0, n, snd_ay16_buffer);
    else psg_update(0, n);
    win_prof_end(22);
    snd_ring_write(&snd_stream_rings[0], w, snd_mix_buffers[0], n, 1);
    if (road_board_kind) snd_ring_write(&snd_stream_rings[1], w, snd_ay16_buffer, n, 2);
    else snd_ring_write(&snd_stream_rings[1], w, snd_mix_buffers[1], n, 1);
}

void snd_stream_cb_opn2() {
    int32_t w, n;
    if (snd_stream_advance(&w, &n)) {
        play(0, snd_stream_rings[0]);
        if (road_board_kind) start_road_rings();
        for (int i = 1; i < 4; i++) play(i, snd_stream_rings[i]);
        if (s18_board_kind) play(10, snd_s18_pcm_ring);
        snd_apply_balance();
    }
    if (s18_board_kind) {
        s18_pcm_render(wide_a, n, snd_output_rate());
        snd_ring_write(&snd_s18_pcm_ring, w, wide_a, n, 2);
    }
    // Three layouts share the four rings: one YM3438 plus a ring read into buffer 2, two YM3438
    // chips, or four OPN chips with one update each.
    if (mp_board_kind || c2_board_kind) {
        fm_ym3438_update(0, n);
        snd_c2_ring_read(snd_mix_buffers[2], n);
        // Ring 3 is still played and written below, so the buffer is cleared to keep old samples
        // out of it.
        std::memset(snd_mix_buffers[3], 0, static_cast<size_t>(n));
    } else if (s18_board_kind) {
        fm_ym3438_update(0, n);
        fm_ym3438_update(1, n);
    } else {
        if (road_board_kind) road_rings(w, n);
        for (int i = 0; i < 4; i++) fm_opn_update(i, n);
    }
    for (int i = 0; i < 4; i++) snd_ring_write(&snd_stream_rings[i], w, snd_mix_buffers[i], n, 1);
}

void snd_stream_init() {
    // Also clears play, which snd_stream_reset leaves alone.
    snd_stream = SoundStream{0, 0, 0, -1};
    snd_frame_updates = 0;
    snd_perf_update_ticks = 0;
}
