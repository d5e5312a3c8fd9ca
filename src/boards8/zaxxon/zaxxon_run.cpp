// Zaxxon family: first-frame set-up, the frame of 264 lines, the CPU slices, inputs
// and the palette words.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/zaxxon/zaxxon.h"
#include "boards8/common/frame_transfer.h"
#include "boards8/zaxxon/zaxxon_sound.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "core/exit.h"
#include "platform/platform.h"
#include "video/vid_rows.h"

ZaxxonBoard zaxxon;

namespace {

constexpr uint32_t kMainHz = 3041250;

// The main CPU fetches opcodes at this distance from its data image: the two images'
// places in the board record (a difference of pointers into two arrays is undefined).
constexpr int32_t kOpcodeOffset = static_cast<int32_t>(offsetof(ZaxxonBoard, main_ops) - offsetof(ZaxxonBoard, main_mem));

// Each list holds one full range and its end marker. They are static because the CPU contexts keep
// pointers to them between frames.
Z80MemRange main_read[2], main_write[2], sound_read_list[2], sound_write_list[2];

uint32_t main_read_fn(uint32_t a, Z80MemRange*) { return zaxxon_mem_read(a); }
void main_write_fn(uint32_t a, uint32_t v, Z80MemRange*) { zaxxon_mem_write(a, v); }
uint32_t sound_read_fn(uint32_t a, Z80MemRange*) { return zaxxon_sound_read(a); }
void sound_write_fn(uint32_t a, uint32_t v, Z80MemRange*) { zaxxon_sound_write(a, v); }

void setup() {
  ZaxxonBoard& z = zaxxon;
  const uint8_t* p = zaxxon_packet;
  std::memcpy(z.main_mem, p + 0x40, 65536);
  std::memcpy(z.main_ops, p + 0x10040, 65536);
  std::memcpy(z.sound_mem, p + 0x20040, 16384);
  z80_slice_range(main_read, main_read_fn);
  z80_slice_range(main_write, main_write_fn);
  z80_slice_range(sound_read_list, sound_read_fn);
  z80_slice_range(sound_write_list, sound_write_fn);
  // The port lists stay empty: reads give 0xFF, writes are dropped.
  z80_slice_prepare(z80_builds[1], z.cpu[0], z.main_mem, main_read, main_write, nullptr, nullptr);
  z80_slice_prepare(z80_builds[1], z.cpu[1], z.sound_mem, sound_read_list, sound_write_list, nullptr, nullptr);
  zaxxon_sound_init();
  z.ppi[3] = 0x9B;
  // Must follow the copy into sound_mem, which holds the 8035's program on kinds 5 and 6 and the
  // sound Z80's on kind 3.
  usb_init(&z.usb, z.sound_mem);
  zaxxon_build_background();
  // Two tables of 256, one per flip state, wrapped to 8 bits: y = 0 gives 239 in the first and 241
  // in the second, and y = 15 gives 0 in the second.
  for (int32_t y = 0; y < 256; y++) {
    z.sprite_start[y] = static_cast<uint8_t>(239 - y);
    z.sprite_start[256 + y] = static_cast<uint8_t>(y - 15);
  }
  z.scalar = std::getenv("VLD_Z_SCALAR") != nullptr;
  // Zero is a valid colour index, so rows that are not composed need the blank value written
  // explicitly.
  for (auto& row : z.lines)
    for (uint16_t& px : row) px = ZAXXON_BLANK;
  boardd_native_frame[4] = &z.lines[16][0];  // the 224 visible rows
  emu_register_exit_handler(zaxxon_exit_report);
  // Set last: zaxxon_run_frame uses it to run setup once, and zaxxon_map_inputs to hold back the
  // NMI until the CPU context exists.
  z.ready = 1;
}

void trace_cpu0() {
  ZaxxonBoard& z = zaxxon;
  // The frame test comes first, so the environment is looked up only in the first two frames.
  if (z.frames > 2 || !std::getenv("VLD_Z_TRACE")) return;
  FILE* f = std::fopen("CPU.TXT", "a");
  if (!f) return;
  std::fprintf(f, "%lu %04x SP=%04x iff=%u irq=%u lat=%02x\n", static_cast<unsigned long>(z.cpu[0].total),
               z.cpu[0].context.pc, z.cpu[0].context.sp, z.cpu[0].context.iff1, z.vblank_irq, z.latch[0]);
  std::fclose(f);
}

void first_line_sound() {
  ZaxxonBoard& z = zaxxon;
  // Kinds 5 and 6 have no recorded sounds. The counts match the samples ppi_edges can start: 0-4
  // on kind 3, 0-11 on the others.
  if (zaxxon_board_kind <= 4) {
    const bool congo = zaxxon_board_kind == 3;
    pcm_container_load(&z.pcm, PathSettings.samples_folder, congo ? "CONGO.PCM" : "ZAXXON.PCM", PCM_ZAXXON,
                       congo ? 5 : 12);
  }
  emu_register_exit_handler(zaxxon_sound_report);
}

}  // namespace

void zaxxon_init() {
  // Release the samples before the memset, which would wipe the container's record of them.
  pcm_container_free(&zaxxon.pcm);
  std::memset(&zaxxon, 0, sizeof zaxxon);
  // The same level ppi_edges computes when both volume bits are 0.
  zaxxon.homing_volume = 500;
}

int32_t zaxxon_screen_width() { return 224; }
int32_t zaxxon_screen_height() { return 256; }

uint32_t zaxxon_palette_word(uint32_t n) {
  // The blank index 512 fails this range check and so becomes colour word 0.
  if (n > 511 || !zaxxon_packet) return 0;
  const uint8_t* e = zaxxon_packet + 0x60240 + 4 * n;
  // The 8-bit components are cut to 5, 6 and 5 bits, so 0xFF, 0xFF, 0xFF becomes 31, 63, 31.
  return vid_palette_word(e[0] >> 3, e[1] >> 2, e[2] >> 3);
}

void zaxxon_run_cpu(int32_t cycles, int32_t cpu, int32_t irq) {
  ZaxxonBoard& z = zaxxon;
  const Z80BuildApi& b = z80_builds[1];
  Z80SliceCpu& c = z.cpu[cpu];
  // Both CPUs share one build, so enter and leave must bracket each slice, and the interrupt mode
  // below is valid only after enter.
  z80_slice_enter(b, c, cpu == 0 ? kOpcodeOffset : 0);
  // A request refused while IFF1 is clear stays set and is offered again next slice. Acceptance
  // clears the sound request here, whereas the main one waits for its enable bit to be written 0.
  if (irq && z80_slice_accept(b, c, false, b.instance->context.int_mode == 2 ? 19 : 13) && cpu == 1) {
    z.sound_irq = 0;
  }
  const uint32_t result = z80_slice_run(b, c, cycles, true);
  if (result != Z80_OUT_OF_CYCLES) {
    // Only the first invalid opcode is printed, but errors counts each slice that ends on one.
    if (!z.invalid_reported) std::fprintf(stderr, "Z invalid opcode cpu=%u PC=%04x\n", cpu, result & 0xFFFF);
    z.invalid_reported = 1;
    z.errors++;
  }
  z80_slice_leave(b, c);
  if (cpu == 0) trace_cpu0();
}

void zaxxon_run_frame(int32_t) {
  ZaxxonBoard& z = zaxxon;
  if (!zaxxon_packet) return;
  if (!z.ready) setup();
  z.frames++;
  const int32_t kind = zaxxon_board_kind;
  for (int32_t line = 0; line < ZAXXON_LINES; line++) {
    if (line == 240) {
      const bool enable = kind == 3 ? (z.latch[0] >> 7) & 1 : z.latch[1] & 1;
      if (enable) z.vblank_irq = 1;
    }
    for (int s = 0; s < 6; s++) {
      zaxxon_run_cpu(32, 0, z.vblank_irq);
      if (kind == 3) {
        // This is 32 x 4,000,000: dividing by the main clock gives 42 or 43 sound cycles per 32
        // main cycles, and the kept remainder prevents drift.
        z.sound_phase += 128000000u;
        const uint32_t cycles = z.sound_phase / kMainHz;
        z.sound_phase -= cycles * kMainHz;
        z.sound_received += cycles;
        // The sound interrupt is requested once per 16384 sound cycles, about 244 times a second;
        // the excess carries into the next period.
        if (z.sound_received > 16383) {
          z.sound_received -= 16384;
          z.sound_irq = 1;
        }
        zaxxon_run_cpu(static_cast<int32_t>(cycles), 1, z.sound_irq);
      }
    }
    // Composed after the line's six slices, so a scroll or sprite write made during a line already
    // shows in it.
    if (line >= 16 && line < 240) zaxxon_compose_line(line);
    if (kind >= 5) {
      // This is 192 x 400,000, which gives the 8035 25 or 26 machine cycles a line.
      z.usb_phase += 76800000u;
      const uint32_t cycles = z.usb_phase / kMainHz;
      z.usb_phase -= cycles * kMainHz;
      usb_run(&z.usb, static_cast<int32_t>(cycles));
    }
    // Has to come before the sample loop, so the recorded sounds are loaded when the first sample
    // is mixed.
    if (z.frames == 1 && line == 0) first_line_sound();
    z.sample_phase += 192u * 22050u;
    // A line is worth about 1.39 samples, so one or two are pushed and the remainder carries over.
    while (z.sample_phase >= kMainHz) {
      z.sample_phase -= kMainHz;
      zaxxon_ring_push(zaxxon_sample());
    }
  }
}

uint8_t zaxxon_player_input(int32_t player) {
  // The board reads its controls active high.
  return static_cast<uint8_t>(~boards8_input_byte(player ? BOARDS8_INPUT_P2 : BOARDS8_INPUT_P1));
}

int32_t zaxxon_dial_read(int32_t dial) {
  // At most 127 counts per read; the rest stays for the next read.
  int32_t& d = zaxxon.dial[dial & 1];
  // A dial holding 100 returns it all at once; one at -128 returns -127, then -1.
  int32_t step = d > 127 ? 127 : d < -127 ? -127 : d;
  d -= step;
  return step;
}

void zaxxon_map_inputs() {
  ZaxxonBoard& z = zaxxon;
  const int32_t kind = zaxxon_board_kind;
  const uint8_t s = static_cast<uint8_t>(~boards8_input_byte(BOARDS8_INPUT_SYSTEM));
  // Packs system bits 0, 1 and 3 into coin bits 0, 1 and 2.
  const uint8_t coins = static_cast<uint8_t>((s & 3) | ((s >> 1) & 4));
  const uint8_t rising = coins & ~z.prev_coins;
  // Only a new press with its latch A enable set is latched, so a held coin counts once.
  z.coin_latch |= rising & z.latch[0] & 7;
  z.prev_coins = coins;
  // The third coin input also raises an NMI, whatever its enable bit. The 11 cycles go into the
  // carry and shorten the next slice.
  if ((rising & 4) && z.ready) {
    const Z80BuildApi& b = z80_builds[1];
    z80_slice_enter(b, z.cpu[0], kOpcodeOffset);
    z80_slice_accept(b, z.cpu[0], true, 11);
    z80_slice_leave(b, z.cpu[0]);
  }
  if (kind != 5 && kind != 6) return;
  // The first bit adds and the second subtracts, so holding both directions cancels out.
  const int32_t first = kind == 6 ? 2 : 6, second = kind == 6 ? 1 : 7;
  auto keys = [&](uint8_t player) {
    const uint8_t pressed = static_cast<uint8_t>(~player);
    return ((pressed >> first) & 1) - ((pressed >> second) & 1);
  };
  // Keeps a dial that the program is not reading from piling up motion.
  auto clamp = [](int32_t v) { return v > 127 ? 127 : v < -128 ? -128 : v; };
  int32_t motion = 0;
  if (GameControls.mouse_enabled) {
    int32_t dx = 0, dy = 0, buttons = 0;
    inp_mouse_poll(&dx, &dy, &buttons);
    dx = dx > 1000 ? 1000 : dx < -1000 ? -1000 : dx;
    // The gain is a percentage: 10 counts at gain 150 add 15.
    motion = dx * GameControls.mouse_gain / 100;
    // Input bytes are active low, so clearing the bit means pressed.
    if (buttons & 1) boards8_input_clear_bits(BOARDS8_INPUT_P1, 0x01);
  }
  int32_t axes[6] = {};
  if (inp_joy_read_analog(axes)) motion += axes[kind == 6 ? 2 : 0] / 32;
  // Mouse and stick move only the first dial; the second has keys alone, at 3 counts a call.
  z.dial[0] = clamp(z.dial[0] + motion + 3 * keys(boards8_input_byte(BOARDS8_INPUT_P1)));
  z.dial[1] = clamp(z.dial[1] + 3 * keys(boards8_input_byte(BOARDS8_INPUT_P2)));
}
