// 68000 board drivers: the board side that the core and the 68000 interpreter call.
//
// What it models: the CPU slots of a 68000 board and the switch between them, the
// board kinds and flags the script directives set, the board reset hook, the
// generic memory-map and fetch-base builder, the slow-path buses that the
// interpreter's bridges call, the per-family frame runners, input builders and
// per-game defaults, the NVRAM buffers and the exit reports.
//
// Public calls: board16_select_cpu, board16_reset_hook, board16_reset_board,
// the *_build_memory_map builders, board16_bank_pointer, board16_work_ram_size,
// board16_save_board_block, board16_apply_board_block, the bus handlers
// (board16_bus_*, board16_region_*, board16a_io_*, yboard_*, xboard_*,
// road_hangon_*, road_outrun_*), board16_divider_read, board16_multiplier_read,
// the frame runners, the input builders, the default tables
// (mp_default_dipswitch2, yboard_default_dipswitch1, yboard_default_key),
// road_hash_rom_data, the exit reports, board16_sound_latch_write,
// board16_sound_latch_board, s18_sound_to_main_write, board16_init.
//
// The families live in files of their own, each header with its own list of what is
// not emulated: the microcontroller boards (the 8751 and pre-System 16 slices, the
// wb3mcu model, the region bus and its per-bank table: mcu.h), Mega-Play (its 68000
// and both Z80s: megaplay.h), System 24 (both CPUs, its NVRAM: system24.h), System
// C/C2 (its sound devices, I/O chip and inputs: systemc2.cpp), and the road,
// X- and Y-boards (every 68000, their bridges and buses, the sound command: road.h).
//
// Built here: the CPU slots and the full CPU switch (context, board block, private
// banks, common area, code banks, Hang-On link copy, the sound-command copy of method
// 4), the board reset of the upper table entries, the generic memory-map builder
// (fetch bases of the code banks, everything else on the guard block), the board block
// of the save states, the fixed-bank snapshot and board16_bank_pointer, the System 16B
// divider and multiplier, the default tables, the board-kind setters, the System 16A
// I/O bank, the System 16B sound latch, the System 18 sound CPU's byte for the main CPU
// and its exit line, and the NVRAM attachments (LGHOST.NVR in the work RAM).
//
// Not emulated: the boards' video chips (no 68000 board draws a picture), the FD1094
// and FD1089 decryption (encrypted programs run as they are), board I/O beyond the
// input, DIP-switch and sound-command bytes the script's I/O banks hold, and every
// memory the game would reach at an address that is not known: the battery RAM of
// System 24 and the X- and Y-boards is loaded and saved but not mapped, the System 18
// sound CPU's byte for the main CPU and the light-gun and trackball state are kept but
// mapped nowhere, and no code runs from RAM banks (their fetch base is the guard block).
#pragma once

#include <cstdint>

// --- CPU slots and switching ---
constexpr int32_t BOARD16_MAX_CPUS = 16;
constexpr int32_t BOARD16_BOARD_BLOCK = 40;

// One emulated 68000: its code, its private banks and its saved context.
struct CpuSlot {
    uint8_t* code;              // the CPU's code memory (host-order 16-bit words)
    int32_t code_banks;         // 64 KB banks of code memory, at banks 0 .. code_banks - 1
    int32_t own_bank_count;     // banks private to this CPU (0 to 15)
    uint8_t own_banks[16];      // their numbers, in the order they were dedicated
    uint8_t* own_ptrs[16];      // the memory each private bank shows while this CPU runs
    uint8_t* displaced_ptrs[16];  // what each private bank shows while this CPU is out
    uint32_t regs[16];          // D0-D7, A0-A7 (A7 the active stack pointer)
    uint32_t pc;
    uint32_t status;            // the context's status cell (flags, X, status byte)
    uint32_t int_mask;
    uint32_t other_sp;          // the inactive stack pointer
    uint8_t board_block[BOARD16_BOARD_BLOCK];  // board state of this CPU (save-state layout)
};
extern CpuSlot board16_cpu_slots[BOARD16_MAX_CPUS];
extern int32_t board16_current_cpu;  // number of the CPU currently selected
extern int32_t board16_cpu_count;    // CpuSlot records in use (0 to 16)

// The 40-byte board block of the running board (save states and CPU slots), and
// giving one back to the board.
void board16_save_board_block(uint8_t* block);
void board16_apply_board_block(const uint8_t* block);
extern uint8_t board16_mapper_regs[2][16];  // bank-mapper register arrays
extern uint8_t board16_tile_bank;           // tile-bank register

// Makes 68000 number n the running one; returns the number of the CPU that ran before.
int32_t board16_select_cpu(int32_t n);

// --- board kinds and flags (written by the board directives) ---
extern int32_t mp_board_kind;        // Mega-Play kind (0 none); also installs TRAPV 0x4E76
extern int32_t s24_board_kind;       // System 24 kind (0 none)
extern int32_t c2_board_kind;        // System C/C2 kind (0 none)
extern int32_t road_board_kind;      // 1-4 Hang-On, 5-7 Out Run, 8-17 X-board, 18 Y-board, 0 none
extern int32_t yboard_kind;
extern int32_t s18_board_kind;       // System 18 kind (0 none)
extern int32_t s18_controls_kind;    // s18controls kind
extern int32_t board16_pre16_kind;   // pre-System 16 kind (0 none)
extern int32_t board16_pre16_mcu;    // pre-System 16 microcontroller present
extern int32_t board16_pre16_version;
extern int32_t board16_fixed_banks;  // the System 16B-type set-up fixed the bank layout
extern int32_t board16_16c;          // System 16C: 256 KB work RAM
extern int32_t board16_5797;         // board5797
extern int32_t board16_variant;      // board5358 variant
extern int32_t board16_b12_profile;  // b12profile
extern int32_t board16_wb3mcu_enabled;
extern int32_t board16a_enabled;     // System 16A I/O bank
extern int32_t board16_hangon_link;  // Hang-On link RAM copy on CPU switch
extern int32_t board16_rte_ack;      // non-zero: RTE clears interrupt-taken unless stopped
extern uint8_t* mp_bios_rom;
extern uint8_t* s24_rom;
extern uint32_t s24_rom_size;
extern uint8_t* s24_disk_image;
extern uint32_t s24_disk_size;
extern uint8_t* road_rom;
extern uint32_t road_rom_size;
extern uint8_t* hang_zoom_rom;
extern uint8_t* yboard_rom;
extern uint32_t yboard_rom_size;

// --- board set-up, reset and memory maps ---
void board16_snapshot_fixed_banks();
void board16_select_pre16_kind(int32_t kind);
void c2_init_board(int32_t kind);
void mp_init_board(int32_t kind);
void s24_init_board(int32_t kind);   // also the sub CPU's slot and the NVRAM
void road_select_board(int32_t kind);
void board16_reset_board();
// The top address byte is ignored: bank pointer `bank` (0-255) is copied to every
// block of 256 entries above it.
void board16_mirror_bank(uint32_t bank);
void board16_build_memory_map();
// One bank of the running CPU's code: read through the image handlers, writes logged as
// ROM writes, instructions fetched from code. And a bank whose reads are denied.
void board16_code_bank_handlers(uint32_t bank, uint8_t* code);
void board16_deny_bank_reads(uint32_t bank);
void road_build_memory_map();
void yboard_build_memory_map();
void xboard_build_memory_map();
void road_outrun_build_memory_map();
void c2_build_memory_map();   // the generic map and System C2's sound devices
// Called last by m68k_reset; the interpreter relies on none of its effects.
void board16_reset_hook();
uint32_t board16_work_ram_size();    // 0x40000 on System 16C, else 0x10000

// Host pointers of the banks the System 16B-type boards fix at set-up; bank_c4 is
// the board's I/O image for the input builders.
struct BankSnapshotRecord {
    uint8_t* bank_ff;
    uint8_t* bank_10;
    uint8_t* bank_11;
    uint8_t* bank_14;
    uint8_t* bank_20;
    uint8_t* bank_c4;
};
extern BankSnapshotRecord BankSnapshot;
uint8_t* board16_bank_pointer(int32_t bank);  // host memory of one 64 KB bank (0-255)

// --- frame runners ---
// The part of total that falls into line `line` of a frame of `lines` lines: the parts
// of the frame's lines add up to total (the scanline runners' budgets).
int32_t board16_line_share(int32_t total, int32_t line, int32_t lines);
void board16_pre16_run_slice(int32_t budget);
void i8751_run_slice(int32_t budget);
void board16_wb3mcu_vblank();
void board16_pre16_timer_tick();
void mp_run_frame(int32_t budget);
void s24_run_frame(int32_t budget);
void c2_run_frame(int32_t budget);
void road_run_frame(int32_t budget);

// --- bus handlers called by the interpreter's bridges (68000 byte order, value in
// the low 8/16/32 bits; size is 1, 2 or 4) ---
uint32_t board16_bus_read(uint32_t address, int32_t size);
void board16_bus_write(uint32_t address, uint32_t value, int32_t size);
uint32_t board16_region_read(uint32_t address, int32_t size);
void board16_region_write(uint32_t address, uint32_t value, int32_t size);
uint8_t board16a_io_read(uint32_t address);
void board16a_io_write(uint32_t address, uint8_t value);
uint32_t yboard_read_byte(uint32_t address);
uint32_t yboard_read_word(uint32_t address);
uint32_t yboard_read_long(uint32_t address);
void yboard_write_byte(uint32_t address, uint32_t value);
void yboard_write_word(uint32_t address, uint32_t value);
void yboard_write_long(uint32_t address, uint32_t value);
uint32_t road_hangon_read_byte(uint32_t address);
uint32_t road_hangon_read_word(uint32_t address);
uint32_t road_hangon_read_long(uint32_t address);
void road_hangon_write_byte(uint32_t address, uint32_t value);
void road_hangon_write_word(uint32_t address, uint32_t value);
void road_hangon_write_long(uint32_t address, uint32_t value);
uint32_t road_outrun_read_byte(uint32_t address);
uint32_t road_outrun_read_word(uint32_t address);
uint32_t road_outrun_read_long(uint32_t address);
void road_outrun_write_byte(uint32_t address, uint32_t value);
void road_outrun_write_word(uint32_t address, uint32_t value);
void road_outrun_write_long(uint32_t address, uint32_t value);
uint32_t xboard_read_byte(uint32_t address);
uint32_t xboard_read_word(uint32_t address);
uint32_t xboard_read_long(uint32_t address);
void xboard_write_byte(uint32_t address, uint32_t value);
void xboard_write_word(uint32_t address, uint32_t value);
void xboard_write_long(uint32_t address, uint32_t value);
uint32_t board16_divider_read(uint32_t address);     // System 16B divider registers
uint32_t board16_multiplier_read(uint32_t address);  // System 16B multiplier

// --- input state the board input builders keep (the board's I/O handlers return
// it to the game; the analog trace reads it). Plain storage until the builders
// that fill it are built. ---
struct Pre16InputRecord {
    uint8_t x[2], y[2];  // the two analog X/Y pairs
    uint8_t panel, bat, hand;
    uint8_t power, stance, tactic;
};
extern Pre16InputRecord board16_pre16_input;
extern uint8_t road_analog[4];    // Hang-On and Out Run analog channels
extern uint8_t xboard_analog[4];  // X-board analog channels
struct YboardInputRecord {
    uint8_t brake, gas, steer, gear, general, profile;
    uint8_t extra[3];
};
extern YboardInputRecord yboard_input;

// --- input builders and per-game defaults ---
void road_map_input(uint8_t panel, uint8_t player1);
void board16_pre16_map_input(const uint8_t* keys);   // 128-entry key array
int32_t board16_pre16_analog_input(int32_t k);
void s24_map_input();
void c2_map_input();
int32_t mp_default_dipswitch2();
int32_t yboard_default_dipswitch1();
int32_t yboard_default_key(int32_t row, int32_t index);

// Continues a 32-bit FNV-1a hash over the road board's code images and extra data.
uint32_t road_hash_rom_data(uint32_t hash);

// --- NVRAM and exit reports ---
extern uint8_t road_backup_ram[0x8000];   // X-board battery RAM (32 KB)
extern uint8_t yboard_backup_ram[0x4000]; // Y-board battery RAM (16 KB)
void board16_wb3mcu_report();
void s18_report_profile();
void board16_pre16_report();

// --- what the sound and the platform read of the boards ---
extern uint32_t road_rgb_layer[320 * 224];  // X/Y-board colour layer, 0x00RRGGBB
extern int32_t road_rgb_layer_valid;
void s18_sound_to_main_write(uint8_t value);
extern uint8_t s18_sound_to_main;           // last byte the System 18 sound CPU wrote for the main CPU
extern uint32_t s18_sound_to_main_writes;
// The System 16B sound-latch write (stores the code for the sound CPU, then signals or
// interrupts it); board16_sound_latch_board: 1 on the System 16B-type boards whose
// sound commands it carries (the bank-mapper boards, System 18 included).
void board16_sound_latch_write(uint8_t code);
int32_t board16_sound_latch_board();
extern uint32_t board16_sound_latch_writes;
// The road boards' sound-command latch: takes a code for the sound CPU (pending, the
// acknowledge bit cleared, traced, the sound CPU run ahead); the sound CPU's command
// read sets the acknowledge bit, clears the pending flag and returns the latch byte.
void road_sound_latch_write(uint8_t code);
uint8_t road_read_sound_command();
int32_t road_sound_mailbox_flag();
uint8_t road_sound_z80_read(uint16_t address);
void road_sound_z80_write(uint16_t address, uint8_t value);
uint8_t mp_z80_read(int32_t cpu, uint16_t address);
void mp_z80_write(int32_t cpu, uint16_t address, uint8_t value);
uint8_t mp_z80_port_read(int32_t cpu, uint16_t port);
void mp_z80_port_write(int32_t cpu, uint16_t port, uint8_t value);
void mp_update_bank_window(int32_t cpu);

// Puts every value above, and the family drivers' own state (the microcontroller
// boards, the road boards, System 24's NVRAM), back to its start state: the tests,
// benchmarks and tools call it before they build a board.
void board16_init();
