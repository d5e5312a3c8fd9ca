// Mega-Play: set-up, frame runner, defaults and the bus of its two Z80s (see megaplay.h).
#include "boards68k/megaplay.h"

#include "boards68k/board16.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"
#include "sound/c2_sound.h"
#include "sound/snd_z80.h"
#include "sound/sound_seam.h"

namespace {

struct MpBoard {
    int32_t z80s_started;   // snd_mp_z80_init has run (on the first frame)
    int32_t reset_pending;  // a board reset asks for the Z80s and the FM to be reset
} mp;

uint8_t* z80_image(int32_t cpu) { return cpu == 0 ? snd_mp_z80_ram : snd_z80_ram; }

}  // namespace

void mp_board_init() { mp = MpBoard{}; }

void mp_board_reset() { mp.reset_pending = 1; }

// The Mega-Play set-up: the script has mapped the six common banks before this line, so
// their layout is fixed here; the board's PSG/FM/speech sound starts from its reset.
void mp_init_board(int32_t kind) {
    mp_board_kind = kind;
    mp_board_init();
    board16_rte_ack = 1;
    board16_snapshot_fixed_banks();
    snd_c2_init();
    emu_register_exit_handler(snd_mp_z80_print_stats);
}

void mp_run_frame(int32_t budget) {
    if (!mp.z80s_started) {
        snd_mp_z80_init();  // both contexts on their images, both reset
        snd_c2_reset_fm();
        mp.z80s_started = 1;
        mp.reset_pending = 0;
    } else if (mp.reset_pending) {
        snd_mp_z80_reset(0);
        snd_mp_z80_reset(1);
        snd_c2_reset_fm();
        mp.reset_pending = 0;
    }
    const int32_t cpus = board16_cpu_count;
    if (cpus == 1) board16_select_cpu(0);
    for (int32_t line = 0; line < MP_LINES; line++) {
        for (int32_t i = 0; i < cpus; i++) {
            if (cpus > 1) board16_select_cpu(i);
            const int32_t n = board16_line_share(budget, line, MP_LINES);
            if (n > 0) m68k_execute(n);
        }
        snd_c2_step();
        const int32_t z = board16_line_share(MP_Z80_FRAME_CYCLES, line, MP_LINES);
        snd_mp_z80_run(0, z, line == 0);
        snd_mp_z80_run(1, z, line == 0);
    }
    for (int32_t i = 0; i < cpus; i++) {
        if (cpus > 1) board16_select_cpu(i);
        m68k_interrupt(4);
    }
}

int32_t mp_default_dipswitch2() {
    static const int32_t table[12] = {0, 242, 250, 243, 246, 242, 240, 242, 242, 242, 242, 240};
    if (mp_board_kind < 0 || mp_board_kind > 11) return 0;
    return table[mp_board_kind];
}

// Each Z80 reads and writes its own 64 KB image.
uint8_t mp_z80_read(int32_t cpu, uint16_t address) { return z80_image(cpu)[address]; }
void mp_z80_write(int32_t cpu, uint16_t address, uint8_t value) { z80_image(cpu)[address] = value; }

// Not emulated: no Z80 port has a known device; a read gives 0xFF (as a port no range
// covers), a write is dropped.
uint8_t mp_z80_port_read(int32_t, uint16_t) { return 0xFF; }
void mp_z80_port_write(int32_t, uint16_t, uint8_t) {}

// Not emulated: the Z80s' bank windows; a write changes nothing beyond the image.
void mp_update_bank_window(int32_t) {}
