/*
 * Turns wide sums into signed bytes for the 22050 Hz ring and converts the ring to the output rate
 * by repeating or skipping samples. Both pulls share read and pull_phase, so the fraction left by
 * one call carries into the next.
 */
#include "boards8/common/audio_ring.h"

#include <cstring>

void board_ring_reset(BoardAudioRing& r) { std::memset(&r, 0, sizeof r); }

void board_ring_push_clipped(BoardAudioRing& r, int32_t g, uint32_t* clipped) {
    int8_t v;
    if (g > 32767) {
        v = 127;
        ++*clipped;
    } else if (g < -33023) {
        v = -128;
        ++*clipped;
    } else {
        // The two limits keep the quotient inside a byte: -33023 / 256 truncates to -128 and 32767
        // / 256 to 127.
        v = static_cast<int8_t>(g / 256);
    }
    board_ring_push(r, v);
}

void board_ring_pull_repeat(BoardAudioRing& r, int8_t* last, uint32_t* underrun, int8_t* out, int32_t count,
                            int32_t rate) {
    const uint32_t step_rate = rate > 0 ? static_cast<uint32_t>(rate) : 22050u;
    for (int32_t i = 0; i < count; i++) {
        if (r.read == r.write) ++*underrun;
        else *last = r.data[r.read];
        out[i] = *last;
        r.pull_phase += 22050;
        // At rate 44100 the read index moves on every second output; at 11025 it moves two samples
        // per output.
        while (r.pull_phase >= step_rate) {
            if (r.read != r.write) r.read = (r.read + 1) & (BOARD_RING_SIZE - 1);
            r.pull_phase -= step_rate;
        }
    }
}

void board_ring_pull_hold(BoardAudioRing& r, int8_t* out, int32_t count, int32_t rate) {
    const uint32_t step_rate = rate > 0 ? static_cast<uint32_t>(rate) : 22050u;
    for (int32_t i = 0; i < count; i++) {
        out[i] = r.read != r.write ? r.data[r.read] : 0;
        r.pull_phase += 22050;
        while (r.pull_phase >= step_rate) {
            if (r.read != r.write) r.read = (r.read + 1) & (BOARD_RING_SIZE - 1);
            r.pull_phase -= step_rate;
        }
    }
}
