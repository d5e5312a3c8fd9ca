// EQ50 sound output: the tone generator, noise and bongo mix with its DC tracker.
#include "boards8/dedicated/eq50_sound.h"

#include <cmath>

#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/tonegen.h"
#include "sound/psg_ay8910.h"

// Turns the board's sound state into one output byte a call: the chips advance by one sample, the
// weighted terms are summed as a double, the tracker's slow mean is subtracted and the result is
// clipped. The tracker and the bongo positions carry over from call to call.
BoarddEq50Mix boardd_eq50_mix;

Eq50MixRegisters boardd_eq50_mix_registers() {
    const BoarddEq50State& e = boardd_eq50;
    Eq50MixRegisters r;
    r.gain = e.i8155[1];
    r.control = e.i8155[3];
    r.noise_control = static_cast<uint8_t>(e.ay_port[1]);
    r.dac = (psg_chip_count > 0 && psg_chips[0].buffer) ? psg_chips[0].buffer[0] : 0;
    r.c1 = static_cast<uint8_t>(e.volume_a);
    r.c2 = static_cast<uint8_t>(e.volume_b);
    return r;
}

int8_t boardd_eq50_sample() {
    BoarddEq50State& e = boardd_eq50;
    // Must come before the registers are gathered: their dac byte is the buffer's first entry,
    // which this step refreshes.
    if (psg_chip_count > 0 && psg_chips[0].buffer) psg_update(0, 1);
    float o[11];
    tonegen_step(o);
    const Eq50MixRegisters r = boardd_eq50_mix_registers();
    static constexpr double weight[4] = {7.0 / 22.0, 7.0 / 15.0, 0.7, 0.7};
    // Each nibble is scaled to 0-1: gain 0xF3 gives a = 1.0 and b = 0.2.
    const double a = (r.gain >> 4) / 15.0, b = (r.gain & 15) / 15.0;
    double v = r.dac / 128.0 * 0.105;
    for (int i = 0; i < 4; i++) v += a * weight[i] * o[i] + b * weight[i] * o[4 + i];
    v += ((r.control & 15) * 0.7 / 15.0) * (o[8] + ((r.control & 0x20) ? o[9] : 0.0f));
    v += ((r.noise_control & 3) * e.level * 0.33 + e.offset) * o[10] * 0.084;
    v += (static_cast<double>(r.c1) + r.c2 - 63.0) / 180.0;
    const PcmContainer& pcm = e.bongos;
    if (pcm.image) {
        for (uint32_t k = 0; k < 3 && k < static_cast<uint32_t>(pcm.entries); k++) {
            BoarddEq50Bongo& bongo = e.bongo[k];
            if (!bongo.active) continue;
            // A recording of length zero, or a position already at the end, stops here before a
            // sample is read.
            if (bongo.position >= pcm.length[k]) {
                bongo.active = 0;
                continue;
            }
            v += pcm_sample(&pcm, static_cast<int32_t>(k), bongo.position++) / 32768.0 * bongo.volume * 0.33 * 0.21;
            if (bongo.position >= pcm.length[k]) bongo.active = 0;
        }
    }
    double& t = boardd_eq50_mix.tracker;
    // The mean closes 1/512 of its distance to v each sample, so a steady level fades out of the
    // output.
    t += (v - t) / 512.0;
    const double y = (v - t) * 127.0;
    if (y > 127.0) return 127;
    return static_cast<int8_t>(std::trunc(y < -128.0 ? -128.0 : y));
}

void boardd_eq50_sound_init() { boardd_eq50_mix = BoarddEq50Mix{}; }
