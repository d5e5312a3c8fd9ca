#include "boards8/common/audio_ring.h"

#include <cstring>

void board_ring_reset(BoardAudioRing& r) { std::memset(&r, 0, sizeof r); }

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
