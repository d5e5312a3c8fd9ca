// Z80 cost tables, in T-states, as constant data for the engine.
//
// Two families: the plain costs (builds 1, 2, 4, 5) and the wait-state costs
// (builds 3 and 6: the plain cost plus 2 for every machine cycle that fetches an
// opcode or reads or writes memory). Each family has a base-cost table for the main,
// CB, ED, DD/FD and DD CB/FD CB tables; 0 marks a prefix step or an invalid slot.
// Taken-branch extras and the few per-build deviations (JP cc, JR e) are in the build
// options (z80_engine.h). Valid-slot masks for the prefixed tables are here too.
// Nothing here is emulated behaviour; it is data.
#pragma once

#include <array>
#include <cstdint>

namespace z80costs {

using Table = std::array<uint8_t, 256>;

// ED second bytes that are instructions (57).
constexpr bool ed_valid(int op) {
  if (op >= 0x40 && op <= 0x7F) {
    switch (op) {
      case 0x4C: case 0x4E: case 0x54: case 0x55: case 0x5C: case 0x5D:
      case 0x64: case 0x65: case 0x66: case 0x6B: case 0x6C: case 0x6D: case 0x6E:
      case 0x70: case 0x71: case 0x74: case 0x75: case 0x76: case 0x77:
      case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        return false;
      default:
        return true;
    }
  }
  return (op >= 0xA0 && op <= 0xA3) || (op >= 0xA8 && op <= 0xAB) ||
         (op >= 0xB0 && op <= 0xB3) || (op >= 0xB8 && op <= 0xBB);
}

// Bytes after DD / FD that are instructions (86, CB included).
constexpr bool dd_valid(int op) {
  switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39:
    case 0x21: case 0x22: case 0x2A: case 0x23: case 0x2B:
    case 0x24: case 0x25: case 0x26: case 0x2C: case 0x2D: case 0x2E:
    case 0x34: case 0x35: case 0x36:
    case 0xCB: case 0xE1: case 0xE3: case 0xE5: case 0xE9: case 0xF9:
      return true;
    default:
      break;
  }
  if (op >= 0x40 && op <= 0x7F) {
    if (op == 0x76) return false;
    int dst = (op >> 3) & 7, src = op & 7;
    bool names_hl = dst == 4 || dst == 5 || dst == 6 || src == 4 || src == 5 || src == 6;
    // LD H,(IX+d) / LD (IX+d),H are valid; LD H,H style copies of the halves too.
    return names_hl;
  }
  if (op >= 0x80 && op <= 0xBF) {
    int src = op & 7;
    return src == 4 || src == 5 || src == 6;
  }
  return false;
}

// Fourth bytes of DD CB d op / FD CB d op that are instructions (31).
constexpr bool ddcb_valid(int op) { return (op & 7) == 6 && op != 0x36; }

// Memory machine cycles of an unprefixed instruction beyond its opcode fetch, with
// the plain cost: {plain, extra memory cycles}. Prefix slots: {0, 0}.
struct MainCost {
  uint8_t plain;
  uint8_t mem;  // operand, data and stack byte cycles (the opcode fetch not included)
};

constexpr MainCost main_cost(int op) {
  switch (op) {
    case 0xCB: case 0xDD: case 0xED: case 0xFD: return {0, 0};
    case 0x00: case 0x08: case 0xD9: case 0xEB: case 0xF3: case 0xFB:
    case 0x76: case 0xE9:
    case 0x07: case 0x0F: case 0x17: case 0x1F: case 0x27: case 0x2F: case 0x37: case 0x3F:
      return {4, 0};
    case 0x03: case 0x13: case 0x23: case 0x33:
    case 0x0B: case 0x1B: case 0x2B: case 0x3B: case 0xF9:
      return {6, 0};
    case 0x09: case 0x19: case 0x29: case 0x39: return {11, 0};
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x3E:
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
    case 0x0A: case 0x1A: case 0x02: case 0x12:
      return {7, 1};
    case 0x18: case 0x20: case 0x28: case 0x30: case 0x38: return {7, 1};
    case 0x10: return {8, 1};
    case 0xDB: case 0xD3: return {11, 1};
    case 0x01: case 0x11: case 0x21: case 0x31: case 0x36: case 0xC3:
    case 0xC1: case 0xD1: case 0xE1: case 0xF1: case 0xC9:
      return {10, 2};
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: case 0xE2: case 0xEA: case 0xF2: case 0xFA:
      return {10, 2};
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC:
      return {10, 2};
    case 0xC0: case 0xC8: case 0xD0: case 0xD8: case 0xE0: case 0xE8: case 0xF0: case 0xF8:
      return {5, 0};
    case 0x34: case 0x35: return {11, 2};
    case 0xC5: case 0xD5: case 0xE5: case 0xF5: return {11, 2};
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
      return {11, 2};
    case 0x3A: case 0x32: return {13, 3};
    case 0x2A: case 0x22: return {16, 4};
    case 0xCD: return {17, 4};
    case 0xE3: return {19, 4};
    default:
      break;
  }
  if (op >= 0x40 && op <= 0x7F) {  // LD r,r' / LD r,(HL) / LD (HL),r
    if ((op & 7) == 6 || (op >= 0x70 && op <= 0x77)) return {7, 1};
    return {4, 0};
  }
  if (op >= 0x80 && op <= 0xBF) return (op & 7) == 6 ? MainCost{7, 1} : MainCost{4, 0};
  // INC r / DEC r
  return {4, 0};
}

constexpr Table make_main(bool wait) {
  Table t{};
  for (int op = 0; op < 256; ++op) {
    MainCost m = main_cost(op);
    t[op] = m.plain == 0 ? 0 : uint8_t(m.plain + (wait ? 2 * (1 + m.mem) : 0));
  }
  return t;
}

// CB table: register forms 8; (HL): 15, BIT b,(HL) 12. Wait states: 2 fetches, a read
// and (not BIT) a write.
constexpr Table make_cb(bool wait) {
  Table t{};
  for (int op = 0; op < 256; ++op) {
    bool hl = (op & 7) == 6;
    bool bit = op >= 0x40 && op <= 0x7F;
    int plain = hl ? (bit ? 12 : 15) : 8;
    int mem = 2 + (hl ? (bit ? 1 : 2) : 0);
    t[op] = uint8_t(plain + (wait ? 2 * mem : 0));
  }
  return t;
}

// ED table; repeating block instructions hold their per-iteration charge.
constexpr Table make_ed(bool wait) {
  Table t{};
  for (int op = 0; op < 256; ++op) {
    if (!ed_valid(op)) continue;
    int plain = 0, mem = 0;
    if (op >= 0x40 && op <= 0x7F) {
      switch (op & 0x0F) {
        case 0x0: case 0x8: plain = 12; break;                 // IN r,(C)
        case 0x1: case 0x9: plain = 12; break;                 // OUT (C),r
        case 0x2: case 0xA: plain = 15; break;                 // SBC/ADC HL,rr
        case 0x3: case 0xB: plain = 20; mem = 4; break;        // LD (nn),rr / rr,(nn)
        case 0x4: plain = 8; break;                            // NEG
        case 0x5: case 0xD: plain = 14; mem = 2; break;        // RETN / RETI
        case 0x6: case 0xE: plain = 8; break;                  // IM
        case 0x7: case 0xF:
          plain = (op == 0x67 || op == 0x6F) ? 18 : 9;         // RRD/RLD, LD I/R
          mem = (op == 0x67 || op == 0x6F) ? 2 : 0;
          break;
        default: break;
      }
    } else {
      int kind = op & 3;  // 0 LD, 1 CP, 2 IN, 3 OUT
      bool rep = op >= 0xB0;
      plain = rep ? ((kind == 3) ? 16 : 21) : 16;
      mem = (kind == 0) ? 2 : 1;
    }
    t[op] = uint8_t(plain + (wait ? 2 * (2 + mem) : 0));
  }
  return t;
}

// DD / FD table (CB slot 0: the DD CB step charges nothing).
constexpr Table make_dd(bool wait) {
  Table t{};
  for (int op = 0; op < 256; ++op) {
    if (!dd_valid(op) || op == 0xCB) continue;
    int plain = 0, mem = 0;
    switch (op) {
      case 0x09: case 0x19: case 0x29: case 0x39: plain = 15; break;
      case 0x21: plain = 14; mem = 2; break;
      case 0x22: case 0x2A: plain = 20; mem = 4; break;
      case 0x23: case 0x2B: plain = 10; break;
      case 0x24: case 0x25: case 0x2C: case 0x2D: plain = 9; break;
      case 0x26: case 0x2E: plain = 9; mem = 1; break;
      case 0x34: case 0x35: plain = 23; mem = 3; break;
      case 0x36: plain = 19; mem = 3; break;
      case 0xE1: plain = 14; mem = 2; break;
      case 0xE3: plain = 23; mem = 4; break;
      case 0xE5: plain = 15; mem = 2; break;
      case 0xE9: plain = 8; break;
      case 0xF9: plain = 10; break;
      default:
        if ((op & 7) == 6 || (op >= 0x70 && op <= 0x77)) { plain = 19; mem = 2; }
        else { plain = 9; }
        break;
    }
    t[op] = uint8_t(plain + (wait ? 2 * (2 + mem) : 0));
  }
  return t;
}

// DD CB / FD CB table: BIT 20, the others 23; wait states: 2 fetches, d, op, a read
// and (not BIT) a write.
constexpr Table make_ddcb(bool wait) {
  Table t{};
  for (int op = 0; op < 256; ++op) {
    if (!ddcb_valid(op)) continue;
    bool bit = op >= 0x40 && op <= 0x7F;
    t[op] = uint8_t((bit ? 20 : 23) + (wait ? 2 * (bit ? 5 : 6) : 0));
  }
  return t;
}

inline constexpr Table plain_main = make_main(false);
inline constexpr Table plain_cb = make_cb(false);
inline constexpr Table plain_ed = make_ed(false);
inline constexpr Table plain_dd = make_dd(false);
inline constexpr Table plain_ddcb = make_ddcb(false);
inline constexpr Table wait_main = make_main(true);
inline constexpr Table wait_cb = make_cb(true);
inline constexpr Table wait_ed = make_ed(true);
inline constexpr Table wait_dd = make_dd(true);
inline constexpr Table wait_ddcb = make_ddcb(true);

}  // namespace z80costs
