/*
 * Sets up the sound chips of the loaded board type and ties the FM timers to the scanline runner.
 * The set-up picks chip counts and clocks and registers two callbacks. The FM core then reports
 * timer lengths in seconds, which are kept as line counts, counted down once per line and reported
 * back to the core on expiry. The line divisor must be set before a timer starts, as the
 * conversion uses it.
 */
#include "boards8/dedicated/sound_chips.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/soundgen.h"
#include "sound/fm_engine.h"
#include "sound/fm_opn.h"
#include "sound/psg_ay8910.h"

Sn76489State boardd_sn[4];
BoarddFmTimer boardd_fm_timer[2][2];

namespace {

// Eight bytes per chip are enough because the sample generators ask for one sample at a time.
int8_t psg_buffers[PSG_MAX_CHIPS][8];
int8_t fm_buffers[2][8];

// The tone-chip trace (VLD_SN_TRACE61): sample count, chip, value, register 0 before.
void trace_sn_write(uint32_t chip, uint32_t value) {
    static int traced = -1;
    static std::FILE* f = nullptr;
    if (traced < 0) {
        traced = std::getenv("VLD_SN_TRACE61") != nullptr;
        if (traced) f = std::fopen("SN61.CSV", "w");
    }
    if (f) std::fprintf(f, "%u,%u,%u,%u\n", boardd_audio.produced, chip, value, boardd_sn[chip].reg[0]);
}

bool has_ym2203(int32_t type) { return type == 8 || type == 9 || type == 26 || type == 27; }

}  // namespace

void boardd_sn_write(uint32_t chip, uint32_t value) {
    chip &= 3;
    // Traced before the write, so the logged register 0 is still the old value.
    trace_sn_write(chip, value & 0xFF);
    sn76489_write(boardd_sn[chip], value & 0xFF, 0x10000);
    boardd_sound_writes++;
}

void boardd_init_sound_chips() {
    const int32_t type = boardd_board_type;
    for (int k = 0; k < 4; k++) {
        sn76489_reset(boardd_sn[k], 0x10000);
        // 352800 is 16 x 22050, the length of one period unit in the tone generators. The
        // exact-area generator counts this down before its first flip.
        for (uint32_t& counter : boardd_sn[k].phase) counter = 352800;
        boardd_sn_clock[k] = type == 19 ? 3000000 : type == 3 ? (k == 1 ? 2000000 : 4000000) : type < 6 ? 2578080 : 3072000;
    }
    int32_t chips = 0, clock = 0;
    switch (type) {
    case 1: case 21: case 23: chips = 2; clock = 1789772; break;
    case 20: chips = 3; clock = 1500000; break;
    case 8: case 9: chips = 2; clock = 2000000; break;
    case 10: case 11: case 24: chips = 2; clock = 1536000; break;
    case 32: chips = 1; clock = 1536000; break;
    case 17: case 22: case 26: case 27: chips = 2; clock = 1500000; break;
    default: break;
    }
    if (chips) {
        // Types without an entry above leave chips at 0 and skip this set-up; their AY samples
        // then depend on the core's own chip count.
        int8_t* buffers[PSG_MAX_CHIPS];
        for (int k = 0; k < PSG_MAX_CHIPS; k++) buffers[k] = psg_buffers[k];
        psg_init(chips, clock, 22050, 8, buffers);
    }
    if (type == 20 || !has_ym2203(type)) return;
    fm_set_handlers(boardd_fm_timer_cb, boardd_fm_irq_cb);
    void* buffers[2] = {fm_buffers[0], fm_buffers[1]};
    fm_opn_init(2, type <= 9 ? 4000000 : 3000000, 22050, 8, 8, buffers);
    fm_ym2203_write(0, 0x2D, 0);
    fm_ym2203_write(1, 0x2D, 0);
}

void boardd_fm_timer_cb(int32_t chip, int32_t timer, double seconds) {
    if (chip < 0 || chip > 1 || timer < 0 || timer > 1) return;
    // The factor is 1/256, undoing the divisor's scale, and 0.5 rounds. At a divisor of 4024320,
    // 0.001 s is 15.72 lines and becomes 16.
    uint32_t ticks = static_cast<uint32_t>(static_cast<double>(boardd_line_divisor) * seconds * 0.00390625 + 0.5);
    // A running timer needs at least one line, because a countdown of 0 means stopped.
    if (seconds > 0 && ticks == 0) ticks = 1;
    boardd_fm_timer[chip][timer] = {ticks, ticks};
}

void boardd_fm_irq_cb(int32_t chip, int32_t state) {
    // The pending flag follows the chip's line both ways, so a state of 0 withdraws an interrupt
    // not yet taken. Chip 1 never interrupts here.
    if (chip == 0 && boardd_board_type != 26) boardd_cpus[1].irq_pending = state ? 1 : 0;
}

void boardd_opn_timer_step() {
    if (!has_ym2203(boardd_board_type)) return;
    for (int32_t chip = 0; chip < 2; chip++) {
        for (int32_t timer = 0; timer < 2; timer++) {
            BoarddFmTimer& t = boardd_fm_timer[chip][timer];
            if (t.countdown == 0) continue;
            if (--t.countdown == 0) {
                fm_opn_timer_expired(chip, timer);
                // Reloads only if the expiry call did not set a new countdown through
                // boardd_fm_timer_cb. If that callback stopped the timer, the period is 0 too and
                // it stays stopped.
                if (t.countdown == 0) t.countdown = t.period;
            }
        }
    }
}

void boardd_sound_chips_init() {
    for (Sn76489State& s : boardd_sn) sn76489_reset(s, 0x10000);
    std::memset(boardd_fm_timer, 0, sizeof boardd_fm_timer);
    // The clocks stay 0 until boardd_init_sound_chips selects them for a type.
    std::memset(boardd_sn_clock, 0, sizeof boardd_sn_clock);
}
