// A flat test map for the 68000 tests: 1 MB of RAM at 0x000000-0x0FFFFF held as
// host-order words (so fetch and data share it), served by the interpreter's image
// readers and a small test writer; everything else keeps the denied defaults.
// The unknown-opcode report ends the run through emu_exit, which the fixture turns
// into a thrown M68kTestExit.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "core/exit.h"
#include "cpu68k/m68k.h"

struct M68kTestExit {
    int code;
};

inline std::vector<uint8_t>& m68k_test_ram() {
    static std::vector<uint8_t> ram(0x100000 + M68K_BANK_PADDING, 0xFF);
    return ram;
}

inline uint32_t m68k_test_write_byte(uint32_t a, uint32_t, uint32_t v, const uint8_t*) {
    m68k_code_base[(a & 0xFFFFF) ^ 1] = (uint8_t)v;
    return v;
}
inline uint32_t m68k_test_write_word(uint32_t a, uint32_t, uint32_t v, const uint8_t*) {
    uint16_t w = (uint16_t)v;
    std::memcpy(m68k_code_base + (a & 0xFFFFF), &w, 2);
    return v;
}
inline uint32_t m68k_test_write_long(uint32_t a, uint32_t, uint32_t v, const uint8_t*) {
    uint16_t w[2] = {(uint16_t)(v >> 16), (uint16_t)v};
    std::memcpy(m68k_code_base + (a & 0xFFFFF), w, 4);
    return v;
}

class M68kFlat : public ::testing::Test {
protected:
    void SetUp() override {
        emu_exit_hook = [](int code) { throw M68kTestExit{code}; };
        board16_init();
        fd1094_enabled = 0;
        m68k_a7_byte_adjust = 0;
        auto& ram = m68k_test_ram();
        std::fill(ram.begin(), ram.end(), 0);
        std::fill(ram.end() - M68K_BANK_PADDING, ram.end(), 0xFF);
        m68k_code_base = ram.data();
        m68k_memory_init();
        for (uint32_t b = 0; b < 16; b++) {
            m68k_fetch_base[b] = ram.data() + b * 0x10000;
            m68k_read_byte_table[b] = m68k_image_read_byte;
            m68k_read_word_table[b] = m68k_image_read_word;
            m68k_read_long_table[b] = m68k_image_read_long;
            m68k_write_byte_table[b] = m68k_test_write_byte;
            m68k_write_word_table[b] = m68k_test_write_word;
            m68k_write_long_table[b] = m68k_test_write_long;
        }
        m68k_init();
        std::memset(&m68k_ctx, 0, sizeof m68k_ctx);
        m68k_ctx.status = M68K_STATUS_S;
        m68k_ctx.a[7] = 0x8000;
        m68k_ctx.inactive_sp = 0x9000;
        m68k_ctx.pc = 0x1000;
    }
    void TearDown() override { emu_exit_hook = nullptr; }

    // 68000-order access to the test RAM.
    static void poke8(uint32_t a, uint32_t v) { m68k_test_ram()[(a & 0xFFFFF) ^ 1] = (uint8_t)v; }
    static uint32_t peek8(uint32_t a) { return m68k_test_ram()[(a & 0xFFFFF) ^ 1]; }
    static void poke16(uint32_t a, uint32_t v) { poke8(a, v >> 8), poke8(a + 1, v); }
    static uint32_t peek16(uint32_t a) { return (peek8(a) << 8) | peek8(a + 1); }
    static void poke32(uint32_t a, uint32_t v) { poke16(a, v >> 16), poke16(a + 2, v); }
    static uint32_t peek32(uint32_t a) { return (peek16(a) << 16) | peek16(a + 2); }
    // Places words at PC.
    static void code(std::initializer_list<uint32_t> words, uint32_t at = 0x1000) {
        for (uint32_t w : words) poke16(at, w), at += 2;
    }
    static uint32_t ccr() { return m68k_get_sr() & 0x1F; }
    static uint32_t sr() { return m68k_get_sr(); }
};
