// Bus handlers of the dedicated board types 1-11 (two Z80s on build 2): the eight
// catch-all handlers (memory read/write and port in/out of the main and the second
// CPU), each installed as the single entry of its range list, and the devices they
// share: two 8255s, the sound chips' register latches, the mailboxes of types 8/9, the
// address latch of type 1, the ADPCM stream of types 6/7 and the bank switches.
//
// Public calls: boardd_main_read/write, boardd_cpu2_read/write, boardd_main_port_in/
// out, boardd_cpu2_port_in/out, boardd_ppi_write, boardd_ay_read, boardd_ay_write,
// boardd_ppi_reset, boardd_select_bank, boardd_bus_lists (the four lists of a CPU
// role), boardd_t1_11_init.
//
// Not here: the stack-handler boards (z80bus.h); type 12's memory map (with the Turbo
// family).
#pragma once

#include <cstdint>

#include "cpuz80/z80.h"

extern uint8_t boardd_ay_latch[2];           // selected register of sound chip 0 and 1
extern uint8_t boardd_mailbox_to_cpu2[4];    // types 8/9 port mailboxes
extern uint8_t boardd_mailbox_to_main[4];
extern uint32_t boardd_address_latch;        // type 1: low 12 address bits of the last latched write
extern uint8_t boardd_flip_x, boardd_flip_y; // types 1 and 2 screen flips
struct BoarddAdpcmStream {
    uint32_t position;   // nibble position in packet region 11
    uint32_t playing;
};
extern BoarddAdpcmStream boardd_adpcm_stream;   // types 6/7

uint32_t boardd_main_read(uint32_t address);
void boardd_main_write(uint32_t address, uint32_t value);
uint32_t boardd_cpu2_read(uint32_t address);
void boardd_cpu2_write(uint32_t address, uint32_t value);
uint32_t boardd_main_port_in(uint32_t port);
void boardd_main_port_out(uint32_t port, uint32_t value);
uint32_t boardd_cpu2_port_in(uint32_t port);
void boardd_cpu2_port_out(uint32_t port, uint32_t value);

void boardd_ppi_write(uint32_t reg, uint32_t ppi, uint32_t value);
// The PPI image's reset state: every port 0 but port C of PPI 0 (0x80), both controls
// 0x9B (every port an input). The start state, and what the type 21 and 23 watchdogs
// put back.
void boardd_ppi_reset();
uint32_t boardd_ay_read(uint32_t chip);
void boardd_ay_write(uint32_t chip, uint32_t value);
void boardd_select_bank(uint32_t page);

// The range lists of a CPU role (0 main, 1 second), for the frame runner's contexts.
struct BoarddBusLists {
    Z80MemRange* read;
    Z80MemRange* write;
    Z80PortRange* in;
    Z80PortRange* out;
};
BoarddBusLists boardd_bus_lists(int32_t cpu);
// The same lists routed to the stack-handler boards' byte maps (types 13-27).
BoarddBusLists boardd_byte_map_lists();

// Start state of the devices above (the PPIs in their reset state).
void boardd_t1_11_init();
