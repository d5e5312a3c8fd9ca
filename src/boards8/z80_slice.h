// One Z80 slice of an 8-bit family's frame runner, on any Z80 build.
//
// A family keeps per CPU a context, the IFF2 word beside it, a cycle carry (cycles run
// past the last budget, or acceptance cycles still owed) and a total. A slice loads
// the CPU into the build (context, IFF2, opcode offset), lets the family accept its
// interrupts, runs the budget less the carry when that is positive, and takes the
// CPU back. Cycles a bus handler charges during the run (the debt) count as run.
//
// Public calls: z80_slice_range, z80_slice_prepare, z80_slice_enter, z80_slice_accept,
// z80_slice_run, z80_slice_leave.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cpuz80/z80.h"

struct Z80SliceCpu {
  Z80Context context;
  uint32_t iff2;
  int32_t carry;      // cycles run past the last budget, or acceptance cycles owed
  uint32_t total;     // cycles run, acceptance included
  int32_t debt;       // extra cycles charged by bus handlers during the current run
};

// A list of one range 0x0000-0xFFFF through fn, and its end marker.
template <typename Range, typename Fn>
inline void z80_slice_range(Range (&list)[2], Fn fn) {
  list[0] = Range{};
  list[0].high = 0xFFFF;
  if constexpr (std::is_same_v<Range, Z80PortRange>) {
    if constexpr (std::is_same_v<Fn, Z80PortInFn>) list[0].in = fn;
    else list[0].out = fn;
  } else {
    if constexpr (std::is_same_v<Fn, Z80MemReadFn>) list[0].read = fn;
    else list[0].write = fn;
  }
  list[1] = Range{};
  list[1].low = 0xFFFF;
}

// A CPU at its start: memory base and lists set, reset through the build.
inline void z80_slice_prepare(const Z80BuildApi& b, Z80SliceCpu& c, uint8_t* mem, Z80MemRange* rd, Z80MemRange* wr,
                              Z80PortRange* in, Z80PortRange* out) {
  c = Z80SliceCpu{};
  c.context.mem_base = mem;
  c.context.mem_read = rd;
  c.context.mem_write = wr;
  c.context.port_in = in;
  c.context.port_out = out;
  b.set_context(&c.context);
  b.reset();
  b.get_context(&c.context);
  c.iff2 = b.instance->iff2;
}

inline void z80_slice_enter(const Z80BuildApi& b, Z80SliceCpu& c, int32_t opcode_offset) {
  b.set_context(&c.context);
  b.instance->iff2 = c.iff2;
  b.instance->opcode_offset = opcode_offset;
}

inline void z80_slice_leave(const Z80BuildApi& b, Z80SliceCpu& c) {
  b.get_context(&c.context);
  c.iff2 = b.instance->iff2;
}

// Accepts an interrupt (nmi = false: with data 0xFF, only while IFF1 is set) or an
// NMI, charging cost cycles. Returns 1 when it was taken.
inline int32_t z80_slice_accept(const Z80BuildApi& b, Z80SliceCpu& c, bool nmi, int32_t cost) {
  if (nmi) {
    b.nmi();
  } else {
    if (!b.instance->context.iff1) return 0;
    b.int_(0xFF);
  }
  c.carry += cost;
  c.total += static_cast<uint32_t>(cost);
  return 1;
}

// Runs cycles - carry when positive; the debt the handlers add during the run counts
// as run when debt_is_elapsed, else it stays in the carry for the next slice. Returns
// the build's exec result (0x80000000, or the address of an invalid opcode).
inline uint32_t z80_slice_run(const Z80BuildApi& b, Z80SliceCpu& c, int32_t cycles, bool debt_is_elapsed) {
  c.debt = 0;
  const int32_t budget = cycles - c.carry;
  if (budget <= 0) {
    c.carry = -budget;
    return Z80_OUT_OF_CYCLES;
  }
  const uint32_t result = b.exec(budget);
  int32_t elapsed = static_cast<int32_t>(b.get_elapsed_ticks(0));
  if (debt_is_elapsed) elapsed += c.debt;
  c.total += static_cast<uint32_t>(elapsed);
  c.carry = elapsed - budget + (debt_is_elapsed ? 0 : c.debt);
  c.debt = 0;
  return result;
}
