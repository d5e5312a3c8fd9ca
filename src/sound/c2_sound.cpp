// System C2 and Mega-Play sound glue.
#include "sound/c2_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"
#include "sound/c2_upd7759.h"
#include "sound/fm_opn.h"
#include "sound/snd_setup.h"

// Emulates the PSG chips, mixes them with the uPD7759 sample output and queues the result in a
// ring buffer that snd_c2_ring_read empties. snd_c2_step drives it all: each call advances the FM
// timers by 489 clocks, raises the FM interrupt and produces the samples due for one scanline. FM
// sound is not mixed here; register writes, timers and the interrupt line are only passed between
// the 68000 side and the FM core. c2_sound_init wipes the state and snd_c2_init must follow before
// stepping, because zeroed volume registers mean full loudness.
C2Sound snd_c2;
// Amplitude for each 4-bit volume value, falling by 2 dB a step (2048 / 1627 is about 1.26); 15 is
// silence.
const int32_t snd_c2_attenuation[16] = {2048, 1627, 1292, 1026, 815, 647, 514, 408,
                                        324,  257,  204,  162,  129,  102, 81,  0};

namespace {

constexpr uint32_t PSG_CLOCK = 3579545;
constexpr uint32_t LINES_PER_SECOND = 15720;
FILE* fm_trace = nullptr;

void trace(int32_t port, uint8_t value) {
    // The variable is looked up once per run, so setting it later has no effect.
    static const bool wanted = std::getenv("VLD_C2_FM_TRACE") != nullptr;
    if (!wanted) return;
    if (!fm_trace) fm_trace = std::fopen("C2FM.CSV", "w");
    if (!fm_trace) return;
    std::fprintf(fm_trace, "%u,%u\n", static_cast<unsigned>(port), static_cast<unsigned>(value));
    // Flushed after each line so that the trace survives a crash.
    std::fflush(fm_trace);
}

// Advances all four channels by one output sample, so it must run exactly once per sample and
// chip. The sum stays within 4 * 2048 = 8192 either way.
int32_t psg_sum(SnPsg& p, uint32_t x) {
    int32_t s = 0;
    for (int i = 0; i < 4; i++) s += snd_c2_psg_channel(p, i, x);
    return s;
}

void produce(uint32_t rate) {
    C2Sound& c = snd_c2;
    // Spreads 640000 ticks a second over the output samples and carries the remainder. At 44100 Hz
    // the first sample gets 14 ticks and leaves 22600, the next gets 15.
    c.tick_rem += 640000;
    uint32_t ticks = c.tick_rem / rate;
    c.tick_rem %= rate;
    if (ticks > 0) upd7759_run(static_cast<int32_t>(ticks));
    // One slot stays empty so that read == write can only mean an empty ring. When it is full the
    // oldest sample is dropped.
    if ((c.write + 1) % SND_C2_RING == c.read) {
        c.over++;
        c.read = (c.read + 1) % SND_C2_RING;
    }
    const uint32_t x = 16 * rate;
    int32_t mix = 32 * upd7759_current_sample();
    if (mp_board_kind) mix += std::clamp(psg_sum(c.psg[1], x), -32768, 32767);
    mix = std::clamp(mix + psg_sum(c.psg[0], x), -32768, 32767);
    c.ring[c.write] = static_cast<int16_t>(mix);
    c.write = (c.write + 1) % SND_C2_RING;
    c.produced++;
}

}  // namespace

// A byte with bit 7 set selects a register and gives its low 4 bits; other bytes go to the
// selected register. Odd registers are volumes, 0, 2 and 4 are tone periods. 0x8E then 0x0F sets
// register 0 to 0x0FE, period 254.
void snd_c2_psg_write(SnPsg& p, uint8_t v) {
    if (v & 0x80) {
        p.latch = (v >> 4) & 7;
        p.regs[p.latch] = (p.regs[p.latch] & 0x3F0) | (v & 0x0F);
    } else if (p.latch & 1) {
        p.regs[p.latch] = v & 0x0F;
    } else {
        p.regs[p.latch] = ((v & 0x3F) << 4) | (p.regs[p.latch] & 0x0F);
    }
    // Either kind of byte to the noise register restarts the shift register, but the mask means a
    // data byte cannot change the mode.
    if (p.latch == 6) {
        p.regs[6] &= 7;
        p.noise = 0x8000;
    }
}

// Flips the channel each time 16 * period chip clocks have passed, with both sides scaled by the
// output rate to stay in integers. Period 254 gives 3579545 / (32 * 254), about 440 Hz.
int32_t snd_c2_psg_channel(SnPsg& p, int i, uint32_t x) {
    uint32_t period;
    if (i < 3) period = static_cast<uint32_t>(p.regs[2 * i]) & 0x3FF;
    else period = (p.regs[6] & 3) == 3 ? static_cast<uint32_t>(p.regs[4]) & 0x3FF : 16u << (p.regs[6] & 3);
    // A limit of 0 would keep the loop below from ending.
    if (period == 0) period = 1;
    const uint32_t limit = period * x;
    p.acc[i] += PSG_CLOCK;
    while (p.acc[i] >= limit) {
        p.acc[i] -= limit;
        p.flip[i] ^= 1;
        if (i == 3) {
            int32_t bit = p.noise & 1;
            // With bit 2 set, bits 0 and 3 are combined for white noise; otherwise the same 16
            // bits circulate as periodic noise.
            if (p.regs[6] & 4) bit ^= (p.noise >> 3) & 1;
            p.noise = (p.noise >> 1) | (bit << 15);
        }
    }
    if (i < 3) {
        int32_t a = snd_c2_attenuation[p.regs[2 * i + 1] & 15];
        return p.flip[i] ? a : -a;
    }
    int32_t a = snd_c2_attenuation[p.regs[7] & 15];
    return (p.noise & 1) ? a : -a;
}

void snd_c2_init() {
    C2Sound& c = snd_c2;
    if (!c.stats_registered) {
        c.stats_registered = 1;
        emu_register_exit_handler(snd_c2_print_stats);
    }
    c.irq = 0;
    c.timer[0] = c.timer[1] = 0;
    upd7759_reset_playback();
    c.read = 0;
    // Starts with 1/30 second of silence queued, 1470 samples at 44100 Hz, as a reserve for the
    // reader.
    c.write = static_cast<uint32_t>(snd_output_rate() / 30);
    std::memset(c.ring, 0, sizeof c.ring);
    c.over = c.under = 0;
    c.tick_rem = 0;
    c.line_acc = 0;
    SnPsg& m = c.psg[0];
    for (int r = 0; r <= 6; r++) m.regs[r] = 0;
    for (uint32_t& a : m.acc) a = 0;
    // Must follow the clearing above, which set the first chip's tone volumes to 0, the loudest
    // value.
    for (SnPsg& p : c.psg)
        for (int r = 1; r <= 7; r += 2) p.regs[r] = 15;
    m.noise = 0x8000;
}

void snd_c2_set_lead() {
    const uint32_t rate = static_cast<uint32_t>(snd_output_rate());
    C2Sound& c = snd_c2;
    // At 44100 Hz this is 1470 + 2 * 882 = 3234 samples ahead of the reader.
    const uint32_t lead = rate / 30 + 2 * (rate / 50);
    for (uint32_t i = c.write; i != (c.read + lead) % SND_C2_RING; i = (i + 1) % SND_C2_RING) c.ring[i] = 0;
    c.write = (c.read + lead) % SND_C2_RING;
}

void snd_c2_step() {
    C2Sound& c = snd_c2;
    for (int t = 0; t < 2 && c.fm_ready; t++) {
        if (c.timer[t] <= 0) continue;
        const bool expires = c.timer[t] <= 489;
        c.timer[t] -= 489;
        if (expires) {
            // Zeroed before the call, so that a new time stored by snd_c2_fm_timer_cb during it is
            // not lost.
            c.timer[t] = 0;
            fm_ym3438_timer_expired(0, t);
        }
    }
    const uint32_t rate = static_cast<uint32_t>(snd_output_rate());
    // Requested again on each step for as long as the FM line stays up.
    if (c.irq && !mp_board_kind) m68k_interrupt(2);
    // At 44100 Hz the first step yields 2 samples and carries 12660, the second yields 3.
    c.line_acc += rate;
    while (c.line_acc >= LINES_PER_SECOND) {
        c.line_acc -= LINES_PER_SECOND;
        produce(rate);
    }
}

void snd_c2_write(int32_t port, uint8_t value) {
    trace(port, value);
    if (port == 4) snd_c2_psg_write(snd_c2.psg[0], value);
    else if (snd_c2.fm_ready) fm_ym3438_write(0, port, value);
}

void snd_mp_psg_write(uint8_t value) { snd_c2_psg_write(snd_c2.psg[1], value); }

int32_t snd_c2_read_fm_status(int32_t port) { return snd_c2.fm_ready ? fm_ym3438_read_status(0, port) : 0; }

void snd_c2_reset_fm() {
    if (!snd_c2.fm_ready) return;
    fm_ym3438_setup_clock(0);
    snd_c2.timer[0] = snd_c2.timer[1] = 0;
    snd_c2.irq = 0;
}

void snd_c2_fm_timer_cb(int32_t, int32_t timer, double seconds) {
    // Converts seconds to 7670453 Hz clocks, and 0 stops the timer. One millisecond becomes 7670,
    // which expires on the 16th step.
    snd_c2.timer[timer & 1] = seconds > 0 ? static_cast<int32_t>(std::trunc(seconds * 7670453.0 + 0.5)) : 0;
}

void snd_c2_fm_irq_cb(int32_t, int32_t line) { snd_c2.irq = line; }

// Delivers the high byte of each sample; when the ring runs empty the rest is filled with silence
// and counted in under.
void snd_c2_ring_read(int8_t* out, int32_t n) {
    C2Sound& c = snd_c2;
    for (int32_t i = 0; i < n; i++) {
        if (c.read == c.write) {
            out[i] = 0;
            c.under++;
            continue;
        }
        out[i] = static_cast<int8_t>(static_cast<uint16_t>(c.ring[c.read]) >> 8);
        c.read = (c.read + 1) % SND_C2_RING;
    }
}

void snd_c2_print_stats() {
    const C2Sound& c = snd_c2;
    std::fprintf(stderr, "C2 YM ready=%d IRQ=%d timers=%ld,%ld status=%u\n", c.fm_ready, static_cast<int>(c.irq),
                 static_cast<long>(c.timer[0]), static_cast<long>(c.timer[1]),
                 c.fm_ready ? static_cast<unsigned>(fm_ym3438_read_status(0, 0)) : 0u);
    std::fprintf(stderr,
                 "C2 audio sample_starts=%lu ADPCM_nibbles=%lu produced=%lu under=%lu over=%lu queued=%u\n",
                 static_cast<unsigned long>(upd7759_c2.sample_starts), static_cast<unsigned long>(upd7759_c2.codes_decoded),
                 static_cast<unsigned long>(c.produced), static_cast<unsigned long>(c.under),
                 static_cast<unsigned long>(c.over), static_cast<unsigned>((c.write - c.read + SND_C2_RING) % SND_C2_RING));
}

void c2_sound_init() {
    // Closed before the pointer is dropped; the next traced write then starts the file afresh.
    if (fm_trace) std::fclose(fm_trace);
    fm_trace = nullptr;
    std::memset(&snd_c2, 0, sizeof snd_c2);
}
