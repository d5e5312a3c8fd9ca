// The 22050 Hz output ring of an 8-bit family: the frame runner pushes signed 8-bit
// samples as its lines run; the sound output pulls them at its own rate.
//
// A push that finds the ring full drops the oldest sample (the read index moves on);
// the hold pull used by System 1/2 and System E outputs the sample at the read index
// for every output sample and moves the read index by a 22050 / rate phase, giving 0
// (and not moving) while the ring is empty.
//
// Public calls: board_ring_reset, board_ring_push, board_ring_pull_hold,
// board_ring_count.
// Not emulated: interpolation (samples are held, not filtered).
#pragma once

#include <cstdint>

inline constexpr uint32_t BOARD_RING_SIZE = 16384;

struct BoardAudioRing {
    int8_t data[BOARD_RING_SIZE];
    uint32_t read;        // next sample to pull; equal to write when empty
    uint32_t write;       // next free slot
    uint32_t pull_phase;  // 22050 added per output sample, compared with the rate
};

void board_ring_reset(BoardAudioRing& r);

inline void board_ring_push(BoardAudioRing& r, int8_t v) {
    r.data[r.write] = v;
    r.write = (r.write + 1) & (BOARD_RING_SIZE - 1);
    if (r.write == r.read) r.read = (r.read + 1) & (BOARD_RING_SIZE - 1);
}

inline uint32_t board_ring_count(const BoardAudioRing& r) {
    return (r.write - r.read) & (BOARD_RING_SIZE - 1);
}

// count samples at rate Hz (0 means 22050) into out.
void board_ring_pull_hold(BoardAudioRing& r, int8_t* out, int32_t count, int32_t rate);

// The Zaxxon and G-80 forms: a sum g in 1/256 units becomes a byte (127 above 32767,
// -128 below -33023, both counted in *clipped, else g / 256 toward zero) and is
// pushed; the pull repeats the last byte while the ring is empty, counting each in
// *underrun.
void board_ring_push_clipped(BoardAudioRing& r, int32_t g, uint32_t* clipped);
void board_ring_pull_repeat(BoardAudioRing& r, int8_t* last, uint32_t* underrun, int8_t* out, int32_t count,
                            int32_t rate);
