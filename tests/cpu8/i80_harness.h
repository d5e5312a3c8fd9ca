// A flat 64 KB board for the 8080 and 8085 tests: memory behind the handlers, counts of
// handler reads, a bus_log of writes and port accesses, a port-in value, an optional
// address whose write raises the 8080's stop request, and the 8085 timer calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpu8/i8080.h"
#include "cpu8/i8085.h"

namespace i80test {

struct Access {
  char kind;  // 'w' write, 'i' port in, 'o' port out
  uint16_t address;
  uint8_t value;
  bool operator==(const Access&) const = default;
};

inline uint8_t mem[65536];
inline uint32_t handler_reads;
inline std::vector<Access> bus_log;
inline uint8_t port_value = 0x5A;
inline int32_t stop_word;
inline int32_t stop_address = -1;  // a write here raises the stop request
inline std::vector<int32_t> timer_calls;

inline uint8_t read(uint16_t a) {
  ++handler_reads;
  return mem[a];
}
inline void write(uint16_t a, uint8_t v) {
  mem[a] = v;
  bus_log.push_back({'w', a, v});
  if (a == stop_address) stop_word = 1;
}
inline uint8_t port_in(uint8_t p) {
  bus_log.push_back({'i', p, port_value});
  return port_value;
}
inline void port_out(uint8_t p, uint8_t v) { bus_log.push_back({'o', p, v}); }
inline void timer(int32_t cycles) { timer_calls.push_back(cycles); }

inline void clear_board() {
  std::memset(mem, 0, sizeof mem);
  handler_reads = 0;
  bus_log.clear();
  port_value = 0x5A;
  stop_word = 0;
  stop_address = -1;
  timer_calls.clear();
}

inline void poke(uint16_t a, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) mem[a++] = b;
}

// Whether the condition of a conditional opcode (bits 5-3) holds for flag byte f.
inline bool holds(uint8_t op, uint8_t f) {
  static const uint8_t kBit[4] = {0x40, 0x01, 0x04, 0x80};
  bool set = f & kBit[(op >> 4) & 3];
  return (op & 0x08) ? set : !set;
}

inline uint16_t peek16(uint16_t a) { return uint16_t(mem[a] | mem[uint16_t(a + 1)] << 8); }

// A fresh 8080 on the board, every page mapped directly unless fast is false.
inline void start_8080(bool fast = true) {
  clear_board();
  i8080_init();
  i8080_set_bus({read, write, port_in, port_out, &stop_word});
  for (uint32_t p = 0; p < 256; p++) i8080_set_page(p, mem + p * 256);
  i8080_set_fast_read(fast ? 1 : 0);
  i8080_reset();
}

inline void start_8085() {
  clear_board();
  i8085_init();
  i8085_set_bus({read, write, port_in, port_out, timer});
  i8085_reset();
}

}  // namespace i80test
