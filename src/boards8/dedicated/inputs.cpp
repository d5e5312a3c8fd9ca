/*
 * Turns the pressed controls of the host into the port bytes and latches that each board type
 * reads, once per call of boardd_map_inputs. That function first restores the resting port bytes,
 * then adjusts the pressed bytes (coin stretching, analog stick), lets the types with their own
 * code handle them, and at last applies the type's wiring table. The order matters because the
 * wiring only changes bits of pressed controls and relies on the others being at rest. Coin holds
 * and the previous system byte carry over from one frame to the next, and boardd_inputs_init
 * clears them.
 */
#include "boards8/dedicated/inputs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/ss50.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/turbo_family.h"
#include "boards8/dedicated/vic.h"
#include "boards8/dedicated/z80bus.h"
#include "core/emu_seams.h"
#include "platform/platform.h"

int32_t boardd_coin_hold[2];
int32_t boardd_flower_coin_request = 0;

namespace {

using namespace boardd_in;

// The values index the three-byte array that boardd_map_inputs hands to apply, so their order must
// match it.
enum Source : uint8_t { P1 = 0, P2 = 1, SYS = 2 };

// One wiring row: when (source AND source mask) is not 0 the port bit is driven.
// variants: bit v set = the row applies to packet variant v.
struct InputRule {
    uint8_t port, bit;
    Source source;
    uint8_t mask;
    // By default a row applies to variants 0-7; 0x01 limits it to variant 0, and 0x03 to variants
    // 0 and 1.
    uint8_t variants = 0xFF;
};

struct Wiring {
    // Must agree with the resting port bytes: clearing shows only on bits that rest at 1, setting
    // only on bits that rest at 0.
    bool clears;               // a press clears the bit (else sets it)
    const InputRule* rules;
    int count;
};

#define RULES(name, ...) const InputRule name[] = {__VA_ARGS__}
// The same six or eight controls of player 2 on another port.
#define P2_OF(port, b0, b1, b2, b3, b4, b5) \
    {port, 0x01, P2, b0}, {port, 0x02, P2, b1}, {port, 0x04, P2, b2}, {port, 0x08, P2, b3}, {port, 0x10, P2, b4}, {port, 0x20, P2, b5}

// Player 2's up and down sit on different ports here, and so do player 1's, so a row must not be
// moved by analogy with its neighbours.
RULES(t1, {0, 0x01, P2, UP}, {0, 0x04, SYS, SYS3}, {0, 0x10, P1, RIGHT}, {0, 0x20, P1, LEFT}, {0, 0x40, SYS, COIN2},
      {0, 0x80, SYS, COIN1}, {1, 0x10, P2, RIGHT}, {1, 0x20, P2, LEFT}, {1, 0x40, SYS, START2}, {1, 0x80, SYS, START1},
      {2, 0x01, P2, DOWN}, {2, 0x10, P1, UP}, {2, 0x40, P1, DOWN});
RULES(t2, {0, 0x01, P1, UP}, {0, 0x02, P1, DOWN}, {0, 0x04, P1, LEFT}, {0, 0x08, P1, RIGHT}, {0, 0x10, SYS, COIN1},
      {0, 0x20, SYS, COIN2}, {0, 0x80, P1, B1}, {1, 0x01, P2, UP}, {1, 0x02, P2, DOWN}, {1, 0x04, P2, LEFT},
      {1, 0x08, P2, RIGHT}, {1, 0x20, SYS, START1}, {1, 0x40, SYS, START2}, {1, 0x80, P2, B1});
RULES(t3, {0, 0x01, SYS, COIN1}, {0, 0x02, SYS, COIN2}, {0, 0x08, SYS, SYS3}, {0, 0x10, SYS, START1},
      {0, 0x20, SYS, START2}, {1, 0x01, P1, RIGHT}, {1, 0x02, P1, LEFT}, {1, 0x04, P1, UP}, {1, 0x08, P1, DOWN},
      {1, 0x10, P1, B1}, {1, 0x20, P1, B2}, P2_OF(2, RIGHT, LEFT, UP, DOWN, B1, B2));
RULES(t4, {0, 0x02, P1, RIGHT}, {0, 0x08, P1, LEFT}, {0, 0x10, P1, B1}, {0, 0x20, SYS, COIN1}, {0, 0x40, SYS, SYS3},
      {0, 0x80, P1, B2}, {1, 0x02, P2, RIGHT}, {1, 0x08, P2, LEFT}, {1, 0x10, P2, B1}, {1, 0x20, SYS, START1},
      {1, 0x40, SYS, START2}, {1, 0x80, P2, B2}, {2, 0x01, P1, B3}, {2, 0x02, P2, B3}, {2, 0x04, SYS, COIN2});
RULES(t5, {0, 0x01, P1, UP}, {0, 0x04, P1, DOWN}, {0, 0x10, P1, B1}, {0, 0x20, SYS, COIN1}, {0, 0x40, SYS, SYS3},
      {0, 0x80, P1, B2}, {1, 0x01, P2, UP}, {1, 0x04, P2, DOWN}, {1, 0x10, P2, B1}, {1, 0x20, SYS, START1},
      {1, 0x40, SYS, START2}, {1, 0x80, P2, B2}, {2, 0x01, P1, B3}, {2, 0x02, P2, B3}, {2, 0x04, SYS, COIN2});
// Serves types 6 and 7. It differs from the tables of types 4 and 5 in wiring all four directions
// instead of two.
RULES(t6, {0, 0x01, P1, UP}, {0, 0x02, P1, RIGHT}, {0, 0x04, P1, DOWN}, {0, 0x08, P1, LEFT}, {0, 0x10, P1, B1},
      {0, 0x20, SYS, COIN1}, {0, 0x40, SYS, SYS3}, {0, 0x80, P1, B2}, {1, 0x01, P2, UP}, {1, 0x02, P2, RIGHT},
      {1, 0x04, P2, DOWN}, {1, 0x08, P2, LEFT}, {1, 0x10, P2, B1}, {1, 0x80, P2, B2}, {1, 0x20, SYS, START1},
      {1, 0x40, SYS, START2}, {2, 0x01, P1, B3}, {2, 0x02, P2, B3}, {2, 0x04, SYS, COIN2});
RULES(t8, {2, 0x01, SYS, COIN1}, {2, 0x02, SYS, COIN2}, {2, 0x04, SYS, SYS3}, {2, 0x08, SYS, START1},
      {2, 0x10, SYS, START2}, {3, 0x01, P1, B1}, {3, 0x02, P1, B2}, {3, 0x04, P1, B3}, {3, 0x08, P1, B4},
      {3, 0x10, P1, UP}, {3, 0x20, P1, DOWN}, {3, 0x40, P1, LEFT}, {3, 0x80, P1, RIGHT}, P2_OF(4, B1, B2, B3, B4, UP, DOWN),
      {4, 0x40, P2, LEFT}, {4, 0x80, P2, RIGHT});
RULES(t9, {2, 0x01, SYS, COIN1}, {2, 0x02, SYS, COIN2}, {2, 0x04, SYS, SYS3}, {2, 0x08, SYS, START1},
      {2, 0x10, SYS, START2}, {3, 0x01, P1, UP}, {3, 0x02, P1, DOWN}, {3, 0x04, P1, LEFT}, {3, 0x08, P1, RIGHT},
      {3, 0x10, P1, B1}, {3, 0x20, P1, B2}, P2_OF(4, UP, DOWN, LEFT, RIGHT, B1, B2));
RULES(t10, {0, 0x01, SYS, COIN1}, {0, 0x02, SYS, COIN2}, {0, 0x04, SYS, SYS3}, {0, 0x08, SYS, START1},
      {0, 0x10, SYS, START2}, {1, 0x01, P1, LEFT}, {1, 0x02, P1, RIGHT}, {1, 0x04, P1, UP}, {1, 0x08, P1, DOWN},
      {1, 0x10, P1, B1}, {1, 0x20, P1, B2}, P2_OF(2, LEFT, RIGHT, UP, DOWN, B1, B2));
// Either coin switch drives bit 0x01 of port 3, since a row fires when at least one bit of its
// mask is pressed.
RULES(t17, {0, 0x01, P1, UP}, {0, 0x02, P1, DOWN}, {0, 0x40, P1, LEFT}, {0, 0x80, P1, RIGHT}, {1, 0x01, P2, UP},
      {1, 0x02, P2, DOWN}, {1, 0x40, P2, LEFT}, {1, 0x80, P2, RIGHT}, {3, 0x01, SYS, COIN1 | COIN2},
      {3, 0x04, SYS, START1}, {3, 0x08, SYS, START2}, {3, 0x10, P1, B1}, {3, 0x20, P2, B1});
RULES(t18, {0, 0x01, P1, UP}, {0, 0x02, P1, LEFT}, {0, 0x04, P1, RIGHT}, {0, 0x08, P1, DOWN}, {0, 0x20, SYS, COIN1},
      {0, 0x40, P1, B1}, {0, 0x80, SYS, COIN2}, {1, 0x01, P2, UP}, {1, 0x02, P2, LEFT}, {1, 0x04, P2, RIGHT},
      {1, 0x08, P2, DOWN}, {1, 0x10, P2, B1}, {1, 0x20, SYS, START1}, {1, 0x40, SYS, START2});
RULES(t20, {0, 0x01, P1, UP}, {0, 0x02, P1, DOWN}, {0, 0x04, P1, LEFT}, {0, 0x08, P1, RIGHT}, {0, 0x10, P1, B1},
      {0, 0x20, P1, B2}, P2_OF(1, UP, DOWN, LEFT, RIGHT, B1, B2), {2, 0x01, SYS, START1}, {2, 0x02, SYS, START2},
      {2, 0x04, SYS, COIN1}, {2, 0x08, SYS, COIN2});
// The second button exists only in variant 0; its two rows are skipped in the others.
RULES(t21, {0, 0x01, P2, UP}, {0, 0x02, P1, B2, 0x01}, {0, 0x04, SYS, SYS3}, {0, 0x08, P1, B1}, {0, 0x10, P1, RIGHT},
      {0, 0x20, P1, LEFT}, {0, 0x40, SYS, COIN2}, {0, 0x80, SYS, COIN1}, {1, 0x04, P2, B2, 0x01}, {1, 0x08, P2, B1},
      {1, 0x10, P2, RIGHT}, {1, 0x20, P2, LEFT}, {1, 0x40, SYS, START2}, {1, 0x80, SYS, START1}, {2, 0x01, P2, DOWN},
      {2, 0x10, P1, UP}, {2, 0x40, P1, DOWN});
RULES(t22, {0, 0x04, P1, B1}, {0, 0x08, P1, B2}, {0, 0x10, P1, UP}, {0, 0x20, P1, DOWN}, {0, 0x40, P1, LEFT},
      {0, 0x80, P1, RIGHT}, {1, 0x04, P2, B1}, {1, 0x08, P2, B2}, {1, 0x10, P2, UP}, {1, 0x20, P2, DOWN},
      {1, 0x40, P2, LEFT}, {1, 0x80, P2, RIGHT}, {3, 0x02, SYS, COIN1}, {3, 0x04, SYS, START1}, {3, 0x08, SYS, START2});
// The same port bit can belong to different buttons: bit 0x08 of port 0 is button 1 in variants 0
// and 1, but button 2 in variant 2, where button 1 moves to bit 0x40 of port 2.
RULES(t23, {0, 0x01, P2, UP}, {0, 0x02, P1, B2, 0x02}, {0, 0x04, SYS, SYS3}, {0, 0x08, P1, B2, 0x04},
      {0, 0x08, P1, B1, 0x03}, {0, 0x10, P1, LEFT}, {0, 0x20, P1, RIGHT}, {0, 0x40, SYS, COIN2}, {0, 0x80, SYS, COIN1},
      {1, 0x01, P1, UP}, {1, 0x02, P2, DOWN}, {1, 0x04, P2, B2, 0x02}, {1, 0x04, P2, B1, 0x04}, {1, 0x08, P2, B2, 0x04},
      {1, 0x08, P2, B1, 0x03}, {1, 0x10, P2, RIGHT}, {1, 0x20, P2, LEFT}, {1, 0x40, SYS, START2}, {1, 0x80, SYS, START1},
      {2, 0x40, P1, B1, 0x04}, {2, 0x80, P1, DOWN});
RULES(t24, {0, 0x01, P1, B1}, {0, 0x04, P1, B3}, {0, 0x08, P1, B2}, {0, 0x10, P1, UP}, {0, 0x20, P1, LEFT},
      {0, 0x40, P1, RIGHT}, {0, 0x80, P1, DOWN}, {1, 0x01, P2, B2}, {1, 0x02, P2, B3}, {1, 0x08, P2, B1},
      {1, 0x10, P2, DOWN}, {1, 0x20, P2, RIGHT}, {1, 0x40, P2, LEFT}, {1, 0x80, P2, UP}, {3, 0x01, SYS, START1},
      {3, 0x02, SYS, START2}, {3, 0x04, SYS, COIN1}, {3, 0x08, SYS, COIN2});
RULES(t25, {0, 0x01, P1, UP}, {0, 0x02, P1, DOWN}, {0, 0x04, P1, LEFT}, {0, 0x08, P1, RIGHT}, {0, 0x10, P1, B1},
      {0, 0x20, P1, B2}, {0, 0x40, P1, B3}, P2_OF(1, UP, DOWN, LEFT, RIGHT, B1, B2), {1, 0x40, P2, B3},
      {2, 0x01, SYS, COIN1}, {2, 0x02, SYS, START1}, {2, 0x04, SYS, START2});
// One player only: no row reads player 2. Bit 0x08 of port 2, wired to SYS3, is also driven by
// boardd_map_inputs itself for this type.
RULES(t26, {0, 0x01, P1, B1}, {0, 0x02, P1, UP}, {0, 0x04, P1, RIGHT}, {0, 0x08, P1, DOWN}, {0, 0x10, P1, B4},
      {0, 0x20, SYS, START1}, {0, 0x40, P1, B3}, {0, 0x80, P1, B2}, {1, 0x02, SYS, COIN2}, {1, 0x08, SYS, COIN1},
      {2, 0x08, SYS, SYS3}, {2, 0x20, SYS, SYS2});
RULES(t27, {0, 0x01, SYS, START1}, {0, 0x02, SYS, START2}, {0, 0x04, SYS, COIN1}, {0, 0x08, SYS, COIN2},
      {0, 0x10, SYS, SYS2}, {0, 0x40, SYS, SYS3}, {1, 0x01, P1, UP}, {1, 0x02, P1, DOWN}, {1, 0x04, P1, LEFT},
      {1, 0x08, P1, RIGHT}, {1, 0x10, P1, B1}, {1, 0x20, P1, B2}, {1, 0x40, P1, B3}, P2_OF(2, UP, DOWN, LEFT, RIGHT, B1, B2),
      {2, 0x40, P2, B3});
RULES(t13, {0, 0x01, P1, UP}, {0, 0x02, P1, DOWN}, {0, 0x04, P1, LEFT}, {0, 0x08, P1, RIGHT}, {0, 0x10, P1, B1},
      {0, 0x20, P1, B2}, {0, 0x40, SYS, START1}, {0, 0x80, SYS, COIN1});
#undef RULES
#undef P2_OF

// The count comes from sizeof, so the argument has to be the array itself and not a pointer to it.
#define WIRING(clears, rules) Wiring{clears, rules, static_cast<int>(sizeof rules / sizeof rules[0])}
Wiring wiring_of(int32_t type) {
    switch (type) {
    case 1: return WIRING(true, t1);
    case 2: return WIRING(true, t2);
    case 3: return WIRING(true, t3);
    case 4: return WIRING(false, t4);
    case 5: return WIRING(false, t5);
    case 6: case 7: return WIRING(false, t6);
    case 8: return WIRING(true, t8);
    case 9: return WIRING(true, t9);
    case 10: case 11: return WIRING(false, t10);
    case 13: return WIRING(true, t13);
    case 17: return WIRING(false, t17);
    case 18: return WIRING(true, t18);
    case 20: return WIRING(false, t20);
    case 21: return WIRING(true, t21);
    case 22: return WIRING(false, t22);
    case 23: return WIRING(true, t23);
    case 24: return WIRING(true, t24);
    case 25: return WIRING(true, t25);
    case 26: return WIRING(true, t26);
    case 27: return WIRING(true, t27);
    // Types whose ports are built by their own code get an empty table, which turns apply into a
    // no-op for them.
    default: return Wiring{true, nullptr, 0};
    }
}
#undef WIRING

// Rows add up: two rows on one port bit act like switches in parallel, and a released control
// never undoes what another row did. The port must therefore hold its resting value before the
// call.
void apply(const Wiring& w, const uint8_t src[3], uint32_t variant) {
    for (int i = 0; i < w.count; i++) {
        const InputRule& r = w.rules[i];
        if (!((r.variants >> variant) & 1) || !(src[r.source] & r.mask)) continue;
        if (w.clears) boardd_input_ports[r.port] &= static_cast<uint8_t>(~r.bit);
        else boardd_input_ports[r.port] |= r.bit;
    }
}

uint8_t pressed(uint32_t offset) { return boardd_pressed(offset); }

int32_t scaled_mouse(int32_t d) { return boardd_scaled_mouse(d); }

// Stretched coins of types 1-11: a press holds for its frame and the two after it.
uint8_t stretch_coins(uint8_t system) {
    for (int c = 0; c < 2; c++) {
        const uint8_t bit = static_cast<uint8_t>(1 << c);
        if (system & bit) {
            boardd_coin_hold[c] = 2;
        } else if (boardd_coin_hold[c] > 0) {
            boardd_coin_hold[c]--;
            system |= bit;
        }
    }
    return system;
}

// KICK48: the dials and the variant's button wiring.
void kick48_inputs(uint8_t p1, uint8_t p2, uint8_t system, uint32_t variant) {
    int32_t dx = 0, dy = 0, buttons = 0;
    inp_mouse_poll(&dx, &dy, &buttons);
    if (!GameControls.mouse_enabled) buttons = 0;
    int32_t delta = 0;
    // In variant 0 the mouse and the analog stick do not turn the dial, though the mouse buttons
    // still count as buttons 1 and 2.
    if (variant != 0) {
        delta = -scaled_mouse(dx);
        int32_t joy[6];
        if (inp_joy_read_analog(joy)) delta -= joy[0] / 32;
    }
    const uint8_t player[2] = {static_cast<uint8_t>(p1 | (buttons & 3)), p2};
    for (int p = 0; p < 2; p++) {
        uint8_t& port = boardd_input_ports[p];
        const uint8_t b = player[p];
        // Variant 3 swaps the two button bits.
        const uint8_t b1_bit = variant == 3 ? 0x02 : 0x01, b2_bit = variant == 3 ? 0x01 : 0x02;
        if (b & B1) port &= static_cast<uint8_t>(~b1_bit);
        if (b & B2) port &= static_cast<uint8_t>(~b2_bit);
        // Variants 0 and 3 also see the directions as switches; in the other variants left and
        // right act through the dial alone.
        if (variant == 0 || variant == 3) {
            if (b & RIGHT) port &= ~0x04;
            if (b & LEFT) port &= ~0x08;
            if (b & DOWN) port &= ~0x10;
            if (b & UP) port &= ~0x20;
        }
        if (system & (p ? START2 : START1)) port &= ~0x40;
        if (system & (p ? COIN2 : COIN1)) port &= ~0x80;
        // Left adds 3 a frame and right subtracts 3; both together cancel out.
        const int32_t steer = 3 * (((b & LEFT) ? 1 : 0) - ((b & RIGHT) ? 1 : 0));
        // Mouse and stick turn player 1's dial only. The position wraps in 8 bits: from 1, a frame
        // of right gives -2, stored as 254.
        boardd_t19.dial[p] = static_cast<uint32_t>(static_cast<int32_t>(boardd_t19.dial[p]) + (p == 0 ? delta : 0) + steer) & 255;
    }
}

// The panel boards 15 and 16 (ports not taken from the header).
void t3_inputs(int32_t type, uint8_t p1, uint8_t system) {
    uint8_t* port = boardd_input_ports;
    const bool t15 = type == 15;
    // The resting value has ones only on the bits that the switches below can clear, so the
    // remaining bits of port 0 read 0.
    port[0] = t15 ? 0x0C : 0xF8;
    if (p1 & UP) port[0] &= t15 ? ~0x08 : ~0x80;
    if (p1 & DOWN) port[0] &= t15 ? ~0x04 : ~0x40;
    // Type 15 leaves these three controls unconnected.
    if (!t15) {
        if (p1 & B2) port[0] &= ~0x10;
        if (p1 & B3) port[0] &= ~0x20;
        if (system & START2) port[0] &= ~0x08;
    }
    port[1] = 0xFF;
    // Left and right trade places between the two types.
    if (p1 & LEFT) port[1] &= t15 ? ~0x02 : ~0x01;
    if (p1 & RIGHT) port[1] &= t15 ? ~0x01 : ~0x02;
    static const uint8_t mask_bits[6][2] = {{B1, 0x04}, {START1, 0x08}, {SYS2, 0x10}, {SYS3, 0x20}, {COIN2, 0x40}, {COIN1, 0x80}};
    for (int i = 0; i < 6; i++) {
        // Only the first row of the table is a player button; the others are tested against the
        // system byte.
        const uint8_t source = i == 0 ? p1 : system;
        if (source & mask_bits[i][0]) port[1] &= static_cast<uint8_t>(~mask_bits[i][1]);
    }
    // Ports 2 and 3 are constants that no control changes.
    port[2] = t15 ? 0x40 : 0x48;
    port[3] = t15 ? 0xBF : 0x98;
}

// The direction trace of types 13 and 27 (VLD_DIRECTION_TRACE48).
void trace_directions(uint8_t p1, uint8_t port) {
    // -1 means the environment has not been looked at yet. The answer is kept, so the variable
    // counts only if it is set before the first call.
    static int traced = -1;
    static std::FILE* f = nullptr;
    if (traced < 0) {
        traced = std::getenv("VLD_DIRECTION_TRACE48") != nullptr;
        if (traced) f = std::fopen("DIRECTIONS48.TXT", "w");
    }
    // When tracing is off or the file could not be opened, f stays null and the call does nothing.
    if (f) std::fprintf(f, "%lu %02x %02x\n", static_cast<unsigned long>(boardd_frames), p1, port);
}

// The system byte of the last frame without coin stretching, kept to tell a new coin press from a
// held one.
uint8_t previous_system = 0;

}  // namespace

int32_t boardd_scaled_mouse(int32_t d) {
    if (!GameControls.mouse_enabled) return 0;
    d = d < -1000 ? -1000 : d > 1000 ? 1000 : d;
    // The gain is a percentage: a move of 50 at gain 150 gives 75. The division drops the fraction
    // towards zero, so -3 at gain 50 gives -1.
    return d * GameControls.mouse_gain / 100;
}

// The bank stores 0 for a pressed control; after the inversion a 1 means pressed.
uint8_t boardd_pressed(uint32_t offset) { return static_cast<uint8_t>(~boards8_input_byte(offset)); }

// The range test comes first, so a code outside it never indexes the key array.
bool boardd_key_down(int32_t code) { return code >= 1 && code <= 127 && inp_key_state[code]; }

void boardd_map_inputs() {
    const int32_t type = boardd_board_type;
    // Without a packet the ports and latches keep their previous values.
    if (!boardd_packet) return;
    const uint32_t variant = boardd_hdr_u8(DPK_VARIANT);
    uint8_t p1 = pressed(0x1003), p2 = pressed(0x1007), system = pressed(0x1001);
    // Types 12-16 and 28-32 are left out: their resting port values do not come from the header.
    const bool from_header = (type >= 1 && type <= 11) || (type >= 17 && type <= 27);
    if (from_header)
        for (int i = 0; i < 8; i++) boardd_input_ports[i] = boardd_hdr_u8(DPK_PORTS + i);
    // Has to come before the wiring, which would otherwise see a one-frame tap as a one-frame
    // coin.
    if (type >= 1 && type <= 11) system = stretch_coins(system);
    if (type == 8) {
        int32_t joy[6];
        if (inp_joy_read_analog(joy)) {
            // The stick counts as a button only beyond 32 units from the centre; exactly 32 does
            // nothing. Its two axes press the four buttons that t8 wires to the low bits of port
            // 3, on top of the real buttons.
            if (joy[3] < -32) p1 |= B1;
            if (joy[3] > 32) p1 |= B2;
            if (joy[2] < -32) p1 |= B3;
            if (joy[2] > 32) p1 |= B4;
        }
    }
    // The table of type 13 clears bits, so this port has to start with all bits set.
    if (type == 13) boardd_input_ports[0] = 0xFF;
    if (type == 12) boardd_map_turbo_inputs();
    if (type == 14) boardd_map_vic_inputs(p1, p2, system);
    if (type == 29) boardd_b49_map_inputs(p1, p2, pressed(0x100B), system);
    else if (type == 30) boardd_st50_map_inputs(p1, system);
    else if (type == 31) boardd_ss50_map_inputs(p1, p2, system);
    else if (type == 32) boardd_eq50_map_inputs(p1, p2, system);
    if (type == 15 || type == 16) t3_inputs(type, p1, system);
    else if (type == 19) kick48_inputs(p1, p2, system, variant);
    const uint8_t sources[3] = {p1, p2, system};
    apply(wiring_of(type), sources, variant);
    // Only the frame in which the coin goes down raises the request, so a held coin asks once. It
    // is a flag and not a count.
    if (type == 25 && (system & COIN1) && !(previous_system & COIN1)) boardd_flower_coin_request = 1;
    // For twelve frames, 300 to 311, the bit of SYS3 is held as if pressed when no saved memory
    // was loaded and saving is not disabled. It follows the port reload, which would wipe it out.
    if (type == 26 && boardd_witch_nvram.not_loaded == 1 && !(boardd_witch_nvram.saving_disabled & 1) &&
        boardd_frames >= 300 && boardd_frames <= 311)
        boardd_input_ports[2] &= ~0x08;
    if (type == 28) g80v_map_inputs(p1, p2, system);
    if (type == 13) trace_directions(p1, boardd_input_ports[0]);
    if (type == 27) trace_directions(p1, boardd_input_ports[1]);
    // Stored last, after the edge test has used the old value, and read afresh so that stretched
    // coins do not get into it.
    previous_system = pressed(0x1001);
}

// With the previous system byte at 0, a coin already held in the first frame counts as a new
// press.
void boardd_inputs_init() {
    boardd_coin_hold[0] = boardd_coin_hold[1] = 0;
    boardd_flower_coin_request = 0;
    previous_system = 0;
}
