// The start-up steps that touch the 68000s: the unmapped block and default handler
// tables, the game-script load, the mirroring of the tables, the initialisation of
// every CPU slot and the hook of the RESET instruction.
#include "core/emu_main.h"

#include "boards68k/board16.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"

#include <cstdio>
#include <cstring>
#include <new>

uint8_t emu_masked_irq_count = 0;

void emu_open_log_and_allocate() {
    // The block every unmapped bank reads: 64 KB of 0xFF plus the padding that keeps
    // word and long accesses at the bank's end inside the allocation. It lives as long
    // as the process; a second start-up in the same process (tests) reuses it.
    static uint8_t* block = nullptr;
    if (!block) block = new (std::nothrow) uint8_t[M68K_BANK_SIZE + M68K_BANK_PADDING];
    if (!block) {
        std::printf("Out of memory.\n");
        emu_exit(-1);
    }
    std::memset(block, 0xFF, M68K_BANK_SIZE + M68K_BANK_PADDING);
    m68k_unmapped_block = block;

    for (uint32_t i = 0; i < 256; i++) {
        m68k_bank_ptr[i] = m68k_unmapped_block;
        m68k_read_byte_table[i] = m68k_log_denied_read;
        m68k_read_word_table[i] = m68k_log_denied_read;
        m68k_read_long_table[i] = m68k_log_denied_read;
        m68k_write_byte_table[i] = m68k_log_denied_write_byte;
        m68k_write_word_table[i] = m68k_log_denied_write_word;
        m68k_write_long_table[i] = m68k_log_denied_write_long;
    }

    gcs_load_game(Settings.gcs_name);
    emu_mirror_memory_map();
}

// The top address byte is ignored: entries 0-255 repeat in every block of 256.
void emu_mirror_memory_map() {
    for (uint32_t k = 1; k < 256; k++) {
        for (uint32_t j = 0; j < 256; j++) {
            uint32_t e = 256 * k + j;
            m68k_bank_ptr[e] = m68k_bank_ptr[j];
            m68k_read_byte_table[e] = m68k_read_byte_table[j];
            m68k_read_word_table[e] = m68k_read_word_table[j];
            m68k_read_long_table[e] = m68k_read_long_table[j];
            m68k_write_byte_table[e] = m68k_write_byte_table[j];
            m68k_write_word_table[e] = m68k_write_word_table[j];
            m68k_write_long_table[e] = m68k_write_long_table[j];
        }
    }
}

void emu_init_cpus() {
    for (int32_t i = 0; i < board16_cpu_count; i++) {
        board16_select_cpu(i);
        m68k_init();
        m68k_reset();
    }
}

void emu_reset_other_cpus() {
    if (board16_current_cpu != 0) return;
    if (board16_cpu_count >= 2) {
        for (int32_t i = 1; i < board16_cpu_count; i++) {
            int32_t previous = board16_select_cpu(i);
            m68k_reset();
            board16_select_cpu(previous);
        }
    }
    // X-board and Y-board: CPU 0's slice ends after the current instruction pair.
    if (road_board_kind >= 8) m68k_ctx.remaining_pairs = 1;
    emu_masked_irq_count = 6;
}
