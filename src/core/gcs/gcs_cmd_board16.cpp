// System 16A/16B, System 18 and pre-System 16 board directives: board values, the
// System 16A I/O bridges, the FD1094/FD1089 keys, the 8751 program, the speech-data
// re-arrangements of two board variants, and the boards' exit reports.
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "core/gcs/directive_util.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "cpu68k/m68k.h"
#include "sound/sound_seam.h"

// The input layouts of the B12 profiles belong to the input mapping; until it
// defines the call, a profile above 5 selects no layout.
void input_set_b12_layout(int32_t profile);
#pragma weak input_set_b12_layout

namespace {

// Registers an exit report once per process, however many directives ask for it.
void register_report(EmuExitHandler fn) {
    static EmuExitHandler done[4];
    static int count = 0;
    for (int i = 0; i < count; i++)
        if (done[i] == fn) return;
    if (count < 4) done[count++] = fn;
    emu_register_exit_handler(fn);
}

}  // namespace

void gcs_cmd_board16a() {
    board16a_enabled = 1;
    m68k_read_byte_table[0xC4] = m68k_board16a_io_read_byte;
    m68k_read_word_table[0xC4] = m68k_board16a_io_read_word;
    m68k_read_long_table[0xC4] = m68k_board16a_io_read_long;
    m68k_write_byte_table[0xC4] = m68k_board16a_io_write_byte;
    m68k_write_word_table[0xC4] = m68k_board16a_io_write_word;
    m68k_write_long_table[0xC4] = m68k_board16a_io_write_long;
}

void gcs_cmd_wb3mcu() {
    board16_wb3mcu_enabled = 1;
    register_report(board16_wb3mcu_report);
}

void gcs_cmd_i8751() {
    gcs_load_exact(gcs_params.text[0], i8751_rom, sizeof i8751_rom, "I8751_SIZE");
    i8751_present = 1;
    register_report(s18_report_profile);
}

void gcs_cmd_preboard() {
    int32_t kind = static_cast<int32_t>(gcs_param_value(0));
    if (kind >= 0 && kind <= 2) gcs_load_exact(gcs_params.text[1], i8751_rom, sizeof i8751_rom, "I8751_SIZE");
    board16_select_pre16_kind(kind);
    register_report(board16_pre16_report);
}

void gcs_cmd_s16a() {
    int32_t kind = static_cast<int32_t>(gcs_param_value(0));
    if (kind == 9 || kind == 10) {
        gcs_load_exact(gcs_params.text[1], fd1094_key, sizeof fd1094_key, "KEY_SIZE");
        fd1094_enabled = 1;
    } else if (kind == 7 || kind >= 11) {
        gcs_load_exact(gcs_params.text[1], fd1089_key, sizeof fd1089_key, "KEY_SIZE");
        fd1089_enabled = 1;
    }
    if (kind == 9 && m68k_code_base) {
        // The code of the last romsize, offsets 0x10000-0x3FFFF, as far as it reaches.
        uint32_t size = gcs_load_state.code_size;
        if (size > 0x10000) std::memset(m68k_code_base + 0x10000, 0xFF, (size < 0x40000 ? size : 0x40000) - 0x10000);
    }
    board16_select_pre16_kind(kind);
    register_report(board16_pre16_report);
}

void gcs_cmd_pre16() { board16_pre16_version = static_cast<int32_t>(gcs_param_value(0) & 0xFF); }

void gcs_cmd_b12profile() {
    int32_t p = static_cast<int32_t>(gcs_param_value(0));
    board16_b12_profile = p;
    if (p > 5 && input_set_b12_layout) input_set_b12_layout(p);
    if (p == 4 || p == 5) {
        uint8_t* wide = static_cast<uint8_t*>(gcs_alloc(0x80000));
        if (snd_speech_size > 0x80000) {
            std::free(wide);
            gcs_fail("B12_SOUND_SIZE");
        }
        std::memset(wide, 0, 0x80000);
        if (snd_speech_data) std::memcpy(wide, snd_speech_data, snd_speech_size);
        gcs_own(&snd_speech_data, wide);
        snd_speech_size = 0x80000;
    }
}

void gcs_cmd_board5521() { board16_snapshot_fixed_banks(); }

void gcs_cmd_board5797() {
    board16_5797 = 1;
    board16_snapshot_fixed_banks();
}

void gcs_cmd_board5358() {
    bool given = gcs_param_present(0);
    int32_t variant = given ? static_cast<int32_t>(gcs_param_value(0)) : 1;
    int32_t chunks;
    if (!given) chunks = 3;
    else if (variant == 6) chunks = 0;
    else if (variant == 2 || variant == 8) chunks = 4;
    else if (variant == 5) chunks = 3;
    else if (variant == 7 || variant == 9) chunks = 2;
    else chunks = 1;
    if (chunks > 0) {
        if (snd_speech_size != static_cast<uint32_t>(chunks) * 0x8000) gcs_fail("5358_SOUND_SIZE");
        uint8_t* moved = static_cast<uint8_t*>(gcs_alloc(0x40000));
        std::memset(moved, 0xFF, 0x40000);
        for (int32_t k = 0; k < chunks; k++)
            std::memcpy(moved + k * 0x10000, snd_speech_data + k * 0x8000, 0x8000);
        gcs_own(&snd_speech_data, moved);
        snd_speech_size = 0x40000;
    }
    board16_variant = variant;
    board16_snapshot_fixed_banks();
}

void gcs_cmd_board16c() {
    board16_16c = 1;
    m68k_bank_ptr[0xFF] = m68k_bank_ptr[0xFC];
    board16_snapshot_fixed_banks();
}

// The light-gun board's NVRAM is attached by the board reset (board16_reset_hook).
void gcs_cmd_board18() {
    s18_board_kind = static_cast<int32_t>(gcs_param_value(0));
    board16_snapshot_fixed_banks();
    register_report(s18_report_profile);
}

void gcs_cmd_s18controls() { s18_controls_kind = static_cast<int32_t>(gcs_param_value(0)); }

void gcs_cmd_fd1089a() {
    gcs_load_exact(gcs_params.text[0], fd1089_key, sizeof fd1089_key, "KEY_SIZE");
    fd1089_enabled = 2;
}

void gcs_cmd_fd1089b() {
    gcs_load_exact(gcs_params.text[0], fd1089_key, sizeof fd1089_key, "KEY_SIZE");
    fd1089_enabled = 1;
}

void gcs_cmd_fd1094() {
    gcs_load_exact(gcs_params.text[0], fd1094_key, sizeof fd1094_key, "KEY_SIZE");
    fd1094_enabled = 1;
}

void gcs_cmd_specialforshangon() { board16_hangon_link = 1; }
