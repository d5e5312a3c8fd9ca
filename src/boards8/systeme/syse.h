// System E (kinds 1-8) and the SG-1000 class (kinds 9 and above) on one driver.
//
// What it models: the "SGE1" packet; one Z80 (System E fetches opcodes from a
// decrypted image) with the banked program ROM, RAM, the display-processor window
// and the port map (sys_mem/port handlers); two 315-5124-type display processors
// overlaid (System E) or one TMS9918-type (SG-1000 class) with their port protocol,
// line counters, interrupts and per-line rendering; the 8255 with the paddle and
// trackball converters; one or two SN76489-type tone chips at 22050 Hz into the audio
// ring; the exit report, "ESTATE.BIN" and the VLD_E_TRACE input trace.
//
// Public calls: syse_run_frame, syse_init, syse_audio_pull, syse_map_inputs,
// syse_screen_width/height, syse_palette_word, syse_report, the bus handlers
// (syse_mem_read/write, syse_port_in/out, syse_input_port, syse_vdp_write,
// syse_vdp_read, syse_ppi_write, syse_ppi_port_c), syse_vdp_render_line,
// syse_render_line, syse_reset_state (tests).
// Switches: VLD_VDP_REFERENCE44 and VLD_GFX_SCALAR select the plain per-pixel
// rendering paths; the pictures are the same.
//
// Not emulated: save states (refused by the core); the display processors' modes
// other than those described (the 315-5124's legacy TMS modes, 224/240-line modes),
// sprite zoom artefacts, mid-line register changes (a line is rendered whole after
// its slices).
#pragma once

#include <cstdint>

#include "boards8/common/audio_ring.h"
#include "boards8/common/sn76489.h"
#include "cpuz80/z80.h"

// One display processor; this is also its record in "ESTATE.BIN" (32852 bytes, the
// integers little-endian).
struct SysEVdp {
    uint8_t vram[32768];      // the TMS9918 type uses the first 16384 bytes
    uint8_t cram[32];         // 16 background, 16 sprite colours (--BBGGRR)
    uint8_t regs[16];
    uint32_t address;         // 14 bits
    uint32_t code;            // bits 6-7 of the second control byte
    uint32_t first;           // first control byte
    uint32_t latch;           // 1 after a first control byte
    uint32_t read_buffer;
    uint32_t status;          // bit 7 frame, bit 6 overflow, bit 5 collision; TMS: 0-4 sprite
    uint32_t line_counter;
    uint32_t line_irq;
    uint32_t page;            // 0 or 16384: the half of video RAM in use
};
static_assert(sizeof(SysEVdp) == 32852, "SysEVdp is the dump record");

struct SysEState {
    uint8_t mem[0x20000];     // memory image, then the opcode image
    Z80Context context;
    uint32_t iff2, ticks, errors;
    int32_t carry;            // cycles run beyond the last slice (negative: short of it)
    uint32_t frames, line;
    SysEVdp vdp[2];           // A, B (B only on System E)
    uint32_t reg9[2];         // register 9 as taken at line 0
    uint32_t bank;            // port 0xF7
    uint32_t video_writes, psg_writes;
    uint32_t ppi[4];          // A, B, C, control
    uint32_t last_c;          // last port C output
    Sn76489State chip[2];
    uint32_t sample_phase;
    BoardAudioRing ring;
    // inputs
    int32_t paddle, fire, converter, busy;
    uint32_t tb_buttons, tb_x, tb_y, tb_x_ref, tb_y_ref, toggle_x, toggle_y;
    uint32_t dx, dy, buttons;  // latched for the game
    uint8_t frame[192 * 256];
    uint32_t initialised;
};

extern SysEState syse;

void syse_init();
void syse_reset_state();
void syse_report();
bool syse_sg1000();

uint32_t syse_mem_read(uint32_t address, Z80MemRange* entry);
void syse_mem_write(uint32_t address, uint32_t value, Z80MemRange* entry);
uint32_t syse_port_in(uint32_t port, Z80PortRange* entry);
void syse_port_out(uint32_t port, uint32_t value, Z80PortRange* entry);
uint32_t syse_input_port(uint32_t index);
void syse_vdp_write(uint32_t processor, uint32_t port, uint32_t value);
uint32_t syse_vdp_read(uint32_t processor, uint32_t port);
void syse_ppi_write(uint32_t index, uint32_t value);
void syse_ppi_port_c(uint32_t value);
int32_t syse_sample();

// Rendering: one 315-5124 line into its line buffers; a whole frame-buffer line
// (the System E overlay or the TMS9918 line).
void syse_vdp_render_line(uint32_t processor, int32_t line);
void syse_render_line(int32_t line);
uint32_t syse_palette_word(uint32_t n);
