// The adaptive resampler's step.
#include "sound/snd_resample.h"

int32_t snd_resample_step(uint32_t q) {
    const int32_t fill = static_cast<int32_t>(q);
    if (fill > 2048) return 0x10000 + (8 * fill - 16384 < 655 ? 8 * fill - 16384 : 655);
    if (fill >= 256) return 0x10000;
    return 0x10000 - (2048 - 8 * fill < 655 ? 2048 - 8 * fill : 655);
}
