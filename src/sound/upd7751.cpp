// uPD7751 speech processor glue: Z80 side, DAC sampler and queue, resampling.
#include "sound/upd7751.h"

#include <cstdio>
#include <cstdlib>

#include "cpuz80/z80.h"
#include "sound/snd_setup.h"
#include "sound/sound_seam.h"

SndQueue8 upd7751_queue;

namespace {

struct Upd7751Glue {
    uint8_t command;          // 3 command bits from the Z80
    uint8_t control;          // bit 0 run, bit 1 interrupt line (active when 0)
    uint32_t address;         // external address register (bits 0-13 expander, 14-16 Z80)
    uint8_t port1;            // the DAC (0x80 after reset)
    uint8_t port2;
    uint8_t halted;           // an unsupported opcode stopped the processor
    uint32_t owed;            // processor cycles still owed
    uint32_t z80_reference;   // Z80 elapsed count at the last catch-up
    uint32_t z80_remainder;   // Z80 cycles below one processor cycle
    uint32_t z80_ticks;       // Z80 cycles seen
    uint32_t phase;           // DAC sampler output phase
    uint32_t sum, count;      // DAC values of the sample being built
    uint32_t dac_writes, unsupported, overflows, pcm_reads;
    int8_t last_read;         // last value the plain reader took
};
Upd7751Glue g;
FILE* mcu_trace = nullptr;

// One processor cycle of DAC sampling.
void dac_cycles(uint32_t cycles) {
    const uint32_t rate = static_cast<uint32_t>(snd_output_rate());
    for (uint32_t i = 0; i < cycles; i++) {
        g.phase += rate;
        g.sum += g.port1;
        g.count++;
        if (g.phase > 399999) {
            g.phase -= 400000;
            int8_t s = static_cast<int8_t>(static_cast<int32_t>(g.sum / g.count) - 128);
            g.sum = g.count = 0;
            uint32_t& w = upd7751_queue.write;
            if (((w + 1) & SND_QUEUE_MASK) == upd7751_queue.reader.read) {
                g.overflows++;  // a full queue drops the new sample
            } else {
                upd7751_queue.data[w] = s;
                w = (w + 1) & SND_QUEUE_MASK;
            }
        }
    }
}

void trace(const char* what, uint8_t value) {
    if (!mcu_trace) return;
    std::fprintf(mcu_trace, "%s,%lu,%u,%u,%u,%u,%u,%u,%lu\n", what, static_cast<unsigned long>(g.z80_ticks), value, 0u,
                 g.control, g.command, g.port2, 0u, static_cast<unsigned long>(g.address));
}

void processor_reset() {
    g.port2 = 0xFF;
    g.port1 = 0x80;
    g.owed = 0;
}

}  // namespace

void upd7751_reset() {
    g = Upd7751Glue{};
    processor_reset();
    upd7751_queue.write = static_cast<uint32_t>(snd_output_rate() / 30);
    upd7751_queue.reader = SndResampler{};
    if (!mcu_trace && std::getenv("VLD_MCU_TRACE58")) mcu_trace = std::fopen("MCU58.CSV", "w");
}

void upd7751_sync_reset() { g.z80_reference = 0; }

uint32_t upd7751_run() {
    if (!snd_speech_upd7751) return 0;
    const uint32_t now = z80_elapsed;
    const uint32_t d = (now - g.z80_reference) + g.z80_remainder;
    g.z80_ticks += now - g.z80_reference;
    g.z80_reference = now;
    g.owed += d / 10;
    g.z80_remainder = d % 10;
    while (g.owed > 0) {
        // The processor does not run here: the DAC holds its value.
        uint32_t n = g.owed < 20000 ? g.owed : 20000;
        dac_cycles(n);
        g.owed -= n;
    }
    return d / 10 * 10;
}

void upd7751_command(uint8_t v) {
    const uint32_t rom = snd_speech_size;
    g.command = v >> 5;
    uint32_t a = g.address & 0x3FFF;
    if (v & 1) a |= 1u << 14;
    if (rom >= 0x10000 && !(v & 4)) a |= 1u << 15;
    if (!(v & 8) && rom > 98303) a |= 1u << 16;
    if (!(v & 0x10) && rom >= 0x20000) a |= 3u << 15;
    g.address = a;
    trace("command", v);
}

void upd7751_control(uint8_t v) {
    g.control = v >> 6;
    if (!(v & 0x40)) processor_reset();
    trace("control", v);
}

void upd7751_resample(int8_t* out, int32_t n) {
    g.pcm_reads += static_cast<uint32_t>(n);
    if (snd_speech_size > 0x8000) {
        const int8_t* q[1] = {upd7751_queue.data};
        int8_t* o[1] = {out};
        snd_resample(q, o, 1, upd7751_queue.write, upd7751_queue.reader, n);
        return;
    }
    int8_t last = 0;
    for (int32_t i = 0; i < n; i++) {
        SndResampler& r = upd7751_queue.reader;
        if (r.read == upd7751_queue.write) {
            r.underflows++;
            out[i] = last;
            continue;
        }
        last = upd7751_queue.data[r.read];
        r.read = (r.read + 1) & SND_QUEUE_MASK;
        out[i] = last;
    }
}

void upd7751_print_stats() {
    std::printf("MCU z80_ticks=%lu pcm_reads=%lu rate=%d\n", static_cast<unsigned long>(g.z80_ticks),
                static_cast<unsigned long>(g.pcm_reads), static_cast<int>(snd_output_rate()));
    if (snd_speech_upd7751)
        std::printf("uPD7751 DAC=%u unsupported=%u queue_overflow=%u queue_underflow=%u\n", g.dac_writes,
                    g.unsupported, g.overflows, upd7751_queue.reader.underflows);
}

void upd7751_init() {
    if (mcu_trace) std::fclose(mcu_trace);
    mcu_trace = nullptr;
    g = Upd7751Glue{};
    upd7751_queue = SndQueue8{};
}
