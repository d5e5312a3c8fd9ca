// G-80 raster: first-frame set-up, the frame of 262 lines, the CPU slices, inputs,
// palette words, and the exit reports with GSTATE.BIN.
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>

#include "boards8/common/frame_transfer.h"
#include "boards8/g80/g80.h"
#include "core/config/settings.h"
#include "core/exit.h"
#include "platform/files.h"
#include "video/vid_rows.h"

// Shared state of the CPU slices, the picture and the sound code. Clearing it in g80_init also
// clears ready, which makes the next frame call setup again.
G80Board g80;

namespace {

// 262 lines at 60 frames a second give 262 * 60 = 15720. The accumulators in g80_run_frame divide
// by this and keep the remainder, so fractions of a cycle or sample carry over to later lines.
constexpr uint32_t kLinesPerSecond = 15720;

Z80MemRange main_read[2], main_write[2], sound_read_list[2], sound_write_list[2];
Z80PortRange port_in_list[2], port_out_list[2];

uint32_t main_read_fn(uint32_t a, Z80MemRange*) { return g80_mem_read(a); }
void main_write_fn(uint32_t a, uint32_t v, Z80MemRange*) { g80_mem_write(a, v); }
uint32_t sound_read_fn(uint32_t a, Z80MemRange*) { return g80_sound_read(a); }
void sound_write_fn(uint32_t a, uint32_t v, Z80MemRange*) { g80_sound_write(a, v); }
uint32_t port_in_fn(uint32_t p, Z80PortRange*) { return g80_port_in(p); }
void port_out_fn(uint32_t p, uint32_t v, Z80PortRange*) { g80_port_out(p, v); }

// CPU 0 uses build 2 and CPU 1 build 1. Prepare, enter, run and leave take the build from here, so
// a CPU context stays with one core.
const Z80BuildApi& build(int32_t cpu) { return z80_builds[cpu == 0 ? 2 : 1]; }

// CPU 0 has separate 64 KB images for data and opcodes, and this is the distance between them. CPU
// 1 has a single image, hence 0. Both arrays must stay members of G80Board.
int32_t opcode_offset(int32_t cpu) { return cpu == 0 ? static_cast<int32_t>(offsetof(G80Board, main_ops) - offsetof(G80Board, main_mem)) : 0; }

// Needs a loaded packet, because the memory images are copied from it; g80_run_frame checks that
// first.
void setup() {
  G80Board& g = g80;
  const uint8_t* p = g80_packet;
  std::memcpy(g.main_mem, p + 0x80, 65536);
  std::memcpy(g.main_ops, p + 0x10080, 65536);
  std::memcpy(g.sound_mem, p + 0x20080, 16384);
  z80_slice_range(main_read, main_read_fn);
  z80_slice_range(main_write, main_write_fn);
  z80_slice_range(sound_read_list, sound_read_fn);
  z80_slice_range(sound_write_list, sound_write_fn);
  z80_slice_range(port_in_list, port_in_fn);
  z80_slice_range(port_out_list, port_out_fn);
  z80_slice_prepare(build(0), g.cpu[0], g.main_mem, main_read, main_write, port_in_list, port_out_list);
  z80_slice_prepare(build(1), g.cpu[1], g.sound_mem, sound_read_list, sound_write_list, port_in_list, port_out_list);
  g80_sound_init();
  static const char* const files[5] = {nullptr, "ASTROB.PCM", "005.PCM", "SPACEOD.PCM", "MONSTERB.PCM"};
  static const uint32_t counts[5] = {0, 16, 7, 11, 2};
  // Kinds outside 1-4 have no sample file, and the test also keeps the table index in range.
  if (g80_board_kind >= 1 && g80_board_kind <= 4) {
    pcm_container_load(&g.pcm, PathSettings.samples_folder, files[g80_board_kind], PCM_G80, counts[g80_board_kind]);
  }
  g.scalar = std::getenv("VLD_GFX_SCALAR") != nullptr;
  boardd_native_frame[3] = &g.lines[0][0];
  emu_register_exit_handler(g80_exit_report);
  emu_register_exit_handler(g80_sound_report);
  g.ready = 1;
}

}  // namespace

void g80_init() {
  // The samples are freed before the memset, which would otherwise wipe the pointers to them.
  pcm_container_free(&g80.pcm);
  std::memset(&g80, 0, sizeof g80);
}

int32_t g80_screen_width() { return 224; }
int32_t g80_screen_height() { return 256; }

uint32_t g80_palette_word(uint32_t n) {
  if (!g80_packet) return 0;
  n &= 0x7F;  // the renderer's indexes are 0-127; nothing past the colour table is read
  // Normally the palette RAM picks one of the colour table's entries. On kind 3 the background
  // indexes 64-127 bypass the RAM and use fixed entries 256-319: n = 64 gives 192 + 64 = 256.
  const uint32_t entry = (g80_board_kind == 3 && n >= 64) ? 192 + n : g80.palette_ram[n];
  const uint8_t* e = g80_packet + 0x70080 + 4 * entry;
  // Eight-bit components are cut to 5, 6 and 5 bits.
  return vid_palette_word(e[0] >> 3, e[1] >> 2, e[2] >> 3);
}

void g80_run_cpu(int32_t cpu, int32_t cycles) {
  G80Board& g = g80;
  const Z80BuildApi& b = build(cpu);
  Z80SliceCpu& c = g.cpu[cpu];
  z80_slice_enter(b, c, opcode_offset(cpu));
  if (cpu == 0) {
    // A request that is not accepted stays pending for the next slice. The kind is tested after
    // the accept call, so kind 6 takes the interrupt too, but acceptance does not clear its
    // request.
    if (g.irq && z80_slice_accept(b, c, false, 19) && g80_board_kind != 6) g.irq = 0;
  } else {
    if (g.sound_nmi) {
      z80_slice_accept(b, c, true, 11);
      // The NMI request is dropped after one attempt, whereas sound_irq below waits until it is
      // accepted.
      g.sound_nmi = 0;
    }
    if (g.sound_irq && z80_slice_accept(b, c, false, 13)) g.sound_irq = 0;
  }
  // A status read's 200 cycles stay owed to the next slice (the carry), not run.
  const uint32_t result = z80_slice_run(b, c, cycles, false);
  // The low 16 bits of the result hold the address to report. Each failing slice is counted, but
  // only the first is printed, and the frame goes on.
  if (result != Z80_OUT_OF_CYCLES) {
    if (!g.invalid_reported) std::fprintf(stderr, "G80 invalid opcode cpu=%u PC=%04x\n", cpu, result & 0xFFFF);
    g.invalid_reported = 1;
    g.errors++;
  }
  z80_slice_leave(b, c);
}

void g80_run_frame(int32_t) {
  G80Board& g = g80;
  if (!g80_packet) return;
  if (!g.ready) setup();
  g.frames++;
  g.render_next = 0;
  const int32_t kind = g80_board_kind;
  for (int32_t line = 0; line < G80_LINES; line++) {
    g.line = line;
    g.vblank = line == 224;
    if (line == 224) {
      // Character flip is latched once a frame, after the last visible line, so a control write
      // cannot turn the picture halfway down.
      g.flip = g.control & 1;
      if (kind == 6 || (g.control & 4)) g.irq = 1;
    }
    // Six slices of 41 cycles make 246 per line, or 246 * 15720 = 3867120 a second, the clock rate
    // g80_upd7751_run divides by. Short slices keep the processors close together.
    for (int s = 0; s < 6; s++) {
      g80_run_cpu(0, 41);
      if (kind == 4) g80_upd7751_run(g.cpu[0].total);
      if (kind == 6) {
        g.sound_phase += 4000000;
        // There are 6 * 15720 = 94320 slices a second, so a 4 MHz CPU gets 42 or 43 cycles in
        // each. The first slice runs 42 and carries 38560.
        const uint32_t cycles = g.sound_phase / 94320;
        g.sound_phase -= cycles * 94320;
        g.sound_count += cycles;
        // One interrupt per 16667 cycles, about 240 a second. Subtracting instead of zeroing keeps
        // the overshoot, so the rate does not drift.
        if (g.sound_count > 16666) {
          g.sound_count -= 16667;
          g.sound_irq = 1;
        }
        g80_run_cpu(1, static_cast<int32_t>(cycles));
      }
    }
    if (line < 224) {
      // Kind 3 draws from render_next, so lines already drawn in this frame are not drawn twice
      // and skipped ones are caught up.
      if (kind == 3) {
        while (g.render_next <= line) g80_render_line(g.render_next++);
      } else {
        g80_render_line(line);
      }
    }
    if (kind == 1 || kind == 5) {
      // 208000 or 400000 machine cycles a second, about 13 or 25 per line.
      g.mcs48_phase += kind == 1 ? 208000 : 400000;
      const uint32_t cycles = g.mcs48_phase / kLinesPerSecond;
      g.mcs48_phase -= cycles * kLinesPerSecond;
      if (kind == 1) g80_speech_board_run(static_cast<int32_t>(cycles));
      else usb_run(&g.usb, static_cast<int32_t>(cycles));
    }
    g.sample_phase += 22050;
    // One or two samples per line, taken after the processors have run it.
    while (g.sample_phase >= kLinesPerSecond) {
      g.sample_phase -= kLinesPerSecond;
      g80_ring_push(g80_sample());
    }
  }
}

void g80_map_inputs() {
  G80Board& g = g80;
  const int32_t kind = g80_board_kind;
  const uint8_t s = boards8_input_byte(BOARDS8_INPUT_SYSTEM);
  const uint8_t a = boards8_input_byte(BOARDS8_INPUT_P1);
  const uint8_t b = boards8_input_byte(BOARDS8_INPUT_P2);
  uint8_t* port = g.inputs;
  port[0] = 255;
  port[1] = 255;
  port[2] = boards8_input_byte(BOARDS8_INPUT_DIP2);
  port[3] = boards8_input_byte(BOARDS8_INPUT_DIP1);
  port[4] = 0;
  // Inputs are low when pressed. A bit is new if it is down now and was up in the previous call;
  // prev_system starts at zero, so a key held at start-up does not count as new.
  const uint8_t pressed = static_cast<uint8_t>(~s), newly = pressed & g.prev_system;
  g.prev_system = s;  // (the bits still up last frame)
  // Coins: a new press gives a pulse of three frames on port 1 bits 0 and 4.
  for (int c = 0; c < 2; c++) {
    // The count drops in the same call, so 3 gives exactly three low calls however long the key is
    // held.
    if ((newly >> c) & 1) g.coin_frames[c] = 3;
    if (g.coin_frames[c]) {
      g.coin_frames[c]--;
      port[1] &= static_cast<uint8_t>(~(c ? 0x10 : 0x01));
    }
  }
  // System bits 3, 4 and 5 replace the DIP byte with bits 0, 1 and 5 of port 2. With only bit 3
  // down, s = 0xF7 gives 0xDC | 2 | 0x20 = 0xFE.
  if (pressed & 0x38) port[2] = static_cast<uint8_t>(0xDC | ((s >> 3) & 3) | (s & 0x20));
  auto bit = [](uint8_t v, int from, int to) { return static_cast<uint8_t>(((v >> from) & 1) << to); };
  const uint8_t q = static_cast<uint8_t>(~b);
  if (kind == 3) {
    port[2] = static_cast<uint8_t>((port[2] & 0x23) | bit(a, 1, 2) | bit(a, 0, 3) | bit(a, 5, 4) | 0xC0);
    // Unlike port 2, these bits are high when pressed: a = 0xBF (bit 6 down) gives 1.
    port[4] = static_cast<uint8_t>(((~a >> 6) & 3) + 4 * ((~a >> 4) & 1));
  } else {
    // Directions take over bits 2, 3 and 6, but the result is stored only while a direction or
    // fire is held. Otherwise the DIP value shows through.
    const uint8_t computed = static_cast<uint8_t>((port[2] & ~0x4C) | bit(a, 7, 2) | bit(a, 6, 6) | bit(a, 0, 3));
    if ((~a) & 0xC1) port[2] = computed;
    const uint8_t fire = kind == 1 ? 0x02 : 0x10;
    // Fire also pulls bit 7 low and keeps the directions, since it starts from the same computed
    // byte.
    if ((~a) & fire) port[2] = computed & 0x7F;
    if (kind != 1 && !(a & 0x20)) port[1] &= 0xBF;
    // q is inverted, so a pressed key reads 1 here; kind 6 inverts again and reads 0.
    if (kind == 1) port[4] = static_cast<uint8_t>((q & 0xC0) | bit(q, 1, 4) | bit(q, 0, 5));
    else if (kind == 6) port[4] = static_cast<uint8_t>(~(bit(q, 7, 0) | bit(q, 6, 1) | bit(q, 0, 2) | ((q >> 1) & 0x18)));
    else port[4] = static_cast<uint8_t>(bit(q, 4, 4) | bit(q, 5, 3) | bit(q, 0, 5) | (q & 0xC0));
  }
  // A new press of system bit 2 goes straight to the main CPU as an NMI. It needs ready, because
  // setup prepares the CPU context.
  if (((newly >> 2) & 1) && g.ready) {
    const Z80BuildApi& bapi = build(0);
    z80_slice_enter(bapi, g.cpu[0], opcode_offset(0));
    z80_slice_accept(bapi, g.cpu[0], true, 17);
    z80_slice_leave(bapi, g.cpu[0]);
  }
}

void g80_exit_report() {
  G80Board& g = g80;
  std::fprintf(stderr,
               "G80 profile=%d frames=%lu PC=%04x soundPC=%04x errors=%lu ticks=%lu,%lu writes=%lu ports=%lu "
               "control=%02x bg=%02x,%u,%u,%u\n",
               g80_board_kind, static_cast<unsigned long>(g.frames), g.cpu[0].context.pc, g.cpu[1].context.pc,
               static_cast<unsigned long>(g.errors), static_cast<unsigned long>(g.cpu[0].total),
               static_cast<unsigned long>(g.cpu[1].total), static_cast<unsigned long>(g.mem_writes),
               static_cast<unsigned long>(g.port_writes), g.control, g.bg_enable & 0xFF, g.bg_bank,
               static_cast<uint32_t>(g.bg_h), static_cast<uint32_t>(g.bg_v));
  FILE* f = boards8_open_dump("GSTATE.BIN");
  if (!f) return;
  // The order of these writes is the layout of the dump; a reader has to follow any change.
  file_write(g.main_mem, sizeof g.main_mem, f);
  file_write(g.main_ops, sizeof g.main_ops, f);
  file_write(g.palette_ram, sizeof g.palette_ram, f);
  boards8_write_pens(f, &g.lines[0][0], 224 * 256);
  file_write(g.sound_ram, sizeof g.sound_ram, f);
  file_close(f);
}

void g80_sound_report() {
  const G80Board& g = g80;
  // Kind 5 reports its own sound CPU. Other kinds report the speech CPU, which is initialised for
  // every kind but run only on kind 1.
  const Mcs48Cpu& mcs = g80_board_kind == 5 ? g.usb.cpu : g.speech_cpu;
  std::fprintf(stderr,
               "G80SOUND produced=%lu underrun=%u clipped=%u triggers=%u missing=%u MCS48pc=%03x failed=%u "
               "instructions=%lu DAC=%u MCUfailed=%u\n",
               static_cast<unsigned long>(g.produced), g.underrun, g.clipped, g.triggers, g.pcm.missing, mcs.pc,
               mcs.failed, static_cast<unsigned long>(mcs.instructions), g.upd.dac_writes, g.upd.cpu.failed);
}
