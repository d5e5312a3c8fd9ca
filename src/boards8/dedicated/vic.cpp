// The VIC Dual board's set-up, frame (picture, Z80 slices, music CPU, sound step) and
// sound mix (vic.h).
#include "boards8/dedicated/vic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/z80bus.h"
#include "boards8/recorded/tpcm.h"
#include "core/config/settings.h"
#include "cpuz80/z80.h"
#include "gvnet48/gvnet48.h"
#include "sound/headon.h"
#include "sound/pit8253.h"
#include "sound/psg_ay8910.h"
#include "video/vid_rows.h"

// Runs a one-Z80 board from set-up to closing statistics, with its state in this zero-filled
// struct and the first CPU slot. Set-up must come first: it reads the header, wires and resets the
// Z80, builds the backdrop table and starts the sound sources the variant uses. A frame then goes
// line by line: draw, run the Z80 in three slices, advance the clock and coin timer, then step
// music and sound. The sample function mixes circuits and recorded voices into one signed byte and
// keeps the counters that the report prints.
BoarddVicBoard boardd_vic_board;

namespace {

constexpr uint32_t VIC_CLOCK = 1933560;

struct SampleSet {
    uint32_t variant;
    const char* file;
    uint32_t count;
};
// Variants without a row, such as 16, load no container, so the voice loop in boardd_vic_sample is
// skipped for them.
const SampleSet sample_sets[] = {
    {6, "VINVINCO.PCM", 8}, {7, "VINVINCO.PCM", 8},  {8, "VINVINCO.PCM", 8},  {12, "VNSUB.PCM", 13},
    {14, "VCARNIVA.PCM", 10}, {15, "VCARNIVA.PCM", 10}, {19, "VPULSAR.PCM", 12},
};

bool music_variant(uint32_t v) { return v >= 14 && v <= 16; }

void load_cpu() {
    DedicatedCpuSlot& s = boardd_cpus[0];
    boardd_cpu_index = 0;
    z80d_set_context(&s.context);
    *z80d_iff2_ptr = s.iff2;
    z80d_opcode_offset = BOARDD_OPCODE_OFFSET;
}

void save_cpu() {
    z80d_get_context(&boardd_cpus[0].context);
    boardd_cpus[0].iff2 = *z80d_iff2_ptr;
}

// With keep set, the caller has already loaded the Z80 and the slot stays stale until the caller
// saves it; otherwise each slice loads and stores the context itself.
void slice(int32_t budget, bool keep) {
    if (!keep) load_cpu();
    boardd_run_build4_slice(budget);
    if (!keep) save_cpu();
}

void draw_line(BoarddVicBoard& v, uint32_t line, bool rows) {
    const uint8_t* vram = boardd_main_image + (v.map >= 1 && v.map <= 3 ? 0xC000 : 0x8000);
    uint16_t* out = boardd_frame + line * BOARDD_FRAME_WIDTH;
    const bool backdrop = v.variant == 12 && (v.background & 4);
    const uint16_t* table = v.background_pens[(v.background >> 3) & 1][0];
    for (uint32_t col = 0; col < 32; col++, out += 8) {
        const uint8_t code = vram[(line / 8) * 32 + col];
        // Character shapes live in video RAM after the code map. Code 255, row 7 reads offset
        // 0xFFF, the last one reachable.
        const uint8_t pattern = vram[0x800 + code * 8 + (line & 7)];
        uint16_t fg = 7, bg = 0;
        if (v.prom) {
            // The top three bits of the code pick the colour byte within a bank of eight: code
            // 0xA5 in bank 3 reads byte 5 + 24 = 29.
            const uint8_t c = boardd_region[10].at((code >> 5) + v.palette_bank * 8);
            fg = c >> 5;
            bg = (c >> 1) & 7;
        }
        // The table is walked as a flat array, 256 pens per background colour, so bg selects the
        // row and col * 8 the cell's first pixel.
        const uint16_t* under = backdrop ? table + bg * 256 + col * 8 : nullptr;
        if (rows) {
            if (under) vid_bits8_over_u16(out, pattern, fg, under);
            else vid_bits8_to_u16(out, pattern, fg, bg);
        } else {
            // Bit 7 is the leftmost pixel. Clear bits show the backdrop when there is one, else
            // the cell's background pen.
            for (int i = 0; i < 8; i++) out[i] = (pattern >> (7 - i)) & 1 ? fg : under ? under[i] : bg;
        }
    }
}

}  // namespace

void boardd_vic_init() {
    BoarddVicBoard& v = boardd_vic_board;
    std::memset(&v, 0, sizeof v);
    v.trace = std::getenv("VLD_VC48_TRACE") != nullptr;
    v.variant = boardd_hdr_u8(DPK_VARIANT);
    v.map = boardd_hdr_u8(DPK_OPTION_A);
    v.prom = boardd_hdr_u8(DPK_OPTION_B);
    v.palette_bank = v.variant == 5 ? 3 : 0;
    v.coin_signal = 1;
    v.hash = 0x811C9DC5u;
    v.sound_ports[0] = v.sound_ports[1] = 0xFF;
    v.coin_frame = 8;
    v.pcm.missing = 0;
    boardd_wire_cpu(0, boardd_main_image, boardd_byte_map_lists(), VIC_CLOCK);
    z80d_read_word = boardd_vic_z80_read_word;
    z80d_write_word = boardd_vic_z80_write_word;
    boardd_vic_reset_cpu();
    for (uint32_t k = 0; k < 2; k++)
        for (uint32_t r = 0; r < 8; r++)
            for (uint32_t x = 0; x < 256; x++) {
                // Each PROM byte covers two pixels, shifted by five: x = 0 reads entry 2, and x =
                // 251 wraps to entry 0.
                const uint8_t b = boardd_region[10].at(0x20 + (((x + 5) >> 1) & 0x7F) + 0x80 * k);
                const uint32_t hi = b >> 4, lo = b & 15;
                // High nibble 4 gives pens 24-39 and 1 gives pens 8-23; any other value keeps the
                // cell's own background pen r. So 0x43 becomes 27 and 0x12 becomes 10.
                v.background_pens[k][r][x] = static_cast<uint16_t>(hi == 4 ? lo + 24 : hi == 1 ? lo + 8 : r);
            }
    for (const SampleSet& set : sample_sets)
        if (set.variant == v.variant) tpcm_load(&v.pcm, ini_get_folder(6), set.file, tpcm_vic_limits(set.count));
    if (v.variant >= 3 && v.variant <= 6) {
        headon_init();
        v.headon = 1;
    }
    if (v.variant == 15) {
        pit8253_init();
        v.pit = 1;
    }
    boardd_netlist_setup(14);
    if (music_variant(v.variant)) {
        int8_t* buffers[1] = {v.psg_buffer};
        psg_init(1, 1193181, 22050, 8, buffers);
    }
    boardd_vic_music_setup();
    std::fprintf(stderr, "VIC48 init id=%u map=%u\n", v.variant, v.map);
}

void boardd_vic_reset_cpu() {
    load_cpu();
    z80d_reset();
    save_cpu();
    // Cleared after save_cpu, which would otherwise overwrite it with the live flip-flop.
    boardd_cpus[0].iff2 = 0;
    boardd_cpus[0].debt = 0;
}

void boardd_vic_frame() {
    BoarddVicBoard& v = boardd_vic_board;
    const bool keep = !std::getenv("VLD_CPU_REFERENCE48");
    const bool rows = !std::getenv("VLD_VIDEO_REFERENCE48");
    if (keep) load_cpu();
    // 262 lines of 123 cycles make 32,226 a frame, so VIC_CLOCK gives exactly 60 frames a second.
    for (uint32_t line = 0; line < 262; line++) {
        v.line = line;
        v.line_offset = 0;
        if (line < 224) draw_line(v, line, rows);
        slice(96, keep);
        // The offset must be set before each slice, because port handlers running inside it may
        // ask boardd_vic_time for the moment.
        v.line_offset = 96;
        slice(18, keep);
        v.line_offset = 114;
        slice(9, keep);
        v.line_offset = 0;
        // The line's cycles are added as the offset returns to 0, which keeps the time continuous:
        // 96 + 18 + 9 = 123.
        v.cycles += 123;
        // Zero means no coin is being timed; otherwise the count drops once a line, and the signal
        // returns to 1 when it runs out.
        if (v.coin_countdown && --v.coin_countdown == 0) v.coin_signal = 1;
        if (music_variant(v.variant)) boardd_vic_music_line();
        boardd_sound_step();
    }
    if (keep) save_cpu();
}

uint32_t boardd_vic_time() {
    const BoarddVicBoard& v = boardd_vic_board;
    return static_cast<uint32_t>(v.cycles + v.line_offset + z80d_get_elapsed_ticks(0));
}

int8_t boardd_vic_sample() {
    BoarddVicBoard& v = boardd_vic_board;
    int32_t j = 0;
    // Variant 15 also runs the music CPU, but its sound comes from the 8253 model below.
    if (v.variant == 14 || v.variant == 16) {
        int32_t levels[3] = {};
        psg_step_channels(0, levels);
        j = (levels[0] + levels[1] + levels[2]) / 8;
    }
    if (v.pit) j += pit8253_sample();
    if (v.headon) j += headon_sample();
    if (boardd_netlist_active) j += static_cast<int32_t>(std::trunc(gvnet48_sample() * 128.0f));
    if (j != 0) v.circuit_activity++;
    int32_t sum = 0;
    if (v.pcm.image && v.active) {
        for (int k = 0; k < 13; k++) {
            if (!(v.active >> k & 1)) continue;
            VicVoice& voice = v.voices[k];
            const uint32_t length = v.pcm.length[voice.sample];
            // The end is noticed on the call after the last sample: a voice of 100 samples plays 0
            // to 99, then the next call rewinds it or frees its bit in active.
            if (voice.position >= length) {
                if (!voice.loop) {
                    v.active &= ~(1u << k);
                    continue;
                }
                voice.position = 0;
            }
            sum += pcm_sample(&v.pcm, voice.sample, voice.position++);
        }
        if (sum != 0) v.sample_activity++;
    }
    // Voices are summed at full width and scaled once. With j = 100 and sum = 20480 the total is
    // 140, which counts as a clip and becomes 127.
    int32_t main = j + sum / 512;
    if (main < -128 || main > 127) {
        v.clips++;
        main = main < -128 ? -128 : 127;
    }
    // Hashes the clamped sample, so the value reflects exactly what is returned.
    v.hash = (v.hash ^ static_cast<uint8_t>(main)) * 0x01000193u;
    return static_cast<int8_t>(main);
}

void boardd_vic_report() {
    const BoarddVicBoard& v = boardd_vic_board;
    if (v.headon) headon_print_stats();
    if (v.pit) pit8253_print_stats();
    if (boardd_netlist_active) std::fprintf(stderr, "VIC_NET48 hash=%08x\n", v.hash);
    std::fprintf(stderr, "VIC48_PCM count=%u missing=%u triggers=%u activeSamples=%u clipped=%u\n",
                 static_cast<unsigned>(v.pcm.image ? v.pcm.entries : 0), v.pcm.missing, v.triggers, v.sample_activity,
                 v.clips);
    std::fprintf(stderr,
                 "VIC48_SOUND musicCPU=%03x instructions=%lu failed=%u AYwrites=%u activeSamples=%u ports=%02x,%02x "
                 "events=%u coins=%u\n",
                 static_cast<unsigned>(v.music.pc), static_cast<unsigned long>(v.music.instructions), v.music.failed,
                 v.psg_writes, v.sample_activity, v.sound_ports[0], v.sound_ports[1], v.events, v.coins);
}
