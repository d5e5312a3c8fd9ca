// G-80 raster driver: the boards selected by `boardg` (kinds 1-6) with a G833
// game-data packet.
//
// What it models: the main Z80 on the wait-state build with its opcode image and the
// security chip's write-address decoding, and on kind 6 the sound Z80; 262 lines a
// frame of six 41-cycle slices (3,867,120 Hz); the memory and port maps of both CPUs;
// the picture drawn line by line (characters, the kind 3-6 backgrounds, the kind-3
// collision) into a 224 x 256 line buffer of colour indexes 0-127; and the sound
// board of each kind: recorded sounds (kinds 1-4, GPCM containers), the kind-1 speech
// board (8035 and synthesiser), the kind-2 melody generator, the kind-4 tone bank and
// uPD7751-type processor, the kind-5 universal sound board, the kind-6 sound Z80 with
// two tone chips; the 22050 Hz ring; inputs and coins; the exit reports and GSTATE.BIN.
//
// Public calls (besides the seam calls of boards8.h: g80_run_frame, g80_map_inputs,
// g80_audio_pull, g80_screen_width/height): g80_palette_word, g80_run_cpu,
// g80_render_line, g80_background_pixel, g80_mem_read/write, g80_port_in/out,
// g80_sound_read/write, g80_ppi_write, g80_sound_port_write, g80_melody_port_write,
// g80_tone_port_write, g80_usb_control_write, g80_decrypt_address, g80_upd7751_run,
// g80_exit_report, g80_sound_report, g80_init.
//
// Not emulated: the analog sound circuits the recordings stand in for; save states
// (refused by the core). The 8035 timer step and the uPD7751-type ADDC are the MCS-48
// core's (mcs48_timer_step and its ADDC).
#pragma once

#include <cstdint>

#include "boards8/boards8.h"
#include "boards8/common/audio_ring.h"
#include "boards8/common/sn76489.h"
#include "boards8/g80/g80_speech.h"
#include "boards8/recorded/pcm_container.h"
#include "boards8/usb/usb.h"
#include "boards8/z80_slice.h"
#include "cpu8/mcs48.h"

inline constexpr int32_t G80_LINES = 262;

struct G80ToneVoice {
  uint32_t step;       // frequency in Hz
  uint32_t phase;
  uint32_t countdown;  // remaining output samples (also the amplitude)
  uint32_t level;
};

// The uPD7751-type speech processor of kind 4 around its MCS-48 core.
struct G80Upd7751 {
  Mcs48Cpu cpu;
  uint8_t program[1024];
  uint8_t command;          // 3-bit command from the main CPU
  uint8_t run_flags;        // bit 0 running; bit 1 = interrupt line inactive
  uint32_t rom_address;     // 13 bits used
  uint32_t sync_tick, sync_frac;
  uint32_t dac_phase, dac_sum, dac_count;
  int8_t ring[16384];
  uint32_t ring_read, ring_write;
  uint32_t dac_writes;
};

struct G80Board {
  uint8_t main_mem[65536];  // data image
  uint8_t main_ops[65536];  // opcode image, right after the data image
  uint8_t sound_mem[65536];
  uint8_t palette_ram[128]; // 64 character colours, then 64 background colours
  uint16_t lines[224][256];
  uint8_t control;          // port 0xBF (0x43 on kind 6)
  int32_t line;             // the current line
  uint8_t vblank;           // 1 on line 224 only
  uint8_t flip;             // control bit 0 latched at line 224
  uint8_t irq;              // CPU 0 interrupt request
  uint8_t sound_irq, sound_nmi;
  int32_t render_next;      // kind 3: next line to render
  // Background board.
  uint32_t bg_enable, bg_bank;
  int32_t bg_h, bg_v;
  uint8_t bg_control, bg_colour_base, collision;
  int32_t scalar;           // VLD_GFX_SCALAR: the reference composition
  // Processors.
  Z80SliceCpu cpu[2];
  uint32_t sound_phase, sound_count;   // kind 6 sound CPU clock
  uint32_t mcs48_phase;                // kinds 1 and 5
  UsbBoard usb;                        // kind 5 (program in sound_ram)
  uint8_t sound_ram[4096];
  Mcs48Cpu speech_cpu;                 // kind 1
  SpeechSynth speech;
  uint8_t speech_command_flag;
  uint8_t port38, port3b;
  G80Upd7751 upd;                      // kind 4
  // Sound side.
  uint32_t ppi[4];          // ports A, B, C, control word
  uint32_t prev[2];         // previous values of sound channels 0 and 1
  uint8_t port_c_bit7;      // kind 6
  PcmContainer pcm;
  PcmChannel voices[12];
  uint32_t triggers;
  uint32_t rate_step;       // kind 1 pitch counter 0-9
  // Kind 2 melody generator.
  uint32_t melody_address;  // 11 bits: page x 128 + step
  uint8_t melody_byte;
  uint8_t prev_port_b;
  uint32_t melody_counter, tone_count, clock_phase, step_timer;
  // Kind 4 tone bank.
  G80ToneVoice tones[12];
  uint32_t tone_mask, tone_bank;
  // Kind 6 tone chips.
  Sn76489State psg[2];
  uint32_t psg_writes;
  // Output ring.
  BoardAudioRing ring;
  int8_t last_pulled;
  uint32_t sample_phase;
  uint32_t produced, clipped, underrun;
  // Inputs.
  uint8_t inputs[5];
  uint8_t prev_system;
  uint8_t coin_frames[2];
  // Statistics.
  int32_t ready;
  uint32_t frames, errors, mem_writes, port_writes;
  int32_t invalid_reported;
};

extern G80Board g80;

uint32_t g80_palette_word(uint32_t n);
void g80_run_cpu(int32_t cpu, int32_t cycles);
void g80_render_line(int32_t line);
uint32_t g80_background_pixel(int32_t x, int32_t line);
uint32_t g80_mem_read(uint32_t address);
void g80_mem_write(uint32_t address, uint32_t value);
uint32_t g80_port_in(uint32_t port);
void g80_port_out(uint32_t port, uint32_t value);
uint32_t g80_sound_read(uint32_t address);
void g80_sound_write(uint32_t address, uint32_t value);
void g80_ppi_write(uint32_t reg, uint32_t value);
void g80_sound_port_write(uint32_t channel, uint32_t value);
void g80_melody_port_write(uint32_t value);
void g80_tone_port_write(uint32_t value);
void g80_usb_control_write(uint32_t value);
// The low address byte as the security chip turns it for a write made by LD (nn),A
// whose opcode lies at key.
uint32_t g80_decrypt_address(uint32_t chip, int32_t key, uint32_t address);
// Catches the kind-4 speech processor up to the main CPU's cycle total tick.
void g80_upd7751_run(uint32_t tick);
void g80_exit_report();
void g80_sound_report();
// Sound board parts (g80_sound.cpp).
void g80_sound_init();
int32_t g80_sample();
void g80_ring_push(int32_t g);
void g80_speech_board_run(int32_t cycles);
// Start state of the whole board (tests and the first frame).
void g80_init();
