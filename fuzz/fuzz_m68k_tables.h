// A copy of the 68000's memory map (the per-bank read and write handlers, bank
// pointers and fetch bases) that the fuzz targets take once and put back for each
// input: building the 64 K-entry tables in loops took most of an input's time in the
// unoptimised sanitizer build, copying them takes a fraction of a millisecond.
#pragma once

#include <cstring>

#include "cpu68k/m68k.h"

struct FuzzM68kMap {
    M68kMemHandler rb[65536], rw[65536], rl[65536], wb[65536], ww[65536], wl[65536];
    uint8_t* bank_ptr[65536];
    const uint8_t* fetch_base[256];

    template <class T, size_t N>
    static void copy(T (&to)[N], const T (&from)[N]) { std::memcpy(to, from, sizeof to); }
    void keep() {
        copy(rb, m68k_read_byte_table), copy(rw, m68k_read_word_table), copy(rl, m68k_read_long_table);
        copy(wb, m68k_write_byte_table), copy(ww, m68k_write_word_table), copy(wl, m68k_write_long_table);
        copy(bank_ptr, m68k_bank_ptr), copy(fetch_base, m68k_fetch_base);
    }
    void restore() const {
        copy(m68k_read_byte_table, rb), copy(m68k_read_word_table, rw), copy(m68k_read_long_table, rl);
        copy(m68k_write_byte_table, wb), copy(m68k_write_word_table, ww), copy(m68k_write_long_table, wl);
        copy(m68k_bank_ptr, bank_ptr), copy(m68k_fetch_base, fetch_base);
    }
};
