/*
 * Runs two 8080 boards, type 29 with its state in boardd_b49 and type 30 in boardd_st50. The init
 * call clears both and must come before the board's setup, which connects the 8080 to bus
 * callbacks that choose the board by type. In each frame the input mapping fills
 * boardd_input_ports, then the frame function runs 262 lines of CPU time with a sound step after
 * each. Type 29 draws its lines between CPU slices and makes its samples in boardd_b49_sample;
 * type 30 is drawn whole from memory and registers by boardd_draw_st50.
 */
#include "boards8/dedicated/board8080.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/inputs.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/panel.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/video.h"
#include "boards8/recorded/tpcm.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "cpu8/i8080.h"
#include "platform/platform.h"

BoarddB49State boardd_b49;
BoarddSt50State boardd_st50;
int32_t boardd_i8080_stop = 0;
uint16_t boardd_st50_store[ST50_WIDTH * ST50_HEIGHT];

namespace {

using namespace boardd_in;

std::FILE* input_trace = nullptr;   // INPUT49.CSV or INPUT50.CSV while open
bool input_trace_decided = false;
// The system inputs of the last mapping, kept so that a held coin counts once.
uint8_t previous_system = 0;

inline int32_t type() { return boardd_board_type; }
inline uint8_t* image() { return boardd_main_image; }

void install_8080() {
    i8080_init();
    i8080_set_bus({boardd_i8080_read, boardd_i8080_write, boardd_i8080_port_in, boardd_i8080_port_out, &boardd_i8080_stop});
    i8080_reset();
}

// Opens the board's input trace on the first frame when its switch is set.
std::FILE* trace_file(const char* name, const char* env) {
    // The switch is looked up once until boardd_board8080_init runs again, so a file that failed
    // to open is not tried on later frames.
    if (!input_trace_decided) {
        input_trace_decided = true;
        if (std::getenv(env)) input_trace = std::fopen(name, "w");
    }
    return input_trace;
}

// One slice of budget cycles against the carried debt of CPU slot 0.
void run_slice(int32_t budget) {
    DedicatedCpuSlot& s = boardd_cpus[0];
    // The 8080 can run past its budget, and the excess is taken from the next slice. With budget
    // 123 and debt 5 it is asked for 118; if it runs 125, the new debt is 7. A debt of 130 runs
    // nothing and leaves 7.
    const int32_t b = budget - s.debt;
    if (b > 0) {
        const int32_t ran = i8080_run(b);
        s.ticks += static_cast<uint32_t>(ran);
        s.debt = ran - b;
    } else {
        s.debt = -b;
    }
}

// --- BOARD49 -----------------------------------------------------------------------

void b49_start_sample(uint32_t k, uint32_t loop) {
    BoarddB49State& b = boardd_b49;
    // A sample that is already playing starts again from its beginning.
    b.position[k] = 0;
    b.loop[k] = loop;
    b.playing |= 1u << k;
    b.sound_triggers++;
}

// Variant 4's sample port: rising bits 0-2 start samples 0-2, rising bit 3 the
// looping sample 4, falling bit 3 stops it and plays sample 3 once.
void b49_sample_port(uint8_t v) {
    BoarddB49State& b = boardd_b49;
    // Going from 0x08 to 0x01 gives rising 0x01 and falling 0x08: samples 0 and 3 start and the
    // loop stops. Writing the same value again does nothing.
    const uint8_t rising = v & ~b.port4, falling = b.port4 & ~v;
    for (uint32_t k = 0; k < 3; k++)
        if (rising & (1u << k)) b49_start_sample(k, 0);
    if (rising & 8) b49_start_sample(4, 1);
    if (falling & 8) {
        b49_start_sample(3, 0);
        b.playing &= ~(1u << 4);
    }
    b.port4 = v;
}

uint8_t b49_read(uint16_t a) {
    // Variant 4 has 4 KB of RAM that repeats through the whole upper half, so 0x9123 reads the
    // same byte as 0x8123.
    if (boardd_b49.variant == 4) return a < 0x8000 ? image()[a] : image()[0x8000 + (a & 0xFFF)];
    // Address bits 13 and 14 are ignored, so each area repeats: 0xE010 becomes 0x8010 and reads
    // video RAM. boardd_b49_setup builds its page table by the same rules, and the two must stay
    // in step.
    const uint32_t m = a & 0x9FFF;
    if (m < 0x800) return image()[m];
    if (m < 0x8000) return 0xFF;
    if (m < 0x9000) return image()[0x8000 + (a & 0x3FF)];
    return image()[0x9000 + (a & 0xFF)];
}

void b49_write(uint16_t a, uint8_t v) {
    BoarddB49State& b = boardd_b49;
    if (b.variant == 4) {
        if (a < 0x8000) return;
        image()[0x8000 + (a & 0xFFF)] = v;
        boardd_writes++;
        return;
    }
    const uint32_t m = a & 0x9FFF;
    if (m < 0x8000) return;
    if (m < 0x9000) {
        image()[0x8000 + (a & 0x3FF)] = v;
        boardd_writes++;
        if (b.line <= 223) {   // the video RAM is the display's during the visible lines
            // The byte is stored before the stop, so the write is not lost.
            boardd_i8080_stop = 1;
            b.ready_waits++;
        }
        return;
    }
    image()[0x9000 + (a & 0xFF)] = v;
    boardd_writes++;
}

uint8_t b49_in(uint8_t port) {
    const BoarddB49State& b = boardd_b49;
    const uint8_t* in = boardd_input_ports;
    if (b.variant == 4) {
        uint8_t r = 0xFF;
        // Variant 4 decodes single bits of the port number, so one read can select both inputs,
        // which are then combined with AND.
        if (port & 1) r = in[0];
        if (port & 8) r &= static_cast<uint8_t>((in[1] & 0x7E) | ((b.line >> 6) & 1) | (b.coin_status ? 0x80 : 0));
        return r;
    }
    switch (port) {
    case 1: return static_cast<uint8_t>((in[0] & 0x7F) | (b.coin_status ? 0 : 0x80));
    case 2: return in[1];
    case 4: return in[2];
    default: return 0xFF;
    }
}

void b49_out(uint8_t port, uint8_t v) {
    BoarddB49State& b = boardd_b49;
    if (b.variant == 4) {
        // The status goes back to 0 when the coin countdown in boardd_b49_frame runs out.
        if (port & 1) b.coin_status = 1;
        if (port & 4) {
            b49_sample_port(v);
            boardd_sound_writes++;
        }
        return;
    }
    switch (port) {
    case 1:
        // The program collects a coin by this write. Pending moves into the status and is cleared,
        // so the next such write without a new coin also clears the status.
        if (v & 0x80) {
            b.coin_status = b.coin_pending;
            b.coin_pending = 0;
        }
        break;
    case 2:
        b.tone = v;
        boardd_sound_writes++;
        break;
    case 4:
        b.port4 = v;
        // Any value restarts the sample; no edge is looked for, unlike variant 4's port.
        b49_start_sample(0, 0);
        boardd_sound_writes++;
        break;
    default: break;
    }
}

// The 8 pixels of column c on line n: a character row of video RAM through the
// character RAM (variant 4) or the character ROM of region 3 (one byte a pixel).
uint8_t b49_pixels(uint32_t n, uint32_t c) {
    const uint32_t code = image()[0x8000 + (n & ~7u) * 4 + c];
    if (boardd_b49.variant == 4) return image()[0x8800 + ((code * 8 + (n & 7)) & 0x7FF)];
    // A character takes 64 ROM bytes, 8 per line, and bit 0 of each is one pixel. The first byte
    // ends up in bit 7, the leftmost pixel. Variants 2 and up have 64 characters, the lower ones
    // 32.
    const uint32_t base = (code & (boardd_b49.variant >= 2 ? 63 : 31)) * 64 + (n & 7) * 8;
    uint8_t byte = 0;
    for (uint32_t i = 0; i < 8; i++) byte = static_cast<uint8_t>(byte << 1 | (boardd_region[3].at(base + i) & 1));
    return byte;
}

void b49_render_line(uint32_t n) {
    BoarddB49State& b = boardd_b49;
    uint16_t* row = boardd_frame + n * BOARDD_FRAME_WIDTH;
    for (uint32_t c = 0; c < 32; c++) {
        const uint8_t byte = b49_pixels(n, c);
        // A cell whose 8 pixels are unchanged is left as it stands in boardd_frame. This relies on
        // the frame keeping its content between calls: whatever else draws there must clear
        // cache_valid too.
        if (!b.reference && b.cache_valid[n][c] && b.cache_byte[n][c] == byte) {
            b.reused++;
            continue;
        }
        b.cache_valid[n][c] = 1;
        b.cache_byte[n][c] = byte;
        b.rendered++;
        for (uint32_t i = 0; i < 8; i++) row[8 * c + i] = (byte >> (7 - i)) & 1;
    }
}

// --- ST50 ----------------------------------------------------------------------------

uint8_t st50_random() {
    // A shift and exclusive-or generator: a state of 0 would stay 0 for good, so boardd_st50_setup
    // seeds it with another value.
    uint32_t& s = boardd_st50.rng;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Bits 0-2 are random, bit 3 changes every 8 frames and bits 4-7 are the coin and switch
    // inputs of port 2.
    return static_cast<uint8_t>((s & 7) | (boardd_frames & 8) | (boardd_input_ports[2] & 0xF0));
}

uint8_t st50_read(uint16_t a) {
    const BoarddSt50State& t = boardd_st50;
    const uint8_t* in = boardd_input_ports;
    switch (a >> 12) {
    case 0x0: case 0x1: case 0x2: case 0xB: case 0xD: case 0xE: case 0xF: return image()[a];
    // 256 bytes of RAM repeat eight times up to 0x47FF.
    case 0x4: return a < 0x4800 ? image()[a & 0x40FF] : 0xFF;
    // Bit 7 tells the program that the sight is still on its way back to the centre: the motor
    // latch is off and x or y is not yet 0.
    case 0x5: return static_cast<uint8_t>((in[0] & 0x7F) | (!t.latch[1][6] && (t.x || t.y) ? 0x80 : 0));
    case 0x6: return static_cast<uint8_t>(GameConfig.board50_switch0);
    case 0x7: return st50_random();
    // Bit 1 is set while the beam rests; bit 7 goes low once the beam has passed a mark. The mask
    // removes both from the input byte first.
    case 0x8: return static_cast<uint8_t>((in[3] & 0x7D) | (t.beam_stop ? 2 : 0) | (t.beam_mark ? 0 : 0x80));
    // The position wraps to a byte: y = 127 reads as 0xF1 and y = 0 as 0x70.
    case 0x9: return static_cast<uint8_t>(0x70 - t.y);
    case 0xA: return static_cast<uint8_t>(t.x + 0x88);
    default: return 0xFF;
    }
}

// Runs of ones in the byte read as a ring: bit k set and bit k + 1 clear.
uint32_t ring_runs(uint32_t v) {
    uint32_t c = 0;
    // 0xFF has no run end and gives 0, 0xF0 gives 1 and 0x55 gives 4. Bit 7 is compared with bit
    // 0, so a run across the ends counts once.
    for (uint32_t k = 0; k < 8; k++) c += ((v >> k) & 1) && !((v >> ((k + 1) & 7)) & 1);
    return c;
}

void st50_control(uint32_t a, uint8_t v) {
    BoarddSt50State& t = boardd_st50;
    switch (a >> 4) {
    // The low address bits pick the latch and bit 0 of the data is its new state.
    case 0x0: t.latch[0][a & 7] = v & 1; break;
    case 0x1: t.latch[1][a & 7] = v & 1; break;
    // Runs 0 to 4 give speeds 0, 2, 4, 7 and 9, the distance st50_move_beam adds per frame.
    case 0x3: t.speed = (ring_runs(v) * 19) >> 3; break;
    case 0x4: t.beam_stop = 0; break;
    case 0x5: t.beam_mark = 0; break;
    case 0x6: t.regs[a & 15] = v; break;
    default: break;
    }
}

void st50_write(uint16_t a, uint8_t v) {
    switch (a >> 12) {
    case 0x4:
        if (a < 0x4800) {
            image()[a & 0x40FF] = v;
            boardd_writes++;
        }
        break;
    case 0x6: st50_control(a & 0xFF, v); break;
    case 0x8: {
        const uint32_t n = (a >> 8) & 7;
        // The value travels in the low address byte and the data only enables the write: 1 written
        // to 0x8434 sets beam_reg[0] to 0x34.
        if ((v & 1) && n >= 4 && n <= 6) boardd_st50.beam_reg[n - 4] = static_cast<uint8_t>(a);
        break;
    }
    case 0xB: case 0xD: case 0xE: case 0xF:
        image()[a] = v;
        boardd_writes++;
        break;
    default: break;
    }
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Line 232: the motor drives the sight by the dials and the stick; without it the
// sight returns one step toward the centre.
void st50_move_sight() {
    BoarddSt50State& t = boardd_st50;
    if (!t.latch[1][6]) {
        // The difference of the two tests is the sign of x, so the step is 1 toward 0 and nothing
        // at 0.
        t.x -= (t.x > 0) - (t.x < 0);
        t.y -= (t.y > 0) - (t.y < 0);
        return;
    }
    t.x = clamp(t.x - t.aim_x, -128, 127);
    t.y = clamp(t.y + t.aim_y, -128, 127);
    // Port 4 holds pressed buttons as 1, unlike the other ports.
    const uint8_t c = boardd_input_ports[4];
    // The limits keep both coordinates within -128 to 127 after the step, the range that the reads
    // at 0x9000 and 0xA000 turn into distinct bytes.
    if ((c & 0x20) && t.y >= -127) t.y--;
    if ((c & 0x10) && t.y <= 126) t.y++;
    if ((c & 0x80) && t.x < 127) t.x++;
    if ((c & 0x40) && t.x >= -127) t.x--;
}

void st50_move_beam() {
    BoarddSt50State& t = boardd_st50;
    if (t.beam_stop) return;
    const uint32_t old = t.beam;
    t.beam += t.speed;
    // The marks are tested as crossings because a step can jump over them: at speed 9 the beam
    // goes from 135 to 144. The flag stays up until the program clears it through st50_control.
    if ((old < 139 && t.beam >= 139) || (old < 202 && t.beam >= 202)) t.beam_mark = 1;
    // The beam waits at 0 until st50_control releases it. At speed 9 a full pass takes 29 frames.
    if (t.beam >= 256) {
        t.beam = 0;
        t.beam_stop = 1;
    }
}

}  // namespace

uint8_t boardd_i8080_read(uint16_t a) { return type() == 30 ? st50_read(a) : b49_read(a); }

void boardd_i8080_write(uint16_t a, uint8_t v) {
    if (type() == 30) st50_write(a, v);
    else b49_write(a, v);
}

uint8_t boardd_i8080_port_in(uint8_t port) { return type() == 30 ? 0xFF : b49_in(port); }

void boardd_i8080_port_out(uint8_t port, uint8_t v) {
    if (type() == 29) b49_out(port, v);
}

void boardd_b49_setup() {
    BoarddB49State& b = boardd_b49;
    b.variant = boardd_hdr_u8(DPK_VARIANT);
    b.reference = std::getenv("VLD_REFERENCE49") != nullptr;
    install_8080();
    // The reference switch turns off the fast reads as well as the cell reuse in b49_render_line.
    i8080_set_fast_read(b.reference ? 0 : 1);
    std::memset(image() + 0x8000, 0, 0x8000);
    b.sound_state = 0.8784681387666511;
    if (b.variant == 4) tpcm_load(&b.samples, ini_get_folder(6), "B49DEPTH.PCM", tpcm_board49_limits(5));
    else tpcm_load(&b.samples, ini_get_folder(6), "B49BOOM.PCM", tpcm_board49_limits(1));
    b.samples_missing = b.samples.missing;
    // One entry for each 256-byte page. Page 0xE2 becomes 0x8200 after the mask and points into
    // video RAM. Pages with no memory behind them get null.
    for (uint32_t p = 0; p < 256; p++) {
        const uint32_t a = p << 8;
        const uint8_t* base = nullptr;
        if (b.variant == 4) {
            base = p < 0x80 ? image() + a : image() + 0x8000 + (a & 0xF00);
        } else {
            const uint32_t m = a & 0x9F00;
            if (m <= 0x7FF) base = image() + m;
            else if (m > 0x8FFF) base = image() + 0x9000;
            else if (m >= 0x8000) base = image() + 0x8000 + (a & 0x300);
        }
        i8080_set_page(p, base);
    }
}

namespace {

// Time spent high by the tone's square wave (period 2, high in [1, 2)) from phase 0 to x.
double tone_high_time(double x) {
    // Each full cycle of 2 adds 1 of high time, and the rest adds what lies beyond 1: x = 3.5
    // gives 1 + 0.5. The difference of two results is the high time between two phases.
    const double cycles = std::floor(x / 2.0);
    const double rest = x - 2.0 * cycles;
    return cycles + (rest > 1.0 ? rest - 1.0 : 0.0);
}

}  // namespace

int8_t boardd_b49_sample() {
    BoarddB49State& b = boardd_b49;
    double sum = 0;
    const PcmContainer& c = b.samples;
    if (c.image) {
        const double gain = b.variant == 4 ? 0.5 : 0.25;
        // The second test guards against a container with fewer than five entries.
        for (uint32_t k = 0; k < 5 && k < static_cast<uint32_t>(c.entries); k++) {
            if (!(b.playing >> k & 1)) continue;
            if (b.position[k] >= c.length[k]) {   // an empty entry plays nothing
                b.playing &= ~(1u << k);
                continue;
            }
            sum += pcm_sample(&c, static_cast<int32_t>(k), b.position[k]++) * gain;
            if (b.position[k] >= c.length[k]) {   // a looping voice restarts, a one-shot ends
                if (b.loop[k]) b.position[k] = 0;
                else b.playing &= ~(1u << k);
            }
        }
    }
    if (b.variant != 4) {
        double y;
        if ((b.tone & 0xFF) == 0xFF) {
            y = b.tone_phase >= 1.0 ? 1.0 : 0.0;   // the counter stands: the level holds
        } else {
            // The phase gained in one output sample, where 2 is a whole cycle. Tone 0 gives about
            // 183 Hz; tone 254 gives a step of about 2.12, more than one cycle.
            const double dt = 93681.5 / ((256.0 - (b.tone & 0xFF)) * 22050.0);
            const double p = b.tone_phase;
            // The average level over the sample, from 0 to 1, rather than the level at one
            // instant, so high tones do not turn into a coarse pattern of full steps.
            y = (tone_high_time(p + dt) - tone_high_time(p)) / dt;
            b.tone_phase = std::fmod(p + dt, 2.0);
        }
        // Only changes of the input pass: with a steady y the level shrinks by the factor
        // sound_state per sample, to about 27% after ten. This removes the constant part of the
        // wave.
        b.tone_level = b.sound_state * (b.tone_level + y - b.tone_input);
        b.tone_input = y;
        sum += 7500.0 * b.tone_level;
    }
    double v = sum / 256.0;
    // The limits come before the cast, since converting a double outside the byte's range is
    // undefined.
    v = v < -128.0 ? -128.0 : v > 127.0 ? 127.0 : v;
    const int8_t out = static_cast<int8_t>(std::trunc(v));
    // The FNV-1a step over the output bytes, started from its usual basis in
    // boardd_board8080_init.
    b.audio_hash = (b.audio_hash ^ static_cast<uint8_t>(out)) * 16777619u;
    return out;
}

void boardd_draw_board49_bitmap(uint8_t* out, uint8_t off, uint8_t on) {
    for (int32_t r = 0; r < 224; r++) {
        const uint16_t* cells = boardd_frame + r * BOARDD_FRAME_WIDTH;
        for (int32_t x = 0; x < 256; x++) out[r * 256 + x] = cells[x] ? on : off;
    }
    boardd_b49.direct_frames++;
}

void boardd_b49_frame() {
    BoarddB49State& b = boardd_b49;
    if (std::FILE* f = trace_file("INPUT49.CSV", "VLD_INPUT_TRACE49"))
        std::fprintf(f, "%lu,%u,%u,%u\n", static_cast<unsigned long>(boardd_frames), boardd_input_ports[0],
                     boardd_input_ports[1], boardd_input_ports[2]);
    const int32_t budget = b.variant == 4 ? 123 : 132;
    for (uint32_t n = 0; n < 262; n++) {
        // The line must be set before the slice, because b49_write and b49_in read it while the
        // CPU runs.
        b.line = n;
        if (n == 224) boardd_i8080_stop = 0;
        // The line is drawn before its CPU slice, so a change made during the slice shows on later
        // lines or in the next frame.
        if (n < 224) b49_render_line(n);
        run_slice(budget);
        // Counts lines, not frames. For variants other than 4, a coin that the program has not
        // collected by the end is dropped.
        if (b.coin_countdown > 0 && --b.coin_countdown == 0) {
            if (b.variant == 4) b.coin_status = 0;
            else b.coin_pending = 0;
        }
        boardd_sound_step();
    }
    boardd_cpus[0].context.pc = i8080_get_pc();
}

void boardd_st50_setup() {
    BoarddSt50State& t = boardd_st50;
    const BoarddRegion& table = boardd_region[10];
    for (uint32_t k = 0; k < 3; k++) {
        // Pens 1021-1023 are used for the panel and lamps, so the game area must not draw them.
        // Each gets the first table index up to 1020 whose low 4 bits match its own entry.
        // st50_game_area looks the result up as remap[pen - 1021].
        const uint32_t v = table.at(0x3FD + k);
        for (uint32_t i = 0; i <= 1020; i++)
            if (((table.at(i) ^ v) & 0x0F) == 0) {
                t.remap[k] = i;
                break;
            }
    }
    install_8080();
    i8080_set_fast_read(1);
    for (uint32_t p = 0; p < 256; p++) {
        const uint8_t* base = nullptr;
        // Pages whose reads are computed, such as inputs and sight position, stay null; st50_read
        // works out their values.
        if (p <= 0x2F || (p >= 0xB0 && p <= 0xBF) || p >= 0xD0) base = image() + (p << 8);
        else if (p >= 0x40 && p <= 0x47) base = image() + 0x4000;
        i8080_set_page(p, base);
    }
    t.beam_stop = 1;
    t.rng = 2463534242u;
    std::memset(image() + 0x4000, 0, 0xC000);
}

void boardd_st50_frame() {
    BoarddSt50State& t = boardd_st50;
    DedicatedCpuSlot& s = boardd_cpus[0];
    if (std::FILE* f = trace_file("INPUT50.CSV", "VLD_INPUT_TRACE50"))
        std::fprintf(f, "%lu,%u,%u,%u,%d,%d,%d,%d,%u\n", static_cast<unsigned long>(boardd_frames), boardd_input_ports[0],
                     boardd_input_ports[2], boardd_input_ports[3], t.aim_x, t.aim_y, t.x, t.y, t.latch[1][6]);
    for (uint32_t n = 0; n < 262; n++) {
        if (n == 232) {
            // The sight moves before the interrupt is requested, so the interrupt routine sees the
            // new position.
            st50_move_sight();
            t.irq_request = 1;
        }
        // The request is repeated on each line until the 8080 accepts it, which takes 11 cycles.
        // These are charged to the debt, so the following slice is shorter.
        if (t.irq_request && i8080_interrupt() == 11) {
            s.debt += 11;
            s.ticks += 11;
            t.irq_request = 0;
            t.irqs++;
        }
        // A debt of a whole line or more uses up the line without running the CPU: 130 becomes 7.
        if (s.debt > 122) s.debt -= 123;
        else run_slice(123);
        boardd_sound_step();
    }
    // Moves once a frame, after the last line, so the program sees a steady beam throughout the
    // frame.
    st50_move_beam();
    s.context.pc = i8080_get_pc();
}

void boardd_b49_map_inputs(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t system) {
    BoarddB49State& b = boardd_b49;
    uint8_t p4 = 0;
    static const uint8_t p4_bits[4] = {UP, DOWN, LEFT, RIGHT};
    for (int i = 0; i < 4; i++)
        if (boardd_key_down(GameConfig.player4_keys[i])) p4 |= p4_bits[i];
    // Four-way: up or down drops the sideways directions; up beats down, left beats right.
    uint8_t* players[4] = {&p1, &p2, &p3, &p4};
    for (uint8_t* p : players) {
        if (*p & (UP | DOWN)) *p &= static_cast<uint8_t>(~(LEFT | RIGHT));
        if (*p & UP) *p &= static_cast<uint8_t>(~DOWN);
        if (*p & LEFT) *p &= static_cast<uint8_t>(~RIGHT);
    }
    uint8_t* port = boardd_input_ports;
    // Ports start from the packet's bytes, and pressed inputs then clear bits in them.
    for (int i = 0; i < 4; i++) port[i] = boardd_hdr_u8(DPK_PORTS + i);
    static const uint8_t switch_mask[4] = {0x74, 0x0C, 0x04, 0x0C};
    // The mask picks the bits that come from the setting: variant 1 takes bits 2 and 3, the rest
    // stay as in the packet. The test also keeps higher variants out of the four-entry table.
    if (b.variant <= 3)
        port[0] = static_cast<uint8_t>((port[0] & ~switch_mask[b.variant]) | (GameConfig.board49_switch0 & switch_mask[b.variant]));
    if (b.variant == 2)
        port[2] = static_cast<uint8_t>((GameConfig.board49_switch2 & 0xF1) | (boardd_hdr_u8(DPK_PORTS + 2) & 0x0E));
    // Looks for the moment a coin input goes on. Both inputs count as one, so a second coin while
    // the first is held is not seen.
    if ((system & (COIN1 | COIN2)) && !(previous_system & (COIN1 | COIN2))) {
        // A coin restarts the program on this board, and the debt goes with it so that the first
        // slice has its full budget.
        i8080_reset();
        boardd_cpus[0].debt = 0;
        b.coin_pending = 1;
        // In lines: 6288 is 24 frames of 262 lines, 1101 a little over 4 frames.
        b.coin_countdown = b.variant == 4 ? 1101 : 6288;
        b.coins++;
    }
    previous_system = system;
    auto clear = [port](int n, uint8_t bit, bool pressed) {
        if (pressed) port[n] &= static_cast<uint8_t>(~bit);
    };
    // Four directions (up, right, down, left) of a player into bits `shift`..`shift` + 3.
    auto urdl = [&](int n, int shift, uint8_t p) {
        const uint8_t order[4] = {UP, RIGHT, DOWN, LEFT};
        for (int i = 0; i < 4; i++) clear(n, static_cast<uint8_t>(1 << (shift + i)), p & order[i]);
    };
    switch (b.variant) {
    case 1:
        clear(0, 0x10, system & START1);
        urdl(1, 0, p1);
        urdl(1, 4, p3);
        urdl(2, 0, p2);
        urdl(2, 4, p4);
        break;
    case 3: {
        clear(1, 0x20, system & START1);
        clear(1, 0x40, system & START2);
        clear(1, 0x80, p1 & B1);
        clear(1, 0x01, p2 & B1);
        // Variant 3 has its own direction order: player 1's right, down, left, up go to bits 4, 5,
        // 6, 7 and player 2's to bits 0-3.
        const uint8_t order[4] = {RIGHT, DOWN, LEFT, UP};
        for (int i = 0; i < 4; i++) {
            clear(2, static_cast<uint8_t>(0x10 << i), p1 & order[i]);
            clear(2, static_cast<uint8_t>(0x01 << i), p2 & order[i]);
        }
        break;
    }
    case 4:
        port[0] = 0xFF;
        clear(0, 0x01, p1 & B2);
        clear(0, 0x02, p1 & B1);
        clear(0, 0x04, p1 & RIGHT);
        clear(0, 0x08, p1 & LEFT);
        // Bits 0 and 7 are left at 0 because b49_in fills them with the line bit and the coin
        // status.
        port[1] = 0x7E;
        break;
    default:   // 0, 2 (after its starts) and above 4
        if (b.variant == 2) {
            clear(0, 0x08, system & START1);
            clear(0, 0x10, system & START2);
        }
        urdl(1, 0, p2);
        urdl(1, 4, p1);
        break;
    }
}

void boardd_st50_map_inputs(uint8_t p1, uint8_t system) {
    BoarddSt50State& t = boardd_st50;
    int32_t dx = 0, dy = 0, mouse = 0;
    inp_mouse_poll(&dx, &dy, &mouse);
    if (!GameControls.mouse_enabled) mouse = 0;
    int32_t ax = boardd_scaled_mouse(dx), ay = boardd_scaled_mouse(dy);
    int32_t joy[6];
    if (inp_joy_read_analog(joy)) {
        // Values from -32 to 32 are ignored, so a stick at rest does not drift. Beyond that 33
        // adds 1 and 640 adds 20.
        if (joy[0] < -32 || joy[0] > 32) ax += joy[0] / 32;
        if (joy[1] < -32 || joy[1] > 32) ay += joy[1] / 32;
    }
    t.aim_x = clamp(ax, -32, 32);
    t.aim_y = clamp(ay, -32, 32);
    const uint8_t buttons = static_cast<uint8_t>(p1 | (mouse & 7));
    uint8_t* port = boardd_input_ports;
    auto clear = [port](int n, uint8_t bit, bool pressed) {
        if (pressed) port[n] &= static_cast<uint8_t>(~bit);
    };
    // Bit 7 is not an input; st50_read puts the sight's return signal there.
    port[0] = 0x7F;
    // The first key clears bit 3 and the fourth bit 0.
    for (int k = 0; k < 4; k++) clear(0, static_cast<uint8_t>(8 >> k), boardd_key_down(GameConfig.extra[k]));
    clear(0, 0x20, system & START1);
    clear(0, 0x40, buttons & B2);
    clear(0, 0x10, buttons & B3);
    // Bit 6 comes from the setting. Bits 0-3 are unused here, since st50_random supplies its own.
    port[2] = static_cast<uint8_t>(0xB0 | (GameConfig.board50_switch1 & 0x40));
    clear(2, 0x10, system & COIN1);
    clear(2, 0x20, system & COIN2);
    clear(2, 0x80, system & SYS2);
    // Bits 2-4 come from the same setting; bits 1 and 7 are the beam flags that st50_read adds.
    port[3] = static_cast<uint8_t>(0x61 | (GameConfig.board50_switch1 & 0x1C));
    clear(3, 0x01, buttons & B1);
    clear(3, 0x20, buttons & LEFT);
    clear(3, 0x40, buttons & RIGHT);
    port[4] = buttons;
}

void boardd_board8080_init() {
    std::memset(boardd_st50_store, 0, sizeof boardd_st50_store);
    // The sample memory is released first, because the assignment below overwrites the only
    // pointer held here.
    if (boardd_b49.samples.image) pcm_container_free(&boardd_b49.samples);
    boardd_b49 = BoarddB49State{};
    boardd_b49.audio_hash = 0x811C9DC5u;
    boardd_st50 = BoarddSt50State{};
    boardd_i8080_stop = 0;
    if (input_trace) std::fclose(input_trace);
    input_trace = nullptr;
    input_trace_decided = false;
    previous_system = 0;
}

// --- the ST50 picture ----------------------------------------------------------------
//
// The board's registers as the picture reads them: the three beam registers scroll the
// three star and barrier planes; latches 0 and 1 of the first group select the colour
// banks and latch 2 shows the sight cross; byte registers 0-5 hold the six score
// digits, 6-7, 8-10 and 11-14 the three lamp groups (each register 15 minus the value
// shown) and register 15 the lamp column of the 64 lamp dots. The game area is drawn
// at origin (0, 0).

namespace {

inline void st50_put(int32_t x, int32_t y, uint16_t pen) {
    if (x >= 0 && x < ST50_WIDTH && y >= 0 && y < ST50_HEIGHT) boardd_st50_store[y * ST50_WIDTH + x] = pen;
}

void st50_block(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t pen) {
    for (int32_t r = 0; r < h; r++)
        for (int32_t c = 0; c < w; c++) st50_put(x + c, y + r, pen);
}

// The three fixed pens lie above 1020, the highest pen the game area may use.
constexpr uint16_t kLit = 1021, kUnlit = 1022, kPanel = 1023;

void st50_game_area(int32_t ox, int32_t oy) {
    const BoarddSt50State& t = boardd_st50;
    const uint8_t* m = image();
    const uint32_t bank = 256u * t.latch[0][0] + 512u * t.latch[0][1];
    static const uint32_t plane_base[3] = {0xD000, 0xE000, 0xF000};
    for (int32_t j = 0; j < 256 && oy + j < 232; j++) {
        for (uint32_t g = 0; g < 32; g++) {
            // The character code also carries the colour: its high 4 bits become the low 4 bits of
            // the pen.
            const uint32_t k = m[0xB000 + 32 * (j >> 3) + g];
            const uint32_t character = m[0xB800 + 8 * k + (j & 7)];
            uint32_t plane[3];
            for (int i = 0; i < 3; i++) {
                const int32_t u = j - t.beam_reg[i];
                const uint32_t code = m[plane_base[i] + 32 * ((u >> 3) & 31) + g];
                plane[i] = m[plane_base[i] + 0x800 + 8 * code + (u & 7)];
            }
            for (int32_t b = 7; b >= 0; b--) {
                // The bits do not overlap, so the sum is an index: planes in bits 7, 6 and 5,
                // character in bit 4, colour below and bank above. The highest sum is 255 + 768 =
                // 1023.
                uint32_t pen = 128 * ((plane[0] >> b) & 1) + 64 * ((plane[1] >> b) & 1) + 32 * ((plane[2] >> b) & 1) +
                               16 * ((character >> b) & 1) + (k >> 4) + bank;
                if (pen > 1020) pen = t.remap[pen - 1021];
                // The picture is mirrored from left to right: group 0 with b = 7 lands on column
                // 255 and with b = 0 on column 248.
                st50_put(ox + 255 - (8 * static_cast<int32_t>(g) + 7 - b), oy + j, static_cast<uint16_t>(pen));
            }
        }
    }
}

// One digit of the panel: the segments of 15 - register, lit or grey.
void st50_digit(int32_t k, uint32_t reg) {
    const uint8_t on = boardd_7447_segments[15 - (reg & 15)];
    const int32_t c = 90 + 14 * k;
    // Segments a-g: x, y, width, height.
    static const int16_t bars[7][4] = {{0, 239, 8, 2}, {8, 241, 2, 6}, {8, 248, 2, 6}, {0, 253, 8, 2},
                                      {-2, 248, 2, 6}, {-2, 241, 2, 6}, {0, 246, 8, 2}};
    // Unlit segments are drawn too, in grey, so all seven bars are visible whatever the digit.
    for (int s = 0; s < 7; s++)
        st50_block(c + bars[s][0], bars[s][1], bars[s][2], bars[s][3], (on >> s) & 1 ? kLit : kUnlit);
}

// A row of lamps: lamp n shows segment c, g, f or e (n & 3) of register n >> 2.
void st50_lamps(const uint8_t* regs, int32_t count, int32_t x, int32_t y) {
    static const uint8_t segment[4] = {2, 6, 5, 4};
    for (int32_t n = 0; n < count; n++) {
        // Four lamps share a register: lamp 5 reads register 1 and shows segment g.
        const uint8_t on = boardd_7447_segments[15 - (regs[n >> 2] & 15)];
        st50_block(x + 7 * n, y, 5, 5, (on >> segment[n & 3]) & 1 ? kLit : kUnlit);
    }
}

}  // namespace

void boardd_draw_st50() {
    BoarddSt50State& t = boardd_st50;
    std::memset(boardd_st50_store, 0, sizeof boardd_st50_store);
    st50_game_area(0, 0);
    const uint32_t column = t.regs[15];
    for (int32_t p = 0; p < 64; p++) {
        // The register forms address bits 0-7, bits 4 and 5 of p become bits 8 and 9, and bit 3 of
        // p becomes bit 10. For p = 40 the address is 0x600 plus the register, and bit 0 of that
        // byte is tested.
        const uint32_t byte = boardd_region[9].at(column | ((16 * p) & 0x300) | ((128 * p) & 0x400));
        if (!((byte >> (p & 7)) & 1)) continue;
        // The dots form two mirrored slanting lines that meet near the sight cross: p = 0 gives y
        // 222 at x 16 and 238, p = 63 gives y 114 at x 122 and 132.
        const int32_t y = 222 - (880 * p) / 512, dx = (108 * p) / 64;
        st50_block(16 + dx, y, 2, 2, kLit);
        st50_block(238 - dx, y, 2, 2, kLit);
    }
    // Drawn after the game area and the lamp dots, so it lies on top of both.
    if (t.latch[0][2]) {
        st50_block(128, 104, 1, 13, kLit);
        st50_block(122, 110, 12, 1, kLit);
    }
    // The panel background must come before the digits and lamps, which it would otherwise cover.
    st50_block(0, 232, ST50_WIDTH, 48, kPanel);
    for (int32_t k = 0; k < 6; k++) st50_digit(k, t.regs[k]);
    st50_lamps(t.regs + 6, 8, 8, 240);
    st50_lamps(t.regs + 8, 12, 8, 264);
    st50_lamps(t.regs + 11, 16, 136, 264);
    t.draws++;
}
