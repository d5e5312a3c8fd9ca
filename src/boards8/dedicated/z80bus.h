// The Z80 memory maps of the dedicated board types whose Z80s run on the stack-handler
// builds (type 14 on build 4, types 13 and 15-27 on build 5, type 28 on build 6), with
// the word handlers those builds call for stack words, interrupt pushes and IM 2
// vectors.
//
// What it models: one byte map per board type, read(address) and write(address,
// value) for the CPU that boardd_cpu_index names, with every side effect of the board
// (latches, sound chips, bank copies, watchdog clears, mirrored RAM). The same byte
// functions serve the builds' memory lists and the word handlers, so a stack word is
// exactly two byte accesses: the read takes the low byte at the address first, the
// write stores the high byte at address + 1 first; both wrap from 0xFFFF to 0.
// The per-type devices these maps drive (the type 19 8255s and dials, sound-chip
// selects, voices and sample registers) live here too; the T3 devices are the
// TURBO family's (turbo_family.h).
//
// Public calls: boardd_z80_read_word/write_word (builds 5), g80v_z80_read_word/
// write_word (build 6), boardd_vic_z80_read_word/write_word (build 4),
// boardd_z80_read_byte/write_byte (dispatch of the loaded type), the per-type byte
// functions, boardd_byte_map (the table row of a type), boardd_t21_ppi_write,
// boardd_t24_mcu_store, boardd_bus_init (start state of every per-type device).
//
// Not emulated here: the type 25/26 sound generators (they read the registers kept
// here), the type 24 microcontroller (cpu8/alpha83; boardd_t24_mcu_store hands it
// the shared-RAM bus as latch 7 says and makes its pending store). Types 1-12 use the byte-wise handlers of the build-2
// boards (their own module); types 29-32 are not Z80 boards.
#pragma once

#include <cstdint>

#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/turbo_family.h"

// --- dispatch -------------------------------------------------------------------
// A board type's byte map. Types without one have a row of nulls.
struct BoarddByteMap {
    uint32_t (*read)(uint32_t address);
    void (*write)(uint32_t address, uint32_t value);
};
const BoarddByteMap& boardd_byte_map(int32_t board_type);

uint32_t boardd_z80_read_byte(uint32_t address);               // map of boardd_board_type
void boardd_z80_write_byte(uint32_t address, uint32_t value);
uint32_t boardd_z80_read_word(uint32_t address);
void boardd_z80_write_word(uint32_t address, uint32_t value);
uint32_t g80v_z80_read_word(uint32_t address);
void g80v_z80_write_word(uint32_t address, uint32_t value);
uint32_t boardd_vic_z80_read_word(uint32_t address);
void boardd_vic_z80_write_word(uint32_t address, uint32_t value);

// Non-zero: bank selections copy even when the bank does not change (set from the
// environment switch VLD_BUS_REFERENCE48 by boardd_bus_init).
extern int32_t boardd_bus_reference;

// A board type's port map (ports decoded on the low eight bits). Types without one
// read 0xFF and drop writes.
struct BoarddPortMap {
    uint32_t (*in)(uint32_t port);
    void (*out)(uint32_t port, uint32_t value);
};
const BoarddPortMap& boardd_port_map(int32_t board_type);
uint32_t boardd_z80_port_in(uint32_t port);                   // map of boardd_board_type
void boardd_z80_port_out(uint32_t port, uint32_t value);
extern uint8_t boardd_ay_select[3];   // selected sound-chip register of types 20-22
extern uint8_t boardd_mailbox22[2];   // type 22: the words the main CPU writes at ports 0 and 1
void boardd_ports_init();

// --- types 15 and 16 (T3): turbo_family.h ------------------------------------------

// --- type 17 ---------------------------------------------------------------------------
struct BoarddT17State {
    uint32_t watchdog;     // frames since the last service (cleared by a read of 0xB800)
    uint32_t nmi_taken;    // set by the runner, cleared by latch 0 written with 0
};
extern BoarddT17State boardd_t17;

// --- type 18 ---------------------------------------------------------------------------
struct BoarddT18State {
    uint32_t watchdog;
    uint8_t tone[32];      // the 32 four-bit waveform registers
    uint32_t line_count;   // 5-bit overlay counter
    uint32_t divider;      // 6-bit frame divider that drives it
    uint32_t last;         // last value written at I/O 0x80-0xBF (overlay control)
    uint32_t random;       // xorshift state, 0x1982 at start
    uint8_t irq_vector;    // data byte presented on interrupt acknowledge
};
extern BoarddT18State boardd_t18;
uint32_t boardd_t18_read_byte(uint32_t address);
void boardd_t18_write_byte(uint32_t address, uint32_t value);

// --- type 19 (KICK48) ---------------------------------------------------------------
struct BoarddT19State {
    uint32_t variant;
    uint8_t ppi[8];        // chip 0 (0xEC00) A, B, C, control; chip 1 (0xF000)
    uint32_t rom_window;   // 16-bit address of the region 11 window
    uint32_t dial[2];      // dial counters, player 1 and 2
    uint32_t dial_select;
    uint32_t nmi_taken;
    uint32_t bank;         // current bank, 0 or 1
    uint32_t bank_writes;  // writes to the bank select
    uint32_t banks_copied; // bank copies made
    uint8_t port_register; // variant 3: the byte register at port 0xFF
};
extern BoarddT19State boardd_t19;
uint32_t boardd_t19_read_byte(uint32_t address);
void boardd_t19_write_byte(uint32_t address, uint32_t value);

// --- type 20 ---------------------------------------------------------------------------
struct BoarddT20State {
    uint8_t command;
    uint32_t command_writes, command_reads;
};
extern BoarddT20State boardd_t20;

// --- types 21 and 23 ----------------------------------------------------------------
struct BoarddT21State {
    uint32_t variant;
    uint32_t watchdog;
    uint32_t irq_taken;    // interrupt (NMI) taken, cleared through control byte 0
    uint32_t flag_a, flag_b;
    uint32_t sound_value;  // 12-bit address value written by the second CPU
};
extern BoarddT21State boardd_t21;
uint32_t boardd_t21_read_byte(uint32_t address);
void boardd_t21_write_byte(uint32_t address, uint32_t value);
void boardd_t21_ppi_write(uint32_t reg, uint32_t chip, uint32_t value);

struct BoarddT23State {
    uint32_t variant;
    uint32_t watchdog;
    uint32_t irq_taken;
    uint8_t command;
    uint32_t select[2];    // register select of sound chip 0 and 1
    uint32_t address_value;  // 12-bit value written at 0x3000-0x3FFF
};
extern BoarddT23State boardd_t23;
void boardd_t23_write_byte(uint32_t address, uint32_t value);

// --- type 24 (ALPHA83) ---------------------------------------------------------------
struct BoarddT24State {
    uint32_t variant;
    uint8_t status;        // bit 2 read back at 0xA080
    uint32_t select;       // sound chip register select
    uint32_t irq_line;
    uint32_t last_latch7, last_latch6;
    uint8_t command;
    uint32_t sound_level;  // 6-bit
    uint32_t flag_a, flag_b, counter;  // shared with the microcontroller
    uint32_t mcu_stores;   // microcontroller stores made when latch 7 granted the bus
    uint32_t mcu_accumulator;  // the ALPHA83's share of each pass, 25 per pass, 32 a step
};
extern BoarddT24State boardd_t24;
void boardd_t24_write_byte(uint32_t address, uint32_t value);
void boardd_t24_mcu_store();

// --- type 25 (FLOWER) ---------------------------------------------------------------
struct BoarddT25State {
    uint8_t command;
    uint32_t commands;
    uint32_t nmi_enable;
    int32_t voice[8][17];  // V[0]..V[16] of each voice
    uint32_t starts;
};
extern BoarddT25State boardd_t25;
void boardd_t25_cpu1_write_byte(uint32_t address, uint32_t value);

// --- type 26 (WITCH) ------------------------------------------------------------------
struct BoarddT26State {
    uint32_t select[2];
    uint32_t scroll_x, scroll_y;
    uint32_t bank_register;
    uint32_t bank;         // 0-3
    uint32_t flag;         // from chip 1's port C
    uint32_t counter;      // compared with 3 at 0xA00C
    uint8_t sample[6];     // sample registers R0-R5
    uint32_t playing;
    uint32_t position;
    uint32_t starts;
    uint32_t bank_copies;
    uint32_t irq_latch[2];  // interrupt latches of both CPUs, set at line 224, cleared at 0xA008
};
extern BoarddT26State boardd_t26;
uint32_t boardd_t26_read_byte(uint32_t address);
void boardd_t26_write_byte(uint32_t address, uint32_t value);
void boardd_t26_select_bank(uint32_t bank);

// --- type 28 (G-80 vector) ------------------------------------------------------------
struct BoarddG80vState {
    uint32_t variant;
    uint32_t scrambler;    // 0x40, 0x46, 0x4C or 0x52
    uint8_t extra_ram[0x1000];
    uint8_t control;       // bit 7 enables writes to the extra RAM
};
extern BoarddG80vState boardd_g80v;
uint32_t g80v_read_byte(uint32_t address);
void g80v_write_byte(uint32_t address, uint32_t value);
uint32_t g80v_scramble(uint32_t address, int32_t pc, uint32_t kind);

// --- type 14 (VIC Dual) ---------------------------------------------------------------
struct BoarddVicState {
    uint32_t variant;      // 0-23
    uint32_t map;          // 0-4
    uint32_t latch;        // the per-variant latch (variants 11, 16, 20)
};
extern BoarddVicState boardd_vic;
uint32_t boardd_vic_read_byte(uint32_t address);
void boardd_vic_write_byte(uint32_t address, uint32_t value);

// --- table rows: each type's map for whichever CPU boardd_cpu_index names ----------
uint32_t boardd_t13_bus_read(uint32_t address);
void boardd_t13_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t3_bus_read(uint32_t address);
void boardd_t3_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t17_bus_read(uint32_t address);
void boardd_t17_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t20_bus_read(uint32_t address);
void boardd_t20_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t21_bus_read(uint32_t address);
void boardd_t21_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t22_bus_read(uint32_t address);
void boardd_t22_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t23_bus_read(uint32_t address);
void boardd_t23_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t24_bus_read(uint32_t address);
void boardd_t24_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t25_bus_read(uint32_t address);
void boardd_t25_bus_write(uint32_t address, uint32_t value);
uint32_t boardd_t27_bus_read(uint32_t address);
void boardd_t27_bus_write(uint32_t address, uint32_t value);

// Start state of every device above; variants and option bytes come from the loaded
// packet when there is one.
void boardd_bus_init();
