// The T3 boards (types 15 and 16): set-up (sprite steps, sample set, reticle), the
// frame of 264 lines in slices of 40 cycles, the score panel and the eight sample
// voices.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/panel.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/recorded/tpcm.h"
#include "core/config/settings.h"

uint16_t boardd_t3_game[512 * 224];
// Sized for the larger of the two layouts: 512 cells a row for type 15, 128 for type 16.
uint16_t boardd_t3_panel[512 * 64 > 128 * 448 ? 512 * 64 : 128 * 448];

namespace {

// Fills the sprite speeds, indexed by the inverted speed byte of a sprite entry. The slots advance
// one nibble per 0x800000 accumulated, so these are fixed-point steps per half pixel. With r =
// 2320, entry 0 moves about 0.11 nibble per half pixel and the last about 0.52; there the cap of
// 5.0 holds from entry 225 on.
void build_steps(uint32_t* steps, double r) {
    for (uint32_t i = 0; i < 256; i++) {
        const double v = std::fmin(5.0, i * (1.0 / 256) * (5.0 / r * 2200.0) + 0.8333333333333334);
        const double w = -0.0309697 * v * v + 0.344079975 * v + 9.55418522791414 - 4.086395841;
        steps[i] = static_cast<uint32_t>(std::pow(10.0, w) / 10000000.0 * 16777216.0);
    }
}

// Type 15's periscope: two rings (an ellipse of 76.8 columns by 89.6 rows about
// column 256, row 224) and a cross inside the outer one.
void build_reticle() {
    BoarddT3State& t = boardd_t3;
    for (int32_t i = 134; i <= 314; i++) {
        for (int32_t c = 179; c <= 333; c++) {
            const double dy = (i + 0.5 - 224) / 89.6, dx = (c + 0.5 - 256) / 76.8, r2 = dx * dx + dy * dy;
            // r2 is a squared radius, so the limits are squares: 0.98 to 1.0 for the outer ring,
            // 0.48 to 0.5 for the inner one.
            const bool on = (r2 >= 0.9604 && r2 <= 1.0) || (r2 >= 0.2304 && r2 <= 0.25) || (r2 <= 1.0 && (i == 223 || c == 255));
            // The list holds 4096 cells, and the mask is set only for listed cells, so the two
            // agree.
            if (!on || t.reticle_count >= 4096) continue;
            const uint32_t at = static_cast<uint32_t>(i) * 512 + static_cast<uint32_t>(c);
            t.reticle[t.reticle_count++] = at;
            t.reticle_mask[at] = 1;
        }
    }
}

}  // namespace

// Expects the state cleared by boardd_t3_init: build_reticle appends to its list and does not
// reset the count.
void boardd_t3_setup() {
    BoarddT3State& t = boardd_t3;
    const bool t15 = boardd_board_type == 15;
    build_steps(t.steps, t15 ? 2700.0 : 2320.0);
    for (BoarddT3Voice& v : t.voice) {
        v.sample = -1;
        v.gain_main = 256;
        v.gain_a = v.gain_b = 65536;
        // 65536 is one source sample per output sample, as positions carry 16 fraction bits.
        v.step = 65536;
    }
    tpcm_load(&t.pcm, ini_get_folder(6), t15 ? "SUBROC3D.PCM" : "BUCKROG.PCM", tpcm_t3_limits());
    if (t15) build_reticle();
}

void boardd_t3_frame() {
    BoarddT3State& t = boardd_t3;
    const bool t16 = boardd_board_type == 16;
    // With one CPU, type 15 can keep its registers loaded from slice to slice, so they are loaded
    // once here and saved once after the last line. Type 16 alternates two CPUs and cannot.
    boardd_slice_keep = !t16 && !std::getenv("VLD_CPU_REFERENCE48");
    if (boardd_slice_keep) boardd_load_cpu(0);
    t.line_marker = -1;
    t.video_reference = std::getenv("VLD_VIDEO_REFERENCE48") != nullptr;
    boardd_t3_colours_forget();
    for (int32_t n = 0; n < 264; n++) {
        t.line = n;
        if (n == 224) boardd_cpus[0].irq_pending = 1;
        // Eight slices of 40 make 320 cycles a line; on type 16 the two CPUs take turns at every
        // slice, which keeps them close together.
        for (int pass = 0; pass < 8; pass++) {
            boardd_run_t3_slice(0, 40);
            if (t16) boardd_run_t3_slice(1, 40);
        }
        // Drawn after the CPU's share of the line, so what the program wrote during the line shows
        // in it.
        boardd_t3_line_step();
        boardd_sound_step();
    }
    if (boardd_slice_keep) boardd_save_cpu(0);
    boardd_slice_keep = 0;
    boardd_t3_draw_panel();
}

void boardd_t3_draw_panel() {
    BoarddT3State& t = boardd_t3;
    const uint8_t* digits = boardd_digit_ram.digits;
    // Redraws only when the digits changed. The valid flag forces the first drawing, when zero
    // digits would match the cleared copy.
    if (t.panel_valid && std::memcmp(t.panel_state, digits, 16) == 0) return;
    std::memcpy(t.panel_state, digits, 16);
    t.panel_valid = 1;
    t.panel_draws++;
    std::memset(boardd_t3_panel, 0, sizeof boardd_t3_panel);
    uint16_t* p = boardd_t3_panel;
    if (boardd_board_type == 15) {
        boardd_panel_text(p, 512, 5, 28, "SCORE", 255);
        boardd_panel_text(p, 512, 5, 300, "BEST THREE", 255);
        static const int32_t order[6] = {4, 5, 2, 3, 0, 1};
        for (int32_t g = 0; g < 4; g++)
            for (int32_t i = 0; i < 6; i++) boardd_draw_segment_digit(p, 18 + 16 * i + 128 * g, 26, 6 * g + order[i], 512, digits);
        return;
    }
    boardd_panel_text(p, 128, 20, 38, "BEST FIVE", 255);
    // Digits 0-4 belong to YOUR SCORE below, so the table starts at 5: its first row shows digits
    // 9 down to 5.
    for (int32_t g = 0; g < 5; g++)
        for (int32_t i = 0; i < 5; i++) boardd_draw_segment_digit(p, 20 + 18 * i, 45 + 48 * g, 5 * g + 9 - i, 128, digits);
    boardd_panel_text(p, 128, 335, 30, "YOUR SCORE", 255);
    for (int32_t i = 0; i < 5; i++) boardd_draw_segment_digit(p, 20 + 18 * i, 365, 4 - i, 128, digits);
}

int8_t boardd_t3_sample() {
    BoarddT3State& t = boardd_t3;
    int32_t* bus = boardd_audio.pending_bus;
    // Cleared first, so that each early return leaves both buses silent.
    bus[0] = bus[1] = 0;
    if (!t.pcm.image) return 0;
    int32_t main = 0;
    int64_t bus_a = 0, bus_b = 0;
    for (uint32_t v = 0; v < 8; v++) {
        if (!(t.active >> v & 1)) continue;
        BoarddT3Voice& voice = t.voice[v];
        const uint32_t length = t.pcm.length[voice.sample];
        uint64_t i = voice.position >> 16;
        if (i >= length) {
            if (!voice.loop) {
                t.active &= ~(1u << v);
                continue;
            }
            // The remainder keeps the overshoot and the fraction, so the loop holds its pitch:
            // with length 1000, position 1000.5 continues at 0.5.
            voice.position %= static_cast<uint64_t>(length) * 65536;
            i = voice.position >> 16;
        }
        const int32_t s = pcm_sample(&t.pcm, voice.sample, static_cast<uint32_t>(i));
        main += voice.gain_main * s;
        bus_a += static_cast<int64_t>(voice.gain_a) * s;
        bus_b += static_cast<int64_t>(voice.gain_b) * s;
        voice.position += voice.step;
    }
    const bool on = boardd_board_type == 15 ? (t.ppi[6] & 0x80) : (t.ppi[5] & 0x80);
    // Tested after the mix, so voices keep advancing and ending while the sound is switched off.
    if (!on) return 0;
    bus[0] = static_cast<int32_t>(bus_a / 262144);
    bus[1] = static_cast<int32_t>(bus_b / 262144);
    if (main < -262143 || main > 262143) t.audible++;
    // The division truncates towards zero, which makes the limits uneven: 33554431 still gives
    // 127, and -33816575 still gives -128.
    if (main > 33554431 || main < -33816575) {
        t.clipped++;
        return main > 0 ? 127 : -128;
    }
    return static_cast<int8_t>(main / 262144);
}

void boardd_t3_init() {
    // Must come before the memset, which would wipe the container's record of what it holds.
    pcm_container_free(&boardd_t3.pcm);
    std::memset(&boardd_t3, 0, sizeof boardd_t3);
    boardd_t3.ppi[3] = boardd_t3.ppi[7] = 0x9B;
    boardd_t3.line_marker = -1;
    // Zero is a usable sample number, so the cleared voices need -1 to mean none.
    for (BoarddT3Voice& v : boardd_t3.voice) v.sample = -1;
    std::memset(&boardd_digit_ram, 0, sizeof boardd_digit_ram);
    std::memset(boardd_t3_game, 0, sizeof boardd_t3_game);
    std::memset(boardd_t3_panel, 0, sizeof boardd_t3_panel);
    // The colour table lives outside boardd_t3, so the memset above does not reach it.
    boardd_t3_colours_forget();
}
