/*
 * Makes one output sample per call for the loaded board type. Boards with their own output stage
 * are dispatched first; the others compute a raw value from tone chips, AY and FM cores, waveform
 * voices or ADPCM streams and pass it through the shared DC stage. Every call advances phases,
 * filters and streams by 1/22050 s, so it must be made exactly once per sample. The streams and
 * voices also write back to the board state that the bus handlers use, clearing a playing flag
 * when a sound ends.
 */
#include "boards8/dedicated/soundgen.h"

#include "core/exit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/eq50_sound.h"
#include "boards8/dedicated/vic.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/z80bus.h"
#include "gvnet48/gvnet48.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"

// Each step is about 0.794 times the one before, 2 dB less, and 15 is silence.
const int32_t boardd_sn_attenuation[16] = {1024, 813, 646, 513, 407, 323, 257, 204, 162, 129, 102, 81, 64, 51, 41, 0};
// Clocks in Hz, added once per output sample to the phase counters or used up from them.
uint32_t boardd_sn_clock[4];
uint8_t boardd_netlist_active;
// A nonzero return means the circuit started. Being a pointer, the start routine can be replaced.
int (*boardd_circuit_start)(int32_t game, int32_t rate) = gvnet48_init;

namespace {

// A tone half-wave lasts period x SN_UNIT clock units. With a 3072000 Hz clock and period 100 that
// is 35280000 / 3072000 = 11.48 samples, or 960 Hz.
constexpr uint32_t SN_UNIT = 352800;   // 16 x 22050: one period of 1 at the output rate
const int32_t adpcm_steps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,  73,
                                 80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337, 371,
                                 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
const int32_t adpcm_index_step[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
// Fractions of 65536: the first entry passes a channel unfiltered, smaller ones smooth it more.
const int32_t filter_a[4] = {65536, 14362, 44948, 12085};
const int32_t filter_b[4] = {65536, 14320, 44864, 12048};

struct GeneratorState {
    uint32_t wave_phase[3];      // waveform voices
    uint32_t adpcm_rate;         // rate accumulator of the ADPCM streams
    BoarddAdpcm adpcm;
    uint32_t nibble_select;      // type 26: 0 high nibble next, 1 low
    int32_t filter[6];           // low-pass state per filtered AY channel
    uint32_t wavetable_ticks;    // type 25: 48 kHz tick accumulator
} gen;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// One new signed 8-bit sample of AY chip k (or a YM2203's SSG part).
int32_t ay_sample(int32_t k) {
    if (k >= psg_chip_count || !psg_chips[k].buffer) return 0;
    // Updating advances the chip, so a second call within the same output sample would run it too
    // fast.
    psg_update(k, 1);
    return psg_chips[k].buffer[0];
}

// One new signed 8-bit sample of a YM2203's FM part.
int32_t fm_sample(int32_t k) {
    void* b = fm_opn_get_buffer(k);
    if (!b) return 0;
    fm_opn_update(k, 1);
    return static_cast<const int8_t*>(b)[0];
}

// Three voices of a 32-step waveform PROM (packet region 12) from 32 four-bit registers.
int32_t waveform_voices(const uint8_t* R) {
    // Voice 0 has five frequency nibbles; the other two lack the lowest, so their steps are
    // multiples of 16.
    const uint32_t freq[3] = {
        static_cast<uint32_t>(R[16] | R[17] << 4 | R[18] << 8 | R[19] << 12 | R[20] << 16),
        static_cast<uint32_t>(R[22] << 4 | R[23] << 8 | R[24] << 12 | R[25] << 16),
        static_cast<uint32_t>(R[27] << 4 | R[28] << 8 | R[29] << 12 | R[30] << 16)};
    const uint8_t wave[3] = {R[5], R[10], R[15]}, volume[3] = {R[21], R[26], R[31]};
    int32_t sum = 0;
    for (int v = 0; v < 3; v++) {
        // The phase repeats every 2^20 and its top five bits pick the wave step. A frequency of
        // 4096 adds 17832 per sample, about 375 Hz. The 64-bit product avoids overflow.
        gen.wave_phase[v] += static_cast<uint32_t>(static_cast<uint64_t>(freq[v]) * 96000 / 22050);
        const int32_t e = boardd_region[12].at((wave[v] & 7) * 32 + ((gen.wave_phase[v] >> 15) & 31)) & 15;
        // Wave values 0-15 are centred on 8, so volume 0 contributes nothing.
        sum += (e - 8) * volume[v];
    }
    return 16 * sum;
}

// The 6,000 Hz stream of types 6/7 (region 11, a 0x70 byte ends it).
int32_t adpcm_stream_6k() {
    // The position counts nibbles: its low bit selects the half, high nibble first, and the rest
    // is the byte address, wrapping after 64 KB.
    BoarddAdpcmStream& s = boardd_adpcm_stream;
    gen.adpcm_rate += 6000;
    while (gen.adpcm_rate >= 22050) {
        gen.adpcm_rate -= 22050;
        // The accumulator keeps running while stopped. A stream stopped from elsewhere holds its
        // last signal, while the end byte resets the decoder.
        if (!s.playing) continue;
        const uint8_t byte = boardd_region[11].at((s.position >> 1) & 0xFFFF);
        if (byte == 0x70) {
            s.playing = 0;
            gen.adpcm = BoarddAdpcm{};
            continue;
        }
        boardd_adpcm_decode(gen.adpcm, (s.position & 1) ? byte & 15 : byte >> 4);
        s.position = (s.position + 1) & 0x1FFFF;
    }
    return gen.adpcm.signal;
}

// The 8,000 Hz stream of type 26, started and ended by the sample registers.
int32_t adpcm_stream_8k() {
    BoarddT26State& t = boardd_t26;
    // The 20-bit end address is inclusive and counts bytes. Registers 3, 4, 5 holding 0x34, 0x12,
    // 0x01 give 0x11234.
    const uint32_t end = ((t.sample[5] & 15u) << 16 | t.sample[4] << 8 | t.sample[3]) & 0xFFFFF;
    gen.adpcm_rate += 8000;
    while (gen.adpcm_rate >= 22050) {
        gen.adpcm_rate -= 22050;
        if (!t.playing) {
            gen.adpcm = BoarddAdpcm{};
            continue;
        }
        if (t.position > end) {
            t.playing = 0;
            gen.nibble_select = 0;
            gen.adpcm = BoarddAdpcm{};
            continue;
        }
        const uint8_t byte = boardd_region[11].at(t.position & 0x3FFFF);
        if (gen.nibble_select == 0) {
            boardd_adpcm_decode(gen.adpcm, byte >> 4);
            gen.nibble_select = 1;
        } else {
            boardd_adpcm_decode(gen.adpcm, byte & 15);
            gen.nibble_select = 0;
            // The position moves only after the low nibble, so each byte yields two decoder steps.
            t.position++;
        }
    }
    return gen.adpcm.signal;
}

// AY channels through one-pole low-passes whose coefficients a latch selects.
int32_t filtered_ay(int32_t chips, const int32_t* set, uint32_t selectors, int shift, bool sum_then_shift) {
    // Bit offsets of the 2-bit selectors: channels A to C of chip 0 use bits 6, 8 and 10, those of
    // chip 1 bits 0, 2 and 4.
    static const int selector_bits[6] = {6, 8, 10, 0, 2, 4};
    int64_t total = 0;
    for (int32_t k = 0; k < chips; k++) {
        int32_t levels[3];
        psg_step_channels(k, levels);
        for (int c = 0; c < 3; c++) {
            int32_t& state = gen.filter[3 * k + c];
            const int64_t coefficient = set[(selectors >> selector_bits[3 * k + c]) & 3];
            // The state is the level scaled by 65536. The 64-bit product is needed because the
            // difference times a coefficient of 65536 exceeds 32 bits.
            state += static_cast<int32_t>(((static_cast<int64_t>(levels[c]) << 16) - state) * coefficient >> 16);
            // Summing first keeps the fractions of the channels until the final shift; otherwise
            // each channel is rounded down on its own.
            total += sum_then_shift ? state : (state >> shift);
        }
    }
    return static_cast<int32_t>(sum_then_shift ? total >> shift : total);
}

// Type 25's eight wavetable voices at 48 kHz. Each voice record (written by the sound
// CPU's handlers) holds the step in V[0], the start address (1/128 byte) in V[11],
// the position in V[12], the volume nibble and the loop enable (bit 4) of control
// byte A in V[13] and V[15], control byte B in V[14] (its bit 4 makes the voice loop
// inside a 512-byte window, its bit 5 is a volume page bit) and the active flag in
// V[16].
int32_t wavetable_voices() {
    const BoarddRegion& samples = boardd_region[11];
    const BoarddRegion& volume = boardd_region[12];
    gen.wavetable_ticks += 48000;
    // Two ticks per sample, or three when the carried remainders reach 22050: 48000 leaves 3900
    // over each time.
    const uint32_t n = gen.wavetable_ticks / 22050;
    gen.wavetable_ticks %= 22050;
    int32_t total = 0;
    for (uint32_t tick = 0; tick < n; tick++) {
        int32_t sum = 0;
        for (int32_t* V : boardd_t25.voice) {
            if (!V[16]) continue;
            const uint32_t start = static_cast<uint32_t>(V[11]), position = static_cast<uint32_t>(V[12]);
            const uint32_t a = static_cast<uint32_t>(V[13] | V[15]), b = static_cast<uint32_t>(V[14]);
            uint32_t byte;
            if (b & 0x10) {
                // A windowed voice without loop enable stops at once. One outside a window plays
                // until it reads 0xFF.
                if (!(a & 0x10)) {
                    V[16] = 0;
                    continue;
                }
                // The start supplies the 512-byte page and the position the offset inside it, so
                // the voice wraps there without any change to its position.
                byte = samples.at(((start >> 7) & 0x7E00) + ((position >> 7) & 0x1FF));
            } else {
                byte = samples.at(((start + position) >> 7) & 0x7FFF);
                if (byte == 0xFF) {
                    V[16] = 0;
                    continue;
                }
            }
            // The table index is the sample byte, the volume nibble in bits 8-11, the position's
            // half-byte bit in bit 12 and the page bit in bit 13. Entries are unsigned around 128.
            sum += static_cast<int32_t>(volume.at(byte + (position & 0x40) * 64 + ((a | b) & 0x2F) * 256)) - 128;
            V[12] = static_cast<int32_t>(position + static_cast<uint32_t>(V[0]));
        }
        // Clipped per tick, before averaging, so a loud tick cannot hide behind a quiet one.
        total += clamp(sum * 96, -32768, 32767);
    }
    return n ? total / static_cast<int32_t>(n) / 4 : 0;
}

// The value g of the type's generator before the DC stage.
int32_t generate(int32_t type) {
    switch (type) {
    case 1: {
        // The filter runs even when the mute bit is set, so chip and filter states keep moving and
        // unmuting resumes in step. Types 21 and 23 do the same.
        const int32_t g = filtered_ay(1, filter_a, boardd_address_latch, 8, true) * 21 / 32;
        return (boardd_ppi[5] & 0x10) ? 0 : g;
    }
    case 2: {
        // Returns before the voices are stepped, so their phases stand still while the latch is
        // off.
        if (!boardd_latch_bits[1]) return 0;
        uint8_t R[32];
        for (int i = 0; i < 32; i++) R[i] = boardd_main_image[0x9000 + i] & 15;
        return waveform_voices(R);
    }
    case 3: return boardd_sn_stepped(boardd_sn[0], boardd_sn_clock[0]) + boardd_sn_stepped(boardd_sn[1], boardd_sn_clock[1]);
    case 4: case 5: case 6: case 7: {
        int32_t g = 0;
        for (int k = 0; k < 3; k++) g += boardd_sn_stepped(boardd_sn[k], boardd_sn_clock[k]);
        return type >= 6 ? g + adpcm_stream_6k() : g;
    }
    case 8: case 9: return 24 * (ay_sample(0) + fm_sample(0)) + 24 * (ay_sample(1) + fm_sample(1));
    case 10: case 11: case 22: return 24 * (ay_sample(0) + ay_sample(1));
    case 17: return 24 * ay_sample(0);
    case 18: return waveform_voices(boardd_t18.tone);
    case 19: {
        int32_t g = 0;
        for (int k = 0; k < 4; k++) g += boardd_sn_exact_area(boardd_sn[k], boardd_sn_clock[k]);
        return g;
    }
    case 20: return 24 * (ay_sample(0) + ay_sample(1) + ay_sample(2));
    case 21: {
        const int32_t g = 24 * filtered_ay(2, filter_a, boardd_t21.sound_value, 16, false);
        return (boardd_ppi[5] & 0x10) ? 0 : g;
    }
    case 23: {
        const int32_t g = 24 * filtered_ay(2, filter_b, boardd_t23.address_value, 16, false);
        return boardd_latch_bits[2] ? 0 : g;
    }
    // The offset 1071 is 34 x 31.5, which centres the level: 0 gives -1071 and 63 gives +1071
    // before the AY part is added.
    case 24: return 34 * static_cast<int32_t>(boardd_t24.sound_level) + 7 * ay_sample(0) - 1071;
    case 25: return wavetable_voices();
    case 26: {
        const int32_t s = adpcm_stream_8k();
        return 4 * s + 12 * (ay_sample(0) + fm_sample(0) + ay_sample(1) + fm_sample(1));
    }
    case 27: return boardd_djboy_generate();
    default: return 0;
    }
}

// Types whose generator feeds the shared DC stage.
bool dc_stage_type(int32_t type) { return (type >= 1 && type <= 11) || (type >= 17 && type <= 27); }

}  // namespace

int32_t boardd_ay_sample(int32_t chip) { return ay_sample(chip); }
int32_t boardd_fm_sample(int32_t chip) { return fm_sample(chip); }

void boardd_adpcm_decode(BoarddAdpcm& s, uint32_t nibble) {
    // The step is taken before the index moves. From signal 0 and index 0, nibble 7 adds 2 + 4 + 8
    // + 16 = 30 and raises the index to 8, where the step is 34. Nibble 15 subtracts the same 30.
    const int32_t step = adpcm_steps[s.index];
    int32_t diff = step / 8;
    if (nibble & 1) diff += step / 4;
    if (nibble & 2) diff += step / 2;
    if (nibble & 4) diff += step;
    s.signal = clamp(nibble < 8 ? s.signal + diff : s.signal - diff, -2048, 2047);
    s.index = clamp(s.index + adpcm_index_step[nibble & 7], 0, 48);
}

// Counts phases upward and returns the levels standing at the end of the sample. The exact-area
// version counts the same phases downward, so a chip must stay with one of the two.
int32_t boardd_sn_stepped(Sn76489State& s, uint32_t clock) {
    int32_t g = 0;
    for (int c = 0; c < 4; c++) {
        uint32_t period;
        if (c < 3) period = s.reg[2 * c];
        else period = (s.reg[6] & 3) == 3 ? s.reg[4] : 16u << (s.reg[6] & 3);
        const uint32_t threshold = (period ? period : 1024) * SN_UNIT;
        s.phase[c] += clock;
        while (s.phase[c] >= threshold) {
            // The shift register moves only on a 0 to 1 flip, so once every two half-periods: at
            // rate 0 that is clock / 512.
            if (c == 3 && s.level[3] == 0) {
                // White noise mixes bits 3 and 2 into bit 16; periodic noise feeds bit 0 back
                // round.
                const uint32_t feedback = (s.reg[6] & 4) ? ((s.lfsr >> 3) ^ (s.lfsr >> 2)) & 1 : s.lfsr & 1;
                s.lfsr = feedback << 16 | s.lfsr >> 1;
            }
            s.phase[c] -= threshold;
            s.level[c] ^= 1;
        }
        const int32_t amplitude = boardd_sn_attenuation[s.reg[2 * c + 1] & 15];
        const bool high = c < 3 ? s.level[c] != 0 : (s.lfsr & 1) != 0;
        g += high ? amplitude : -amplitude;
    }
    return g;
}

// Averages each channel over the whole sample, so flips faster than the output rate largely
// cancel. At 3000000 Hz and period 1, starting on a flip, eight half-waves cancel and 177600 units
// remain, about 6% of full amplitude. The clock must not be 0, as the area is divided by it.
int32_t boardd_sn_exact_area(Sn76489State& s, uint32_t clock) {
    int32_t g = 0;
    for (int c = 0; c < 4; c++) {
        int64_t area = 0;
        uint32_t left = clock;
        while (left > 0) {
            if (s.phase[c] == 0) {
                if (c < 3) {
                    s.level[c] ^= 1;
                    const uint32_t period = s.reg[2 * c];
                    s.phase[c] = (period ? period : 1024) * SN_UNIT;
                } else {
                    // Bit 1 is read before the shift and is the bit 0 that follows it.
                    s.level[3] = (s.lfsr >> 1) & 1;
                    const uint32_t feedback = ((s.lfsr >> 3) & (s.reg[6] >> 2) & 1) ^ ((s.lfsr >> 2) & 1);
                    s.lfsr = s.lfsr >> 1 | feedback << 16;
                    const uint32_t rate = s.reg[6] & 3;
                    // Twice the stepped version's periods, because here every reload shifts the
                    // register.
                    const uint32_t period = rate < 3 ? 32u << rate : (s.reg[4] ? 2 * s.reg[4] : 0x800);
                    s.phase[3] = period * SN_UNIT;
                }
            }
            const uint32_t step = left < s.phase[c] ? left : s.phase[c];
            // The cast comes before the minus sign; negating the unsigned step would give a huge
            // positive area.
            area += s.level[c] ? step : -static_cast<int64_t>(step);
            s.phase[c] -= step;
            left -= step;
        }
        g += static_cast<int32_t>(area * boardd_sn_attenuation[s.reg[2 * c + 1] & 15] / static_cast<int64_t>(clock));
    }
    return g;
}

void boardd_netlist_setup(int32_t type) {
    boardd_netlist_active = 0;
    int32_t game = -1;
    if (type == 31) game = 5;
    if (type == 14) game = boardd_variant() == 1 ? 3 : (boardd_variant() == 17 || boardd_variant() == 20) ? 4 : -1;
    if (type == 28) game = boardd_hdr_u8(DPK_VARIANT) <= 2 ? boardd_hdr_u8(DPK_VARIANT) : -1;
    // No circuit belongs to this type or variant, which is not an error.
    if (game < 0) return;
    boardd_netlist_active = boardd_circuit_start(game, 22050) ? 1 : 0;
    if (boardd_netlist_active || type == 31) return;  // the SS50 board then only runs silent
    // The VIC Dual and G-80 vector boards cannot run without their circuit: the program ends.
    std::fprintf(stderr, type == 14 ? "VIC circuit audio initialization failed\n"
                                    : "G80 circuit audio initialization failed\n");
    emu_exit(1);
}

int8_t boardd_generate_sample() {
    const int32_t type = boardd_board_type;
    if (type == 14) return boardd_vic_sample();
    if (type == 31) {  // the circuit's volts, scaled to the 8-bit sample range
        if (!boardd_netlist_active) return 0;
        const float v = std::trunc(gvnet48_sample() * 127.0f);
        return static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v);
    }
    if (type == 12) return boardd_turbo_sample();
    if (type == 29) return boardd_b49_sample();
    if (type == 32) return boardd_eq50_sample();
    if (type == 15 || type == 16) return boardd_t3_sample();
    // The DC state is not updated while gated, so the stage resumes from its old offset.
    if (type == 18 && !boardd_latch_bits[0]) return 0;   // gated: no sample, the DC stage kept
    if (type == 28) return g80v_sound_sample();          // its own output stage
    // Types not handled above and outside the DC group are silent.
    if (!dc_stage_type(type)) return 0;
    return boardd_dc_stage(generate(type));
}

void boardd_soundgen_init() {
    // All phases, filters and the decoder restart from zero. A circuit must be started again
    // through boardd_netlist_setup before its type sounds.
    std::memset(&gen, 0, sizeof gen);
    boardd_netlist_active = 0;
}
