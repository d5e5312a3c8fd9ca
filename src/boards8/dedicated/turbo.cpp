// TURBO (board type 12): main-CPU memory map, the four 8255s, wheel and collision
// registers, sound triggers, the six sample voices, the steering inputs and the
// frame schedule.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/recorded/tpcm.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "platform/platform.h"

// Connects the main CPU of the TURBO board to its video registers, sounds and controls through one
// shared state. Each frame runs the CPU in line slices; its reads and writes land in the memory
// handlers, which bring the picture up to the current line before touching what it depends on.
// Writes to the third 8255 start or stop voices, and the sample routine mixes those voices into a
// main sample and four buses. The input mapping prepares the wheel position and control byte that
// the CPU later reads. Set-up clears the state first and then builds the step table and loads the
// samples.
BoarddTurboState boardd_turbo;

namespace {

inline uint8_t b8(uint32_t v) { return static_cast<uint8_t>(v); }
// The sprite RAM's address folding: bits 0-2 kept, bits 4-7 moved to bits 3-6.
inline uint32_t sprite_address(uint32_t a) { return (a & 0xA007) + ((a >> 1) & 0x78); }

// Starts voice v with sample s at its recorded pitch.
void start(uint32_t v, int32_t s) {
    // A voice already playing is cut off and restarted from its first sample.
    BoarddTurboVoice& voice = boardd_turbo.voice[v];
    voice.sample = s;
    voice.position = 0;
    voice.step = 1;
    if (v >= 4) boardd_turbo.loop[v] = 1;
}

// The collision trace (VLD_TURBO_TRACE60): COLLISION.CSV, one line per collision read.
void trace_collision() {
    // The value -1 means the environment has not been looked at yet, so the lookup and file
    // opening happen once per run.
    static int traced = -1;
    static std::FILE* f = nullptr;
    if (traced < 0) {
        traced = std::getenv("VLD_TURBO_TRACE60") != nullptr;
        if (traced) f = std::fopen("COLLISION.CSV", "w");
    }
    if (f)
        std::fprintf(f, "%lu,%d,%u\n", static_cast<unsigned long>(boardd_frames), static_cast<int>(boardd_turbo.line),
                     boardd_turbo.collision & 0x0Fu);
}

}  // namespace

// --- memory ---

uint32_t boardd_turbo_read(uint32_t a) {
    BoarddTurboState& t = boardd_turbo;
    a &= 0xFFFF;
    if (a < 0x6000) return boardd_main_image[a];
    // Several addresses share one byte: 0xA013 and 0xA01B both fold to 0xA00B, because bit 3 is
    // dropped.
    if (a >= 0xA000 && a < 0xA800) return boardd_main_image[sprite_address(a)];
    // Clearing bit 10 makes 0xB400-0xB7FF a mirror of 0xB000-0xB3FF.
    if (a >= 0xB000 && a < 0xB800) return boardd_main_image[a & 0xB3FF];
    if ((a >= 0xE000 && a < 0xE800) || (a >= 0xF000 && a < 0xF800)) return boardd_main_image[a];
    if (a >= 0xF800 && a < 0xFC00) {
        const uint32_t n = (a >> 8) & 3, r = a & 3;
        if (n == 3 && r == 0) {
            t.dial_reads++;
            // Gives the movement since the last latch write, modulo 256: wheel 3 with latch 250
            // reads as 9.
            return (t.wheel - t.wheel_latch) & 0xFFu;
        }
        if (n == 3 && r == 1) return 0xFF;
        return t.ppi[4 * n + r];
    }
    if (a >= 0xFC00 && a < 0xFD00) return boardd_digit_read(a, 4);
    if (a >= 0xFD00 && a < 0xFE00) return t.control;
    if (a >= 0xFE00 && a < 0xFF00) {
        // Renders the lines already passed first, so the flags returned are up to date with the
        // beam.
        boardd_turbo_line_step();
        trace_collision();
        return (t.collision & 0x0Fu) | 0x30;
    }
    return 0xFF;
}

void boardd_turbo_write(uint32_t a, uint32_t v) {
    BoarddTurboState& t = boardd_turbo;
    a &= 0xFFFF;
    v &= 0xFF;
    if (a >= 0xA000 && a < 0xA800) {
        boardd_ram_store(sprite_address(a), v);
    } else if (a >= 0xA800 && a < 0xB000) {
        boardd_latch_bits[a & 7] = v & 1;
    } else if (a >= 0xB000 && a < 0xB800) {
        boardd_ram_store(a & 0xB3FF, v);
    } else if (a >= 0xB800 && a < 0xC000) {
        // The value written is ignored; any write in this range restarts the wheel measurement
        // from the present position.
        t.wheel_latch = t.wheel;
    } else if (a >= 0xE000 && a < 0xE400) {
        // The catch-up has to precede the store, or lines the beam has already passed would be
        // drawn with the new byte.
        boardd_turbo_line_step();
        boardd_ram_store(a, v);
    } else if ((a >= 0xE400 && a < 0xE800) || (a >= 0xF000 && a < 0xF800)) {
        boardd_ram_store(a, v);
    } else if (a >= 0xE800 && a < 0xF000) {
        // Rendering first lets collisions on lines already passed be cleared too, instead of
        // turning up after the clear.
        boardd_turbo_line_step();
        t.collision = 0;
        t.clears++;
    } else if (a >= 0xF800 && a < 0xFC00) {
        boardd_turbo_ppi_write(a & 3, (a >> 8) & 3, v);
    } else if (a >= 0xFC00 && a < 0xFD00) {
        boardd_digit_write(a, v);
    }
}

// --- 8255s and sound triggers ---

void boardd_turbo_ppi_write(uint32_t reg, uint32_t n, uint32_t v) {
    BoarddTurboState& t = boardd_turbo;
    uint8_t* p = t.ppi + 4 * (n & 3);
    reg &= 3;
    v &= 0xFF;
    if (reg == 3 && (v & 0x80)) {
        p[3] = b8(v);
        // The ports are cleared through ordinary writes, so on the sound chip the bits that fall
        // here trigger samples as usual.
        for (uint32_t r = 0; r < 3; r++) boardd_turbo_ppi_write(r, n, 0);
        return;
    }
    const uint32_t target = reg == 3 ? 2 : reg;
    const uint8_t old = p[target];
    if (reg == 3) {
        // Without bit 7, a control write changes a single bit of port C: 0x05 sets bit 2 and 0x04
        // clears it.
        const uint8_t bit = b8(1u << ((v >> 1) & 7));
        p[2] = (v & 1) ? (p[2] | bit) : (p[2] & ~bit);
    } else {
        p[reg] = b8(v);
    }
    // Chip 2 alone drives sound; for the others, storing the byte is enough.
    if ((n & 3) != 2) return;
    boardd_sound_writes++;
    boardd_turbo_sound_port(p[target], target, old);
    // Port B's low six bits set the pitch of voice 5: 0 gives 256, or 1.0 samples per output
    // sample, and 63 gives 3072 + 256 = 3328, or 13.0.
    t.step5 = ((t.ppi[9] & 0x3Fu) << 10) / 21 + 256;
}

void boardd_turbo_sound_port(uint32_t value, uint32_t reg, uint32_t old) {
    BoarddTurboState& t = boardd_turbo;
    const uint32_t fell = old & ~value;
    if (reg == 1) {
        // Bit 6 acts as a level: low keeps sample 8 looping on voice 4, high stops it. The other
        // triggers on ports A and B fire on a falling edge.
        if ((value ^ old) & 0x40) {
            if (value & 0x40) t.voice[4].sample = -1;
            else if (t.voice[4].sample < 0) start(4, 8);
        }
        if (fell & 0x80) start(2, 6);
    } else if (reg == 0) {
        if (fell & 0x01) start(0, 5);
        // Bits 1-4 share voice 1, so if several fall in one write the highest bit's sample is the
        // one left playing.
        for (uint32_t b = 1; b <= 4; b++)
            if (fell & (1u << b)) start(1, static_cast<int32_t>(b - 1));
        if (fell & 0x40) start(2, 4);
        if (fell & 0x80) start(3, 5);
    }
    // Runs on a write to any port of the sound chip. Voice 5 is silent only while bits 2 and 3 of
    // port C are both high, and the idle test keeps a running loop from restarting.
    if ((t.ppi[10] & 0x0C) == 0x0C) t.voice[5].sample = -1;
    else if (t.voice[5].sample < 0) start(5, 7);
}

// --- sound ---

void boardd_turbo_sound_init() {
    BoarddTurboState& t = boardd_turbo;
    for (uint32_t a = 0; a < 256; a++) {
        // The cap of 5.0 takes effect from a = 226, so the last thirty entries are equal.
        const double b = std::fmin(5.0, (a / 256.0) * 4.564315352697095 + 0.9784735812133072);
        const double c = std::pow(10.0, b * 0.344079975 + (b * -0.0309697 * b + 9.892942) - 4.086395841);
        // The exponent peaks near 6.75, which keeps c below ten million and the step below 2^24, a
        // whole unit of the 24-bit fraction.
        t.steps[a] = static_cast<uint32_t>(c / 10000000.0 * 16777216.0);
    }
    for (BoarddTurboVoice& v : t.voice) v.sample = -1;
    // Stored directly rather than through the write handler, so no port is cleared and no sound is
    // triggered.
    for (int n = 0; n < 4; n++) t.ppi[4 * n + 3] = 0x9B;
    tpcm_load(&t.pcm, ini_get_folder(6), "TURBO.PCM", tpcm_turbo_limits());
}

int8_t boardd_turbo_sample() {
    BoarddTurboState& t = boardd_turbo;
    int32_t* bus = boardd_audio.pending_bus;
    // Cleared before the image check, so that without samples the buses are silent rather than
    // holding old values.
    bus[0] = bus[1] = bus[2] = bus[3] = 0;
    if (!t.pcm.image) return 0;
    int32_t value[6] = {};
    for (int v = 0; v < 6; v++) {
        BoarddTurboVoice& voice = t.voice[v];
        if (voice.sample < 0) continue;
        const uint32_t length = t.pcm.length[voice.sample];
        uint32_t i = voice.position >> 8;
        if (i >= length) {
            if (v < 4 || !t.loop[v]) {
                voice.sample = -1;
                continue;
            }
            // Wrapping by remainder keeps the overshoot, so the loop stays in time: length 1000
            // and position 256300 continue at 300, sample 1. The 64-bit product avoids overflow in
            // length * 256.
            voice.position = static_cast<uint32_t>(voice.position % (static_cast<uint64_t>(length) * 256));
            i = voice.position >> 8;
        }
        value[v] = pcm_sample(&t.pcm, voice.sample, i);
        voice.position += v == 5 ? t.step5 : voice.step * 256u;
    }
    const int32_t main = (value[0] + value[1] + value[2] + value[3] + value[4] + value[5]) / 1024;
    bus[0] = bus[1] = (value[1] + value[2]) / 4;
    bus[2] = (value[0] + value[1] + value[2] + value[4] + value[5]) / 4;
    bus[3] = (value[3] + value[5]) / 4;
    return static_cast<int8_t>(main < -128 ? -128 : main > 127 ? 127 : main);
}

// --- inputs ---

void boardd_map_turbo_inputs() {
    BoarddTurboState& t = boardd_turbo;
    // The input bytes are active low; inverted, a set bit means pressed.
    const uint8_t p1 = static_cast<uint8_t>(~boards8_input_byte(BOARDS8_INPUT_P1));
    const uint8_t system = static_cast<uint8_t>(~boards8_input_byte(BOARDS8_INPUT_SYSTEM));
    int32_t dx = 0, dy = 0, mouse_buttons = 0;
    inp_mouse_poll(&dx, &dy, &mouse_buttons);
    if (!GameControls.mouse_enabled) dx = mouse_buttons = 0;
    // Limits the movement before it is multiplied by the gain.
    dx = dx < -1000 ? -1000 : dx > 1000 ? 1000 : dx;
    int32_t delta = dx * GameControls.mouse_gain / 100;
    if (p1 & 0x80) delta -= 4;
    if (p1 & 0x40) delta += 4;
    int32_t joy[6];
    const bool joystick = inp_joy_read_analog(joy) != 0;
    if (joystick) delta += joy[0] / 16;
    delta = delta < -64 ? -64 : delta > 64 ? 64 : delta;
    // The position wraps at 256 in both directions: 2 turned by -4 becomes 254, and the dial read
    // still yields the right difference.
    t.wheel = b8(t.wheel + static_cast<uint32_t>(delta));
    if (delta) t.steer_frames++;
    const uint8_t buttons = static_cast<uint8_t>(p1 | (mouse_buttons & 0x0F));
    // Comparing with the previous frame's buttons shifts gear once per press, however long the
    // button is held.
    if ((buttons & 0x02) && !(t.last_buttons & 0x02)) {
        t.gear ^= 1;
        t.gear_shifts++;
    }
    t.last_buttons = buttons;
    uint32_t accelerator = (buttons & 0x01) ? 255 : 0;
    // A pedal reading above 0 replaces the button's full 255, even when it is smaller.
    if (joystick && joy[5] > 0) accelerator = joy[5] > 255 ? 255 : static_cast<uint32_t>(joy[5]);
    static const uint8_t gray[4] = {0, 1, 3, 2};
    // Gray coding changes one bit between neighbouring pedal steps. Full throttle in low gear
    // gives 0xFB ^ 0x02 = 0xF9, and in high gear 0xFB ^ 0x06 = 0xFD.
    uint8_t control = b8(0xFB ^ (gray[accelerator / 64] | t.gear << 2));
    static const uint8_t wiring[5][2] = {{0x01, 0x80}, {0x02, 0x40}, {0x04, 0x10}, {0x08, 0x20}, {0x10, 0x08}};
    for (const auto& w : wiring)
        if (system & w[0]) control &= b8(~w[1]);
    t.control = control;
}

// --- frame ---

void boardd_turbo_frame() {
    BoarddTurboState& t = boardd_turbo;
    t.line_marker = -1;
    t.video_reference = std::getenv("VLD_VIDEO_REFERENCE48") != nullptr;
    boardd_turbo_pens_forget();
    for (int32_t n = 0; n < 264; n++) {
        // Set before the CPU slice, because catch-ups made by memory accesses inside the slice
        // depend on the current line.
        t.line = n;
        if (n == 224) boardd_cpus[0].irq_pending = 1;
        boardd_cpu_step(0, 320);
        boardd_turbo_line_step();
        boardd_sound_step();
    }
}

void boardd_turbo_init() {
    // The samples must be released before the memset wipes the container that refers to them.
    pcm_container_free(&boardd_turbo.pcm);
    std::memset(&boardd_turbo, 0, sizeof boardd_turbo);
    boardd_turbo.control = 0xFB;
    boardd_turbo.line_marker = -1;
    // After the memset each voice would hold sample 0, which counts as playing; -1 marks it idle.
    for (BoarddTurboVoice& v : boardd_turbo.voice) v.sample = -1;
    boardd_turbo_pens_forget();
}
