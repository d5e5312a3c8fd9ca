// Zaxxon-family driver: the boards selected by `boardz` (kinds 1-6) with a ZX32
// game-data packet.
//
// What it models: the main Z80 (separate opcode image) and on kind 3 the sound Z80,
// run line by line in slices of 32 cycles (192 a line, 264 lines a frame at
// 3,041,250 Hz); the memory maps of both CPUs, the control latches, scroll, coin
// latch, kind-3 sprite DMA, the sample PPI and the recorded sounds (kinds 1-4), the
// two tone chips of kind 3, the universal sound board of kinds 5 and 6; the picture
// composed line by line (background picture, sprites, characters) into a 264 x 256
// line buffer of colour indexes (512 = blank); inputs, dials, coins; the 22050 Hz
// audio ring; the exit reports and the ZSTATE.BIN dump.
//
// Public calls (besides the seam calls of boards8.h: zaxxon_run_frame,
// zaxxon_map_inputs, zaxxon_audio_pull, zaxxon_screen_width/height):
// zaxxon_palette_word, zaxxon_run_cpu, zaxxon_mem_read/write, zaxxon_sound_read/write,
// zaxxon_ppi_write, zaxxon_usb_command, zaxxon_compose_line, zaxxon_draw_sprites,
// zaxxon_exit_report, zaxxon_sound_report, zaxxon_init.
//
// Not emulated: the analog sound circuits of kinds 1-4 beyond the recorded sounds;
// the CPUs' port spaces (reads 0xFF, writes dropped); save states (refused by the
// core). The sprite geometry (code in byte 1 masked to the packet's sprite count,
// colour in byte 2 bits 4-0, horizontal flip byte 2 bit 6, vertical flip byte 2 bit 7,
// x in byte 3) and the kind-5 dial addresses (0xC008 dial 1, 0xC00C dial 2) are this
// driver's own choices.
#pragma once

#include <cstdint>

#include "boards8/boards8.h"
#include "boards8/common/audio_ring.h"
#include "boards8/common/sn76489.h"
#include "boards8/recorded/pcm_container.h"
#include "boards8/usb/usb.h"
#include "boards8/z80_slice.h"

inline constexpr int32_t ZAXXON_LINES = 264;
inline constexpr uint16_t ZAXXON_BLANK = 512;

struct ZaxxonBoard {
  // Memory images: the main CPU's data and opcode images lie side by side so the
  // opcode space is a fixed distance from the data image.
  uint8_t main_mem[65536];
  uint8_t main_ops[65536];
  uint8_t sound_mem[65536];
  uint8_t video_ram[1024];
  uint8_t color_ram[1024];
  uint8_t sprite_ram[256];
  uint32_t latch[2];       // control latch A (0) and B (1), one bit per address
  uint32_t scroll;         // 11 bits
  uint8_t coin_latch;      // 3 bits
  uint8_t vblank_irq;
  uint8_t sound_irq;
  uint8_t sound_latch;     // kind 3
  uint8_t dma[4];          // kind 3 DMA registers
  uint32_t dma_bytes;
  uint32_t dial_counter;   // kind 5: the counter read at 0xC80A
  // Processors.
  Z80SliceCpu cpu[2];
  uint32_t sound_phase, sound_received;   // kind 3 sound CPU clock
  uint32_t usb_phase;                     // kinds 5, 6: 8035 cycle conversion
  UsbBoard usb;
  // Sound: PPI, recorded sounds, tone chips, ring.
  uint8_t ppi[4];          // ports A, B, C and the control register
  PcmContainer pcm;
  PcmChannel channels[12];
  int32_t homing_volume;   // channels 10 and 11, thousandths
  uint32_t triggers;
  Sn76489State psg[2];     // kind 3 tone chips
  uint32_t psg_writes;
  uint32_t sample_phase;
  BoardAudioRing ring;
  int8_t last_pulled;
  uint32_t produced, clipped, underrun;
  // Video.
  uint16_t lines[ZAXXON_LINES][256];
  uint8_t background[4096][256];
  uint8_t sprite_start[512];
  int32_t scalar;          // VLD_Z_SCALAR: the reference composition
  // Inputs.
  uint8_t prev_coins;
  int32_t dial[2];
  // Run state and statistics.
  int32_t ready;
  uint32_t frames;
  uint32_t errors;
  int32_t invalid_reported;
  uint32_t video_writes;
};

extern ZaxxonBoard zaxxon;

uint32_t zaxxon_palette_word(uint32_t n);
void zaxxon_run_cpu(int32_t cycles, int32_t cpu, int32_t irq);
uint32_t zaxxon_mem_read(uint32_t address);
void zaxxon_mem_write(uint32_t address, uint32_t value);
uint32_t zaxxon_sound_read(uint32_t address);
void zaxxon_sound_write(uint32_t address, uint32_t value);
void zaxxon_ppi_write(uint32_t reg, uint32_t value);
void zaxxon_usb_command(uint32_t value);
uint8_t zaxxon_player_input(int32_t player);
int32_t zaxxon_dial_read(int32_t dial);
// Composes line L (16-239) into zaxxon.lines[L]; reference or fast by zaxxon.scalar.
void zaxxon_compose_line(int32_t line);
// The reference sprite painter: the 32 sprites of line L with flip d into row.
void zaxxon_draw_sprites(uint16_t* row, int32_t line, int32_t d);
void zaxxon_build_background();
void zaxxon_exit_report();
void zaxxon_sound_report();
// One output sample before clipping (recorded sounds, tone chips, sound board).
int32_t zaxxon_sample();
// Start state of the whole board (tests and the first frame).
void zaxxon_init();
