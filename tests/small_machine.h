// A small System 16-type memory map, shared by the runner tests and the fuzz targets
// of the machine's files: one 64 KB code bank at bank 0 (host-order words, fetch and
// image reads), plain 64 KB banks for work RAM (0xFF), I/O (0xC4), tile map (0x40),
// palette (0x84), text (0x41) and sprites (0x44), the define values that name them,
// and the 68000 reset to supervisor mode.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/gcs/gcs.h"
#include "cpu68k/m68k.h"

struct SmallMachine {
    static constexpr size_t BANK = M68K_BANK_SIZE + M68K_BANK_PADDING;
    std::vector<uint8_t> code, work, io, vid, pal, txt, spr;

    // The block every unmapped bank reads; it outlives every machine.
    static uint8_t* unmapped() {
        static std::vector<uint8_t> block(BANK, 0xFF);
        return block.data();
    }
    void map(uint32_t bank, std::vector<uint8_t>& mem) {
        m68k_bank_ptr[bank] = mem.data();
        m68k_read_byte_table[bank] = m68k_bank_read_byte;
        m68k_read_word_table[bank] = m68k_bank_read_word;
        m68k_read_long_table[bank] = m68k_bank_read_long;
        m68k_write_byte_table[bank] = m68k_bank_write_byte;
        m68k_write_word_table[bank] = m68k_bank_write_word;
        m68k_write_long_table[bank] = m68k_bank_write_long;
    }
    // Fresh banks (code 0xFF, I/O io_fill, the others 0), mapped as above.
    void build_map(uint8_t io_fill) {
        code.assign(BANK, 0xFF);
        for (auto* b : {&work, &vid, &pal, &txt, &spr}) b->assign(BANK, 0);
        io.assign(BANK, io_fill);
        m68k_memory_init();
        m68k_unmapped_block = unmapped();
        for (uint32_t e = 0; e < 65536; e++) m68k_bank_ptr[e] = m68k_unmapped_block;
        m68k_code_base = code.data();
        m68k_fetch_base[0] = code.data();
        m68k_bank_ptr[0] = code.data();
        m68k_read_byte_table[0] = m68k_image_read_byte;
        m68k_read_word_table[0] = m68k_image_read_word;
        m68k_read_long_table[0] = m68k_image_read_long;
        map(0xFF, work);
        map(0xC4, io);
        map(0x40, vid);
        map(0x84, pal);
        map(0x41, txt);
        map(0x44, spr);
        name_banks();
        m68k_init();
        std::memset(&m68k_ctx, 0, sizeof m68k_ctx);
        m68k_ctx.status = M68K_STATUS_S;
    }
    // The define values that name the banks, as a script would set them.
    static void name_banks() {
        gcs_load_state.cpu_code_size[0] = 0x10000;
        gcs_def_io = 0xC4;
        gcs_def_io_defined = 1;
        gcs_def_vid = 0x40;
        gcs_def_pal = 0x84;
        gcs_def_txt = 0x41;
        gcs_def_spr = 0x44;
    }
};
