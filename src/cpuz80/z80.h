// Z80 interpreter: one engine, instantiated as six builds.
//
// Every build is a complete, independent Z80 with its own state and its own call
// interface, named by its prefix:
//   z80_   build 1, the plain build (sound CPU of the 68000 boards)
//   z80b_  build 2, separate opcode space with M1 counting (System 1/2, System E,
//          Zaxxon, G-80 sound CPU, dedicated boards)
//   z80c_  build 3, build 2 with wait states (G-80 raster main CPU); publishes the
//          address of an executing LD (nn),A in z80c_ld_nn_a_pc
//   z80d_  build 4, opcode space, stack words through the board's word handlers
//          (VIC Dual)
//   z80e_  build 5, as build 4 plus interrupt pushes through the word handlers and an
//          exact R register behind z80e_r_exact (game-data-packet boards)
//   z80f_  build 6, build 5 with wait states, exact R always, taken-branch extras
//          also taken off the budget, LD (nn),A publication (G-80 vector)
// The builds are instantiations of one template over build options (z80_engine.h);
// nothing is copied per build.
//
// Public calls per build (prefix P): P_exec(budget), P_exec_quanta (below), P_int(data),
// P_nmi(), P_reset(),
// P_get_context(buf), P_set_context(buf), P_get_context_size(),
// P_get_elapsed_ticks(reset), P_release_timeslice(); the state names P_context,
// P_iff2_ptr, P_elapsed, P_cycles_left, P_m1_count, P_opcode_offset, ... are
// references into the build's instance record.
//
// P_exec_quanta(&quanta, quantum, &remainder, stop_on_iff1) runs a CPU the way a
// runner that calls it once per quantum would, without leaving the interpreter at the
// quantum edges: each quantum offers (quantum - remainder) cycles; when that is 0 or
// less nothing runs and the remainder drops by the quantum, else the CPU runs as
// P_exec would with that budget (a halted CPU spends it whole) and the remainder
// becomes what ran less the budget (taken-branch extras included, as P_exec reports
// them). The run ends when the quanta are spent, when a quantum that offers cycles
// starts while stop_on_iff1 is set and IFF1 is 1 (that quantum is left unrun, for the
// caller's interrupt service), or on an invalid opcode (its quantum counted as run).
// It returns what P_exec returns, leaves the cycles run in P_elapsed and the quanta
// not run in `quanta`; during the run the instance's quanta_left holds the quanta
// still to come after the current one (0 outside quantum runs). P_init() puts the build in its start
// state (all zero, no lists, no word handlers, registers as after reset; build 1 also
// clears its two switches); a board installs its lists and word handlers after it.
//
// The memory and port range lists: a list is an array of entries ended by an entry
// whose low address (low 16 bits) is 0xFFFF; the first entry with low <= address <=
// high (16-bit unsigned compares) takes the access through its handler; an address no
// entry covers uses the 64 KB data image at the context's memory base (a port read no
// entry covers gives 0xFF, a port write is dropped). A null list pointer is an empty
// list. Every data, stack and opcode address wraps at 64 KB.
//
// Not emulated: bus timing inside an instruction (costs are charged per instruction
// from tables, not per machine cycle); the WZ (MEMPTR) and Q registers and flag bits
// 3 and 5 where the system forces them to 0 or keeps them; the NMOS LD A,I/R P/V
// quirk; the one-instruction EI delay (interrupts are accepted only between runs, by
// the caller); interrupt mode 0 executing the data byte (modes 0 and 1 both jump to
// the IM 0/1 address); the undocumented duplicate ED encodings, the DD/FD forms that
// name no HL part, indexed SLL and the DD CB forms that copy into a register (all are
// invalid opcodes that end the run with their address).
#pragma once

#include <cstdint>

struct Z80MemRange;
struct Z80PortRange;

using Z80MemReadFn = uint32_t (*)(uint32_t address, Z80MemRange* entry);
using Z80MemWriteFn = void (*)(uint32_t address, uint32_t value, Z80MemRange* entry);
using Z80PortInFn = uint32_t (*)(uint32_t port, Z80PortRange* entry);
using Z80PortOutFn = void (*)(uint32_t port, uint32_t value, Z80PortRange* entry);

// Stack word handlers of the stack-handler builds (4, 5, 6): read returns the word at
// address (low byte at address, high byte at address + 1 mod 64 K) in its low 16 bits;
// write stores value's high byte at address + 1 and then its low byte at address.
using Z80ReadWordFn = uint32_t (*)(uint32_t address);
using Z80WriteWordFn = void (*)(uint32_t address, uint32_t value);

// One entry of a memory-read or memory-write list. The handler member used is the
// one of the list's kind (read for a read list, write for a write list).
struct Z80MemRange {
  uint32_t low;    // low 16 bits compared; 0xFFFF ends the list
  uint32_t high;   // inclusive, low 16 bits compared
  union {
    Z80MemReadFn read;
    Z80MemWriteFn write;
  };
  uint32_t user;   // never read by the interpreter
};

// One entry of a port-in or port-out list; ports are 0-255 (zero-extended).
struct Z80PortRange {
  uint16_t low;    // 0xFFFF ends the list
  uint16_t high;   // inclusive
  union {
    Z80PortInFn in;
    Z80PortOutFn out;
  };
  uint32_t user;   // never read by the interpreter
};

// The register context that get and set context copy whole (sizeof bytes; the field
// order is the system's, the sizes native). Between runs AF holds F in its low byte
// and A in its high byte; during a board callback it holds A low and F high.
struct Z80Context {
  uint8_t* mem_base;          // the 64 KB data image
  Z80MemRange* mem_read;
  Z80MemRange* mem_write;
  Z80PortRange* port_in;
  Z80PortRange* port_out;
  uint32_t reserved;          // never read or written by the interpreter
  uint32_t int_count;         // +1 per accepted interrupt; 0 after DI, EI, RETI, reset
  uint32_t int_mode;          // 0, 1 or 2
  uint32_t iff1;
  uint32_t halted;
  uint16_t af, bc, de, hl;
  uint16_t af2, bc2, de2, hl2;
  uint16_t ix, iy, sp, pc;
  uint16_t nmi_addr;          // 0x66 after reset
  uint16_t im01_addr;         // where modes 0 and 1 jump; 0x38 after reset
  uint8_t i, r;
};

// One build's whole state. IFF2 lies directly after the context, outside what get and
// set context copy.
struct Z80Instance {
  Z80Context context;
  uint32_t iff2;
  uint32_t elapsed;           // cycles charged since the current or last run began
  uint32_t cycles_left;       // what remains of the run's budget (unsigned)
  uint32_t m1_count;          // opcode fetches (builds 2-6)
  int32_t opcode_offset;      // opcode space = memory base + this (builds 2-6)
  uint32_t prefix_len;        // 1 after CB/DD/ED/FD, 3 after DD CB / FD CB
  uint16_t index_address;     // IX/IY + d of the DD CB / FD CB instruction under way
  uint32_t r_base;            // M1 count at which R was last made exact
  uint32_t r_exact;           // build 5's exact-R switch
  uint32_t halt_m1_carry;     // build 6: remainder of halted time / 6
  int32_t ld_nn_a_pc;         // builds 3, 6: LD (nn),A address during its write, else -1
  Z80ReadWordFn read_word;    // builds 4-6: board word handlers (null: the data image)
  Z80WriteWordFn write_word;
  // Quantum runs (P_exec_quanta): the quantum length, the quanta still to run after
  // the current one, the stop-on-IFF1 switch and the remainder at the end of a run.
  uint32_t quantum;
  uint32_t quanta_left;
  uint32_t quantum_stop;
  int32_t quantum_rem;
  // The PC watch: the board hook is called (with the whole state current, as around
  // a list handler) in a quantum run when a quantum starts at or above pc_watch, and
  // on build 5 also when a jump lands there. 0x10000 (the start state) watches nothing.
  uint32_t pc_watch;
  void (*pc_hook)();
};

inline constexpr uint32_t Z80_OUT_OF_CYCLES = 0x80000000u;

#define VLD_Z80_DECLARE_BUILD(P)                                    \
  extern Z80Instance P##instance;                                   \
  extern Z80Context& P##context;                                    \
  extern uint32_t* const P##iff2_ptr;                               \
  extern uint32_t& P##elapsed;                                      \
  extern uint32_t& P##cycles_left;                                  \
  extern uint16_t& P##index_address;                                \
  uint32_t P##exec(int32_t cycles);                                 \
  uint32_t P##exec_quanta(uint32_t* quanta, uint32_t quantum, int32_t* remainder, \
                          uint32_t stop_on_iff1);                   \
  uint32_t P##int(uint32_t data);                                   \
  uint32_t P##nmi();                                                \
  uint32_t P##reset();                                              \
  void* P##get_context(void* buffer);                               \
  const void* P##set_context(const void* buffer);                   \
  uint32_t P##get_context_size();                                   \
  uint32_t P##get_elapsed_ticks(uint32_t reset);                    \
  void P##release_timeslice();                                      \
  void P##init();

VLD_Z80_DECLARE_BUILD(z80_)
VLD_Z80_DECLARE_BUILD(z80b_)
VLD_Z80_DECLARE_BUILD(z80c_)
VLD_Z80_DECLARE_BUILD(z80d_)
VLD_Z80_DECLARE_BUILD(z80e_)
VLD_Z80_DECLARE_BUILD(z80f_)

// Build 1 run-time switches.
extern uint32_t z80_ldir_stepwise;  // non-zero: LDIR one iteration per execution
extern uint32_t z80_road_iff;       // non-zero while a road board (Hang-On, Out Run,
                                    // X, Y) runs: int/nmi clear the flip-flops and
                                    // RETN/RETI copy IFF2 into IFF1

// Build 2's IFF2 under its own name.
extern uint32_t& z80b_iff2;

// Builds 2-6: opcode space and M1 counter.
extern int32_t& z80b_opcode_offset;
extern int32_t& z80c_opcode_offset;
extern int32_t& z80d_opcode_offset;
extern int32_t& z80e_opcode_offset;
extern int32_t& z80f_opcode_offset;
extern uint32_t& z80b_m1_count;
extern uint32_t& z80c_m1_count;
extern uint32_t& z80d_m1_count;
extern uint32_t& z80e_m1_count;
extern uint32_t& z80f_m1_count;

// Prefix length (build 2's own name, the others' name).
extern uint32_t& z80b_prefix_length;
extern uint32_t& z80c_prefix_len;
extern uint32_t& z80d_prefix_len;
extern uint32_t& z80e_prefix_len;
extern uint32_t& z80f_prefix_len;

// LD (nn),A publication (builds 3 and 6).
extern int32_t& z80c_ld_nn_a_pc;
extern int32_t& z80f_ld_nn_a_pc;

// Exact R (build 5's switch; the R bases of builds 5 and 6; build 6's halted carry).
extern uint32_t& z80e_r_exact;
extern uint32_t& z80e_r_base;
extern uint32_t& z80f_r_base;
extern uint32_t& z80f_halt_m1_carry;

// Board word handlers of builds 4-6. The board driver installs its pair at set-up
// (build 4: boardd_vic_z80_read_word/write_word, build 5: boardd_z80_read_word/
// write_word, build 6: g80v_z80_read_word/write_word); while unset the stack words go
// to the data image of the current context.
extern Z80ReadWordFn& z80d_read_word;
extern Z80WriteWordFn& z80d_write_word;
extern Z80ReadWordFn& z80e_read_word;
extern Z80WriteWordFn& z80e_write_word;
extern Z80ReadWordFn& z80f_read_word;
extern Z80WriteWordFn& z80f_write_word;

// The six builds' calls side by side, for code that picks a build at run time (tools,
// tests, benchmarks). Index 0 is build 1.
struct Z80BuildApi {
  const char* prefix;
  Z80Instance* instance;
  uint32_t (*exec)(int32_t cycles);
  uint32_t (*int_)(uint32_t data);
  uint32_t (*nmi)();
  uint32_t (*reset)();
  void* (*get_context)(void* buffer);
  const void* (*set_context)(const void* buffer);
  uint32_t (*get_elapsed_ticks)(uint32_t reset);
  void (*release_timeslice)();
  void (*init)();
};
extern const Z80BuildApi z80_builds[6];
