// Demonstration packets of the dedicated board types 17-26 and 28 for the end-to-end
// runs and the benchmarks: small Z80 programs, put together here from machine code,
// that fill each board's video memory and palette, set its video latches, start a
// tone on its sound chips and then keep serving its watchdog, plus graphics regions
// with varied patterns. Nothing here is any game's data.
//
// dpk::demo(type, variant) gives the whole packet; dpk::Z80Program is the small
// program writer it uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dpacket_kit.h"

namespace dpk {

// A Z80 program at address 0: a jump over the interrupt entries (0x38: EI, RETI;
// 0x66: RETN) to its body at 0x70, which ends in an idle loop.
struct Z80Program {
    Bytes code = Bytes(0x70, 0);

    Z80Program() {
        code[0] = 0xC3;   // JP 0x0070
        code[1] = 0x70;
        code[2] = 0x00;
        code[0x38] = 0xFB;   // EI
        code[0x39] = 0xED;   // RETI
        code[0x3A] = 0x4D;
        code[0x66] = 0xED;   // RETN
        code[0x67] = 0x45;
        emit({0xF3});        // DI
    }
    void emit(std::initializer_list<uint8_t> bytes) { code.insert(code.end(), bytes); }
    static uint8_t lo(uint32_t v) { return static_cast<uint8_t>(v); }
    static uint8_t hi(uint32_t v) { return static_cast<uint8_t>(v >> 8); }

    void stack(uint32_t sp) { emit({0x31, lo(sp), hi(sp)}); }
    // LD HL,address; LD (HL),value (never LD (nn),A, which the vector board scrambles).
    void poke(uint32_t address, uint8_t value) { emit({0x21, lo(address), hi(address), 0x36, value}); }
    void out(uint8_t port, uint8_t value) { emit({0x3E, value, 0xD3, port}); }
    // count bytes from address: ((L rotated right) + H + salt) for every address.
    void fill(uint32_t address, uint32_t count, uint8_t salt = 0) {
        emit({0x21, lo(address), hi(address), 0x01, lo(count), hi(count)});
        // loop: LD A,L; RRCA; ADD A,H; ADD A,salt; LD (HL),A; INC HL; DEC BC; LD A,B; OR C; JR NZ,loop
        emit({0x7D, 0x0F, 0x84, 0xC6, salt, 0x77, 0x23, 0x0B, 0x78, 0xB1, 0x20, 0xF4});
    }
    // count bytes from address with one value.
    void set(uint32_t address, uint32_t count, uint8_t value) {
        emit({0x21, lo(address), hi(address), 0x01, lo(count), hi(count)});
        // loop: LD (HL),value; INC HL; DEC BC; LD A,B; OR C; JR NZ,loop
        emit({0x36, value, 0x23, 0x0B, 0x78, 0xB1, 0x20, 0xF8});
    }
    // Copies bytes placed after the program's end to address (LDIR).
    void copy(uint32_t address, const Bytes& bytes) { copies.push_back({address, bytes}); emit_copy(copies.size() - 1); }
    // The idle loop: reads (or writes) the watchdog address forever; none when 0.
    Bytes finish(char kind = 0, uint32_t address = 0) {
        if (kind == 'r') emit({0x3A, lo(address), hi(address), 0x18, 0xFB});
        else if (kind == 'w') emit({0x21, lo(address), hi(address), 0x77, 0x18, 0xFD});
        else emit({0x18, 0xFE});
        for (size_t i = 0; i < copies.size(); i++) {
            const uint32_t at = static_cast<uint32_t>(code.size());
            code[patches[i]] = lo(at);
            code[patches[i] + 1] = hi(at);
            code.insert(code.end(), copies[i].second.begin(), copies[i].second.end());
        }
        return code;
    }

private:
    std::vector<std::pair<uint32_t, Bytes>> copies;
    std::vector<size_t> patches;
    void emit_copy(size_t i) {
        const uint32_t n = static_cast<uint32_t>(copies[i].second.size()), to = copies[i].first;
        patches.push_back(code.size() + 1);
        emit({0x21, 0, 0, 0x11, lo(to), hi(to), 0x01, lo(n), hi(n), 0xED, 0xB0});   // LD HL,data; LD DE,to; LD BC,n; LDIR
    }
};

// A sound program of AY writes through a select port and a data port.
inline void ay_tone(Z80Program& z, uint8_t select, uint8_t data) {
    const uint8_t regs[][2] = {{0, 0x80}, {1, 0x01}, {7, 0x3E}, {8, 0x0F}};
    for (const auto& r : regs) {
        z.out(select, r[0]);
        z.out(data, r[1]);
    }
}
// The same through memory-mapped select and data addresses.
inline void ay_tone_mapped(Z80Program& z, uint32_t select, uint32_t data) {
    const uint8_t regs[][2] = {{0, 0x80}, {1, 0x01}, {7, 0x3E}, {8, 0x0F}};
    for (const auto& r : regs) {
        z.poke(select, r[0]);
        z.poke(data, r[1]);
    }
}

// The universal sound board program of the vector board: counter 0 of timer chip 0 in
// square-wave mode with count 1136 (880 Hz) at full amplitude, then a loop.
inline Bytes usb_tone_program() {
    return {0x9A, 0xFC, 0x23, 0x36, 0xB8, 0x03, 0x90, 0x23, 0x70, 0xB8, 0x00, 0x90, 0x23, 0x04,
            0x90, 0x23, 0xFF, 0xB8, 0x04, 0x90, 0x04, 0x14};
}

// The speech board program of the vector board: writes one 15-byte frame (a voiced
// resonance, pitch 40, 8 periods) into the synthesiser's FIFO, waits while the FIFO is
// full, and starts again.
inline Bytes speech_program() {
    Bytes p(0x50, 0);
    const uint8_t code[] = {0xB9, 0x0F, 0xBA, 0x00, 0xFA, 0x03, 0x40, 0xA3, 0x90, 0x1A, 0xE9, 0x04, 0x56, 0x0C, 0x04, 0x00};
    const uint8_t frame[15] = {0x3C, 0xBE, 0x7F, 0x00, 0x80, 40, 0x00, 0x80, 0x48, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80};
    std::copy(code, code + sizeof code, p.begin());
    std::copy(frame, frame + 15, p.begin() + 0x40);
    return p;
}

// The whole demonstration packet of a type (17-26, 28).
inline Bytes demo(int type, int variant = 0) {
    Bytes p = make(type, variant);
    for (int r : {3, 4, 5}) fill(p, r, [](uint32_t i) { return ((i >> 6) + (i & 7) + ((i >> 3) & 7)) & 15; });
    for (int r : {6, 7, 8}) fill(p, r, [](uint32_t i) { return ((i >> 8) + (i & 15)) % 13 == 0 ? 0 : (i >> 4) & 15; });
    fill(p, 9, [](uint32_t i) { return i * 29 + 3; });
    fill(p, 10, [](uint32_t i) { return i * 37 + 11; });
    fill(p, 12, [](uint32_t i) { return (i & 16) ? 15 - (i & 15) : i & 15; });   // waveform PROMs: triangles
    Z80Program main, second;
    char wd = 0;
    uint32_t wd_address = 0;
    switch (type) {
    case 17:
        main.stack(0x8C30);
        main.fill(0x8800, 0x400);
        main.fill(0x9000, 0x400, 0x11);
        ay_tone(main, 8, 9);
        wd = 'r', wd_address = 0xB800;
        break;
    case 18:
        main.stack(0x8FF0);
        main.fill(0x4000, 0x800);
        main.poke(0x50C0, 1);                     // Q0: the waveform voices on
        main.poke(0x5045, 1);                     // R5: voice 0 plays waveform 1
        main.poke(0x5061, 8);                     // R17: its frequency
        main.poke(0x5065, 15);                    // R21: its volume
        wd = 'w', wd_address = 0x5000;
        break;
    case 19:
        main.stack(0xCFF0);
        main.fill(0xD000, 0x800);
        for (uint8_t b : {0x8E, 0x0F, 0x90}) main.poke(0xFC00, b);   // tone chip 0: period 254, loud
        main.poke(0xE000, 1);                                     // Q0: no column flip
        break;
    case 20:
        main.stack(0xCFF0);
        main.fill(0xD000, 0x800);
        main.fill(0xDC00, 0x100, 0x35);           // palette RAM
        main.poke(0xDE00, 0x10);                  // latch A[0] bit 4: the background layer on
        ay_tone(second, 0x00, 0x01);
        break;
    case 21:
        main.stack(0x87F0);
        main.fill(0x8800, 0x400);
        main.fill(0x9000, 0x40, 0x21);            // column scrolls and colours
        ay_tone(second, 0x40, 0x80);              // chip 0 select (bit 6), data (bit 7)
        wd = 'r', wd_address = 0xB000;
        break;
    case 22:
        main.stack(0x6FF0);
        main.fill(0x9000, 0x400);
        main.fill(0x9C00, 0x400, 0x41);
        main.set(0x9800, 0x20, 0);                // no column scroll
        ay_tone(second, 0x00, 0x01);
        break;
    case 23:
        main.stack(0x8FF0);
        main.fill(0x8000, 0x800);
        main.fill(0x8800, 0x800, 0x51);
        ay_tone_mapped(second, 0x5000, 0x4000);
        wd = 'w', wd_address = 0xA080;
        break;
    case 24:
        wd = 'w', wd_address = 0xA0C0;
        main.stack(0x8FF0);
        main.fill(0x8000, 0x800);
        main.poke(0xA003, 1);                     // Q3: the screen unflipped
        ay_tone_mapped(main, 0x7001, 0x7000);
        break;
    case 25:
        main.stack(0xC7F0);
        main.fill(0xE000, 0x800);                 // text layer
        main.fill(0xF000, 0x200, 0x61);           // foreground map and attributes
        main.fill(0xF800, 0x200, 0x71);           // background map and attributes
        // Voice 0 of the sound CPU: step 0x100, loop enable, volume 15, start 0, looping.
        for (const auto& w : std::vector<std::pair<uint32_t, uint8_t>>{{0x8003, 1}, {0x8004, 0x10}, {0x8007, 0xF0}, {0xA007, 0x01}})
            second.poke(w.first, w.second);
        fill(p, 11, [](uint32_t i) { return (i & 0x80) ? 0xC0 - (i & 0x7F) : 0x40 + (i & 0x7F); });   // a triangle
        fill(p, 12, [](uint32_t i) { return i & 0xFF; });                                                  // level = byte
        break;
    case 26:
        main.stack(0xF0F0);
        main.fill(0xC000, 0x1000);                // both layers
        main.fill(0xE000, 0x400, 0x13);           // palette of the 1024 pens, low and high bytes
        main.fill(0xE800, 0x400, 0x27);
        for (uint8_t r : {0x07, 0x08}) {          // SSG of chip 0: channel A on, loud
            main.poke(0x8000, r);
            main.poke(0x8001, r == 7 ? 0x3E : 0x0F);
        }
        main.poke(0x8000, 0x00);
        main.poke(0x8001, 0x80);
        break;
    case 28: {
        main.stack(0xCFF0);
        if (variant >= 3) {
            main.out(0x3F, 0x80);                 // hold the sound board, open its program RAM
            main.copy(0xD000, usb_tone_program());
            main.out(0x3F, 0x00);                 // release it
        }
        if (variant == 1 || variant == 2 || variant == 4) {
            fill(p, 12, [](uint32_t) { return 0; });
            put(p, 12, 0, speech_program());
            main.out(0x3B, 0x08);                 // the speech into the mix
        }
        main.copy(0xE000, g80v_figure());
        put(p, 10, 0, g80v_sine_prom());
        if (variant <= 2) {
            // The circuit latches 0x3E/0x3F, every bit toggled about every 0.9 ms:
            // LD C,0; loop: LD A,C; OUT (0x3E),A; OUT (0x3F),A; LD B,0; DJNZ $;
            // LD A,C; CPL; LD C,A; JR loop
            main.emit({0x0E, 0x00, 0x79, 0xD3, 0x3E, 0xD3, 0x3F, 0x06, 0x00, 0x10, 0xFE, 0x79, 0x2F, 0x4F, 0x18, 0xF2});
        }
        break;
    }
    default: break;
    }
    put_program(p, 0, main.finish(wd, wd_address));
    put_program(p, 1, second.finish());
    if (type == 25) put(p, 13, 0, Z80Program().finish());   // the third CPU idles
    return p;
}

}  // namespace dpk
