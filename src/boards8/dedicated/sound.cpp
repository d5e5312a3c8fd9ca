/*
 * Turns elapsed scanlines into samples and hands them out at the rate the caller asks for. Each
 * sample due goes from the board's generator into the ring, with its bus values stored at the same
 * index. Both pull functions advance the one read index, so a sample taken by either is gone for
 * the other.
 */
#include "boards8/dedicated/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/soundgen.h"

BoarddAudio boardd_audio;

namespace {

// Masking wraps an index correctly only while the ring size is a power of two.
constexpr uint32_t RING_MASK = BOARD_RING_SIZE - 1;
std::FILE* capture_file = nullptr;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void record_underrun() {
    BoarddAudio& a = boardd_audio;
    // Tested before the count is raised, because a count of zero is what marks the first underrun.
    if (a.underruns == 0) a.first_underrun_frame = boardd_frames;
    a.last_underrun_frame = boardd_frames;
    if (boardd_frames > 60) a.late_underruns++;
    a.underruns++;
}

void produce_one() {
    BoarddAudio& a = boardd_audio;
    const int32_t type = boardd_board_type;
    // Read before the push moves the write index, so bus values and main sample share a slot and
    // one read index serves both.
    const uint32_t slot = a.ring.write;
    const int8_t sample = boardd_generate_sample();
    board_ring_push(a.ring, sample);   // a full ring drops its oldest sample
    if (type == 12 || type == 15 || type == 27)
        for (int k = 0; k < 4; k++) a.bus[k][slot] = static_cast<int16_t>(clamp(a.pending_bus[k], -32768, 32767));
    if (type >= 30 || a.capture_all == 1) {
        a.audio50_hash = (a.audio50_hash ^ static_cast<uint8_t>(sample)) * 16777619u;
        if (!a.capture_decided) {
            a.capture_decided = true;
            if (std::getenv("VLD_AUDIO_CAPTURE50") || a.capture_all == 1) capture_file = std::fopen("AUDIO50.S8", "wb");
        }
        if (capture_file) std::fputc(static_cast<uint8_t>(sample), capture_file);
    }
    a.produced++;
}

}  // namespace

int8_t boardd_dc_stage(int32_t g) {
    int32_t& dc = boardd_audio.dc_state;
    // The state follows g in 1/256 units. From rest, a constant 6400 gives dc = 3200 and an output
    // of (6400 - 12) / 64 = 99, which then decays to 0.
    dc += (g * 256 - dc) / 512;
    return static_cast<int8_t>(clamp((g - dc / 256) / 64, -128, 127));
}

void boardd_sound_step() {
    BoarddAudio& a = boardd_audio;
    if (a.capture_all < 0) a.capture_all = std::getenv("VLD_AUDIO_CAPTURE60") ? 1 : 0;
    // The remainder carries over between lines. At 15720 lines per second the divisor is 4024320,
    // so a line adds 5644800 and yields one sample, sometimes two.
    a.step_phase += 22050u * 256u;
    while (boardd_line_divisor && a.step_phase >= boardd_line_divisor) {
        a.step_phase -= boardd_line_divisor;
        produce_one();
    }
}

void boardd_audio_pull(int8_t* dst, int32_t count, int32_t rate) {
    if (count <= 0) return;
    BoarddAudio& a = boardd_audio;
    const uint32_t r = rate > 0 ? static_cast<uint32_t>(rate) : 22050u;
    for (int32_t i = 0; i < count; i++) {
        a.ring.pull_phase += 22050;
        while (a.ring.pull_phase >= r) {
            // One stored sample is consumed per pass: at 44100 Hz each is output twice, at 11025
            // Hz every second one is dropped.
            if (a.ring.read == a.ring.write) {
                a.held = 0;
                record_underrun();
            } else {
                a.held = a.ring.data[a.ring.read];
                a.ring.read = (a.ring.read + 1) & RING_MASK;
            }
            a.ring.pull_phase -= r;
        }
        dst[i] = a.held;
    }
}

void boardd_audio_pull_buses(int16_t* dst, int32_t count, int32_t rate) {
    if (count <= 0) return;
    BoarddAudio& a = boardd_audio;
    const uint32_t r = rate > 0 ? static_cast<uint32_t>(rate) : 22050u;
    for (int32_t i = 0; i < count; i++) {
        a.bus_pull_phase += 22050;
        while (a.bus_pull_phase >= r) {
            if (a.ring.read == a.ring.write) {
                for (int16_t& h : a.bus_held) h = 0;
                record_underrun();
            } else {
                for (int k = 0; k < 4; k++) a.bus_held[k] = a.bus[k][a.ring.read];
                a.ring.read = (a.ring.read + 1) & RING_MASK;
            }
            a.bus_pull_phase -= r;
        }
        // The output is planar, so dst must hold 4 x count values.
        for (int k = 0; k < 4; k++) dst[k * count + i] = a.bus_held[k];
    }
}

void boardd_audio_capture_close() {
    if (capture_file) std::fclose(capture_file);
    capture_file = nullptr;
}

void boardd_sound_init() {
    // Closed first, since the reset lets the next capture open the file again and overwrite the
    // handle.
    boardd_audio_capture_close();
    static const BoarddAudio start{};
    std::memcpy(&boardd_audio, &start, sizeof boardd_audio);
}
