// uPD7751 speech processor: the MCS-48 core with the uPD7751 board description, its Z80
// side, the DAC sampler and queue, and the resampling into ring 1.
#include "sound/upd7751.h"

#include <cstdio>
#include <cstdlib>

#include "cpu8/mcs48.h"
#include "cpuz80/z80.h"
#include "sound/snd_setup.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"

SndQueue8 upd7751_queue;
Mcs48Cpu upd7751_cpu;

namespace {

struct Upd7751Glue {
    uint8_t command;          // 3 command bits from the Z80
    uint8_t control;          // bit 0 run, bit 1 interrupt line (active when 0)
    uint32_t address;         // external address register (bits 0-13 expander, 14-16 Z80)
    uint32_t z80_reference;   // Z80 elapsed count at the last catch-up
    uint32_t z80_remainder;   // Z80 cycles below one processor cycle
    uint32_t z80_ticks;       // Z80 cycles seen
    uint32_t phase;           // DAC sampler output phase
    uint32_t sum, count;      // DAC values of the sample being built
    uint32_t dac_writes, overflows, pcm_reads;
};
Upd7751Glue g;
FILE* mcu_trace = nullptr;

// The DAC sampler: the port 1 value averaged over the cycles of each output sample.
void dac_tick(Mcs48Cpu* cpu, int32_t cycles) {
    const uint32_t rate = static_cast<uint32_t>(snd_output_rate());
    for (int32_t i = 0; i < cycles; i++) {
        g.phase += rate;
        g.sum += cpu->p1;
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

uint8_t read_port(Mcs48Cpu* cpu, int32_t port) {
    if (port == 0) return snd_rom_byte(snd_speech_data, snd_speech_size, g.address);  // INS A,BUS
    if (port == 2) return static_cast<uint8_t>(((g.command << 4) | 0x8F) & cpu->p2);
    return cpu->p1;
}

void write_port(Mcs48Cpu* cpu, int32_t port, uint8_t value, uint8_t) {
    if (port == 1) {
        g.dac_writes++;
    } else if (port >= 4) {  // MOVD P4-P7: one nibble of the address, and port 2's low nibble
        const uint32_t shift = 4u * static_cast<uint32_t>(port - 4);
        uint32_t low = g.address & 0x3FFF;
        low = ((low & ~(0xFu << shift)) | (static_cast<uint32_t>(value & 0xF) << shift)) & 0x3FFF;
        g.address = (g.address & ~0x3FFFu) | low;
        cpu->p2 = static_cast<uint8_t>((cpu->p2 & 0xF0) | (value & 0x0F));
    }
}

int32_t pin(Mcs48Cpu*, int32_t which) {
    if (which == MCS48_PIN_INT) return (g.control & 2) ? 0 : 1;  // the line is active low
    return 1;
}

const Mcs48Board kUpd7751Board = {
    "uPD7751 unsupported opcode %02x at %03x\n",
    mcs48_opcodes_upd7751,
    0x3FF,  // a 10-bit program counter
    0,      // no timer
    1,      // branches land in the page of the next instruction
    0,
    1,      // held until the Z80 lets it run
    read_port,
    write_port,
    nullptr,
    nullptr,
    pin,
    dac_tick,
};

void trace(const char* what, uint8_t value) {
    if (!mcu_trace) return;
    std::fprintf(mcu_trace, "%s,%lu,%u,%u,%u,%u,%u,%u,%lu\n", what, static_cast<unsigned long>(g.z80_ticks), value,
                 static_cast<unsigned>(upd7751_cpu.pc), g.control, g.command, upd7751_cpu.p2,
                 upd7751_cpu.int_enable, static_cast<unsigned long>(g.address));
}

// The reset line: PC 0, ACC 0, PSW 0, port 2 0xFF, the DAC at 0x80, interrupts off.
void processor_reset() {
    mcs48_reset(&upd7751_cpu);
    upd7751_cpu.p1 = 0x80;
    upd7751_cpu.int_enable = 0;
    upd7751_cpu.budget = 0;
}

}  // namespace

void upd7751_reset() {
    g = Upd7751Glue{};
    mcs48_init(&upd7751_cpu, &kUpd7751Board, snd_upd7751_firmware, nullptr);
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
    g.z80_remainder = d % 10;
    if (d / 10) mcs48_run(&upd7751_cpu, static_cast<int32_t>(d / 10));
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
    upd7751_cpu.held = (g.control & 1) ? 0 : 1;
    if (!(v & 0x40)) processor_reset();
    trace("control", v);
}

void upd7751_resample(int8_t* out, int32_t n) {
    g.pcm_reads += static_cast<uint32_t>(n);
    SndResampler& r = upd7751_queue.reader;
    if (snd_speech_size > 0x8000) {
        const int8_t* q[1] = {upd7751_queue.data};
        int8_t* o[1] = {out};
        snd_resample(q, o, 1, upd7751_queue.write, r, n);
        return;
    }
    int8_t last = 0;
    for (int32_t i = 0; i < n; i++) {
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
                    static_cast<unsigned>(upd7751_cpu.failed), g.overflows, upd7751_queue.reader.underflows);
}

void upd7751_init() {
    if (mcu_trace) std::fclose(mcu_trace);
    mcu_trace = nullptr;
    g = Upd7751Glue{};
    upd7751_queue = SndQueue8{};
    mcs48_init(&upd7751_cpu, &kUpd7751Board, snd_upd7751_firmware, nullptr);
}
