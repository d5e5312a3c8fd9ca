// Streamed uPD7759 speech decoder.
#include "sound/upd7759_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "boards68k/board16.h"
#include "core/hash.h"
#include "cpuz80/z80.h"
#include "sound/c2_upd7759.h"
#include "sound/snd_setup.h"
#include "sound/snd_z80.h"

// Turns bytes from the sound Z80 into 16-bit speech samples with a state machine paced by executed
// Z80 cycles. upd7759s_clock steps the machine when its countdown runs out and queues a sample at
// each output period. A step that needs a byte raises an interrupt and parks in state 12. The Z80
// has to answer through upd7759s_data before that wait ends, because the next state reads whatever
// the data latch then holds. Control writes start or stop the machine.
Upd7759Stream upd7759s;
SndQueue16 upd7759s_queue;

namespace {

FILE* u9_trace = nullptr;

void trace(uint32_t port, uint8_t value) {
    if (u9_trace) std::fprintf(u9_trace, "%u,%u\n", static_cast<unsigned>(port), static_cast<unsigned>(value));
}

// Asks the Z80 for the next byte: the wait after the answer is w.
void request(int32_t next, int32_t w) {
    // Splits the wait: 21 ticks for the Z80 to answer, then w - 21 before next runs. With w = 44
    // that is 21 + 23.
    upd7759s.next_state = next;
    upd7759s.state = 12;
    upd7759s.countdown = 21;
    upd7759s.next_wait = w - 21;
    upd7759s.requests++;
    z80_nmi();
}

void adpcm(int32_t nibble) {
    Upd7759Stream& d = upd7759s;
    // Bit 3 is the sign, and the low bits pick a magnitude from the row of the current step. The
    // step moves only after this lookup.
    int32_t v = upd7759_step_table[d.step][nibble & 7];
    d.sample += (nibble & 8) ? -v : v;
    d.step = std::clamp(d.step + upd7759_index_adjust[nibble & 7], 0, 15);
    d.nibbles++;
}

void state_step() {
    Upd7759Stream& d = upd7759s;
    switch (d.state) {
    case 0: d.countdown = 4; break;
    case 1:
        d.state = 2;
        d.countdown = 70;
        break;
    case 2: request(3, 44); break;
    // A first byte below 16 sends the machine back to idle after one more request.
    case 3: request(d.data >= 16 ? 4 : 0, 28); break;
    // States 4 to 7 do not look at the data latch; they only pace the requests.
    case 4: request(5, 32); break;
    case 5: request(6, 44); break;
    case 6: request(7, 36); break;
    case 7:
        d.repeat = 0;
        request(8, 36);
        break;
    case 8: {
        const uint8_t b = d.data;
        switch (b >> 6) {
        case 0:
            d.sample = 0;
            d.step = 0;
            // A zero byte ends the speech only after a nonzero command has set repeat; before that
            // it is a pause of 1024 ticks. A byte of 5 gives (5 + 1) * 1024 = 6144 ticks of
            // silence.
            request((b == 0 && d.repeat) ? 0 : 8, ((b & 0x3F) + 1) * 1024);
            break;
        case 1:
            // 0x45 gives m = 6: 256 nibbles of 24 ticks each. Case 2 takes its nibble count from
            // the following byte instead.
            d.m = (b & 0x3F) + 1;
            d.count = 256;
            request(10, 36);
            break;
        case 2:
            d.m = (b & 0x3F) + 1;
            request(9, 36);
            break;
        default: request(8, 36); break;
        }
        if (b) d.repeat = 1;
        break;
    }
    case 9:
        d.count = d.data + 1;
        request(10, 36);
        break;
    case 10:
        // The request below lets the Z80 overwrite data before state 11 runs, so the low nibble
        // must be kept here. An odd count ends on the high nibble and drops the low one.
        d.held = d.data;
        adpcm(d.held >> 4);
        d.count--;
        request(d.count <= 0 ? 8 : 11, 4 * d.m);
        break;
    case 11:
        adpcm(d.held & 15);
        d.count--;
        d.countdown = 4 * d.m;
        // No request here: the byte asked for in state 10 is already in the latch, as data or as
        // the next command.
        d.state = d.count <= 0 ? 8 : 10;
        break;
    default:  // 12: the requested byte has had its time
        d.countdown = d.next_wait;
        d.state = d.next_state;
        break;
    }
}

void produce() {
    Upd7759Stream& d = upd7759s;
    int16_t s = d.state == 0 ? 0 : static_cast<int16_t>(std::clamp(d.sample * 128, -32768, 32767));
    if (snd_queue_push(upd7759s_queue.data, upd7759s_queue.write, upd7759s_queue.reader.read, s)) d.overflows++;
    d.produced++;
    d.hash = fnv1a(d.hash, &s, 2);
}

}  // namespace

void upd7759s_reset() {
    upd7759s = Upd7759Stream{};
    upd7759s.reset_line = 1;
    upd7759s.start_latch = 1;
    upd7759s.hash = FNV1A_BASIS;
    upd7759s.countdown = 4;
    // Starts the write index a thirtieth of a second in: 1470 samples at 44100 Hz.
    upd7759s_queue.write = static_cast<uint32_t>(snd_output_rate() / 30);
    upd7759s_queue.reader = SndResampler{};
    if (!u9_trace && std::getenv("VLD_U9_TRACE")) u9_trace = std::fopen("U9.CSV", "w");
}

void upd7759s_control(uint8_t v) {
    trace(0x40, v);
    if (board16_5797) {
        // Bits 3 and 4 land crossed: 0x08 gives 0x40000 and 0x10 gives 0x20000.
        snd_bank = ((v & 0x10u) << 13) | ((v & 8u) << 15) | ((static_cast<uint32_t>(v) << 14) & 0x1C000);
    } else if (board16_variant) {
        // For example, 0x31 has bits 5 and 4 set and bit 3 clear, so high is 0x10000; its low two
        // bits add 0x4000, giving 0x14000.
        uint32_t high = !(v & 0x20) ? 0x30000u : (v & 0x10) ? ((v & 8u) ^ 8u) << 13 : 0x20000u;
        snd_bank = (((v * 64u) & 0xFF) << 8) | high;
    } else {
        snd_bank = (static_cast<uint32_t>(v) << 14) & 0x3C000;
    }
    Upd7759Stream& d = upd7759s;
    // Starts only on a rising bit 7, so this test must come before start_latch is updated.
    if ((v & 0x80) && d.state == 0 && d.reset_line && d.start_latch) {
        d.state = 1;
        d.countdown = 0;
        d.starts++;
    }
    d.start_latch = (v & 0x80) ? 0 : 1;
    if (!(v & 0x40) && d.reset_line) {
        d.state = 0;
        d.countdown = 4;
        d.repeat = 0;
        d.step = 0;
        d.sample = 0;
    }
    d.reset_line = (v >> 6) & 1;
}

void upd7759s_data(uint8_t v) {
    trace(0x80, v);
    upd7759s.data = v;
}

uint8_t upd7759s_busy() { return upd7759s.state == 0 ? 0x80 : 0; }

void upd7759s_clock(int32_t z80_cycles) {
    if (z80_cycles <= 0) return;
    Upd7759Stream& d = upd7759s;
    const uint32_t rate = static_cast<uint32_t>(snd_output_rate());
    // The remainder carries over: 7 cycles give 896, no tick; the next 7 give 1792, one tick with
    // 792 left.
    uint64_t n = static_cast<uint64_t>(z80_cycles) * 128 + d.tick_rem;
    uint64_t ticks = n / 1000;
    d.tick_rem = static_cast<uint32_t>(n % 1000);
    for (uint64_t t = 0; t < ticks; t++) {
        if (d.countdown <= 0) state_step();
        d.countdown--;
        d.phase += rate;
        if (d.phase >= 640000) {
            d.phase -= 640000;
            produce();
        }
    }
}

void upd7759_stream_resample(int16_t* out, int32_t n) {
    const int16_t* q[1] = {upd7759s_queue.data};
    int16_t* o[1] = {out};
    snd_resample(q, o, 1, upd7759s_queue.write, upd7759s_queue.reader, n);
}

void upd7759s_print_stats() {
    const Upd7759Stream& d = upd7759s;
    std::printf("uPD7759 stream starts=%lu requests=%lu nibbles=%lu pcm=%lu hash=%08lx under=%lu over=%lu cpu_errors=%lu\n",
                static_cast<unsigned long>(d.starts), static_cast<unsigned long>(d.requests),
                static_cast<unsigned long>(d.nibbles), static_cast<unsigned long>(d.produced),
                static_cast<unsigned long>(d.hash), static_cast<unsigned long>(upd7759s_queue.reader.underflows),
                static_cast<unsigned long>(d.overflows), static_cast<unsigned long>(snd_z80_errors));
}

void upd7759s_init() {
    if (u9_trace) std::fclose(u9_trace);
    u9_trace = nullptr;
    upd7759s = Upd7759Stream{};
    upd7759s_queue = SndQueue16{};
}
