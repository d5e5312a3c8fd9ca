// The 68000 debug monitor: command loop, register and memory dumps, run controls and
// the two graphic views of the tile memory.
#include "frontend/monitor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/frame_runner.h"
#include "core/gcs/gcs_cmd_define.h"
#include "cpu68k/m68k.h"
#include "frontend/disasm68k.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/ui_events.h"
#include "video/vid_gfx.h"

// Reads one-line commands from the standard input, runs or inspects the current 68000 and prints
// the result, or opens a graphic view of the tile memory. mon_enter wraps mon_run in the changes
// of video mode and keyboard hooks, and the switch in mon_run hands the larger commands to
// helpers. Two addresses outlive each command, so a dump or disassembly without an argument goes
// on where the last one ended; printing the registers moves the disassembly address back to the
// PC. The graphic views set their own mode, wait in view_key and end through leave_view.
uint32_t mon_disasm_address;
uint32_t mon_dump_address;

void mon_init() {
  mon_disasm_address = 0;
  mon_dump_address = 0;
}

namespace {

char line[80];  // the command line; keeps its contents from one command to the next

// A number of the argument text: 1 and the value when the parse consumed something.
bool parse(const char* arg, int base, uint32_t* out) {
  // strtoul skips leading blanks and stops at the first character that is no digit, so the newline
  // fgets leaves at the end does no harm. On failure *out keeps its old value.
  char* end = nullptr;
  unsigned long v = strtoul(arg, &end, base);
  if (end == arg) return false;
  *out = uint32_t(v);
  return true;
}

void disassemble_at_pc() {
  // mon_disassemble_one moves mon_disasm_address past the instruction it prints, so the address is
  // set again afterwards; a following u then starts at the PC and not behind it.
  mon_disasm_address = m68k_pc;
  mon_disassemble_one(stdout);
  mon_disasm_address = m68k_pc;
}

// ---- Memory dump --------------------------------------------------------------------

void dump_memory(const char* arg) {
  uint32_t a;
  if (arg && parse(arg, 16, &a)) mon_dump_address = a;
  // Rows start on 16-byte boundaries while mon_dump_address keeps its low digits for the marker:
  // 1004 prints 1000 to 107F and leaves 1084, so the next d continues at row 1080.
  uint32_t row = mon_dump_address & ~0xFu;
  for (int32_t r = 0; r < 8; ++r, row += 16) {
    uint8_t bytes[16];
    printf("%06X: %c", row & 0xFFFFFF, mon_dump_address == row ? '>' : ' ');
    for (uint32_t k = 0; k < 8; ++k) {
      uint32_t at = row + 2 * k;
      // Reads go through the 68000 byte handler with the address cut to 24 bits, so the dump shows
      // what the CPU would read, and a row past FFFFFF wraps to 0.
      bytes[2 * k] = uint8_t(m68k_read_byte(at & 0xFFFFFE));
      bytes[2 * k + 1] = uint8_t(m68k_read_byte((at & 0xFFFFFE) + 1));
      char sep = ' ';
      // The word at the dump address stands between > and <. For 1004 the separator after word
      // 1002 becomes > and the one after 1004 becomes <; when the address starts a row, the >
      // comes from the row header instead.
      if (at + 2 == mon_dump_address && k < 7)
        sep = '>';
      else if (at == (mon_dump_address & ~1u))
        sep = '<';
      printf("%02X%02X%c", bytes[2 * k], bytes[2 * k + 1], sep);
    }
    fputs("  ", stdout);
    for (uint8_t b : bytes) putchar(b >= 32 && b <= 126 ? b : '.');
    putchar('\n');
  }
  mon_dump_address += 128;
}

// ---- Run controls -------------------------------------------------------------------

volatile sig_atomic_t break_requested;
// Only sets a flag, which is all a signal handler may do here; the loop in run_to polls it after
// each instruction.
void on_interrupt_signal(int) { break_requested = 1; }

// Runs one instruction at a time until the PC reaches the address (at least one runs),
// raising level 4 after every frame's budget; Esc in the window or Ctrl-C stops it.
void run_to(uint32_t address) {
  struct sigaction sa {}, old {};
  sa.sa_handler = on_interrupt_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &old);
  break_requested = 0;
  // A press of Esc left in the key table from earlier would stop the run after its first
  // instruction.
  inp_key_state[1] = 0;
  int32_t budget = Settings.cycles_per_frame;
  int32_t counter = 0;
  for (uint32_t n = 1;; ++n) {
    m68k_execute(1);
    // The budget is counted in instructions here, not cycles, as each pass executes one.
    if (++counter == budget) {
      m68k_interrupt(4);
      counter = 0;
    }
    if (m68k_pc == address) break;
    // Messages are pumped once every 4096 instructions to keep the loop fast, so Esc takes effect
    // with that delay while Ctrl-C is seen at once.
    if ((n & 0xFFF) == 0) win_pump_messages();  // Esc reaches the key table here
    if (break_requested || inp_key_state[1] || emu_quit) break;
  }
  // Puts back the earlier SIGINT handling, so Ctrl-C at the prompt acts as it did before the run.
  sigaction(SIGINT, &old, nullptr);
}

// ---- Graphic views ------------------------------------------------------------------

void view_palette() {
  // Colour components run from 0 to 63. Everything starts white, then two ramps of eight are laid
  // over it: 0 to 7 for ordinary tiles and 32 to 39 for those drawn with colour_offset 32. The top
  // step is 9 * 7 = 63.
  for (int32_t i = 1; i < 256; ++i) bmp_set_color(i, PaletteEntry{63, 63, 63, 0});
  for (uint8_t i = 0; i < 8; ++i) {
    bmp_set_color(i, PaletteEntry{uint8_t(9 * i), uint8_t(9 * i), 0, 0});
    bmp_set_color(32 + i, PaletteEntry{0, uint8_t(9 * i), 0, 0});
  }
}

// One 8 x 8 tile of the decoded tile graphics at (x, y); tiles beyond them are not drawn.
void draw_tile(uint32_t tile, int32_t x, int32_t y, int32_t colour_offset) {
  if (!vid_tile_rom || tile >= uint32_t(vid_tile_count)) return;
  const uint8_t* t = vid_tile_rom + size_t(tile) * 32;
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) {
      // Four bytes make a tile row, two pixels to a byte with the left one in the low nibble: row
      // 1, column 3 is the high nibble of byte 5.
      uint8_t b = t[r * 4 + c / 2];
      int32_t v = c & 1 ? b >> 4 : b & 0xF;
      bmp_putpixel(bmp_screen, x + c, y + r, v + colour_offset);
    }
}

// Waits for a key and returns its scan code; Esc when the window closes, and on a
// headless run, where no key can come.
int32_t view_key() {
  // Drops keys typed before the view was up, which would otherwise close or page it at once.
  inp_clear_keybuf();
  for (;;) {
    if (inp_keypressed()) return (inp_readkey() >> 8) & 0xFF;
    if (emu_quit || host_backend == HOST_BACKEND_HEADLESS) return 1;
  }
}

// Leaves the keyboard hooks removed, the state in which mon_enter started the command loop.
void leave_view() {
  inp_remove_keyboard();
  win_set_gfx_mode(0, 0, 0, 0, 0);
}

// The tile-bank byte behind the regbs pointer (0 when it was never defined).
uint32_t tile_bank_byte() { return gcs_def_regbs ? *gcs_def_regbs : 0; }

// ---- The scroll registers -----------------------------------------------------------

// True when p is the first byte of a bank's memory: the byte before it is not there.
bool at_bank_start(const uint8_t* p) {
  for (uint32_t b = 0; b < 256; ++b)
    if (m68k_bank_ptr[b] == p) return true;
  return false;
}

// Prints one register as a 16-bit word. With low_byte set, reg points at the second byte of the
// word, so the word starts one byte earlier; at the start of a bank that byte does not exist and
// the high half counts as 0.
void scroll_line(const char* name, const uint8_t* reg, bool low_byte) {
  if (!reg) {
    printf("%s undefined\n", name);
    return;
  }
  const uint8_t* p = low_byte ? reg - 1 : reg;
  uint32_t hi = low_byte && at_bank_start(reg) ? 0 : p[0];
  uint32_t word = hi << 8 | p[1];
  const uint8_t* txt = m68k_bank_ptr[gcs_def_txt];
  // The place is given relative to the text bank, subtracted as integers because the register may
  // lie in another memory block. A word 0xE90 bytes into the bank prints 0e90 after the bank
  // number.
  unsigned long position = (unsigned long)(uint32_t(uintptr_t(p) - uintptr_t(txt)));
  printf("%s [%02x%04lx] = %04x\n", name, gcs_def_txt, position, word);
}

// The commands a and w and the byte 0xBF are handled in mon_run but not listed here.
const char* const HELP =
    "b [address]           Run continuously, break at PC=[address]\n"
    "c number              Switch to CPU#n\n"
    "d [address]           Dump memory, starting at [address]\n"
    "i [number]            Generate hardware interrupt [number]\n"
    "j [address]           Jump directly to [address]\n"
    "q                     Quit debugger\n"
    "r                     Show register dump and next instruction\n"
    "s                     Show scroll registers\n"
    "t [hex number]        Trace through [hex number] instructions\n"
    "u [address]           Unassemble code, starting at [address]\n"
    "v [t]                 Show screen [text] page\n"
    "x                     Show how many instructions have been executed\n";

void disassembly_file(const char* arg) {
  uint32_t value;
  if (!arg || !parse(arg, 16, &value)) return;
  FILE* f = fopen("DUMPED", "wt");
  if (!f) return;
  mon_disasm_address = value;
  // Keeps value + 0x10000 within 32 bits. From FFFF0000 up nothing is disassembled and the file
  // stays empty.
  if (value < 0xFFFF0000u)
    while (mon_disasm_address < value + 0x10000) mon_disassemble_one(f);
  fclose(f);
  printf("%X %s\n", value, "DUMPED");
  // The next u starts at the beginning of the range just written, not at its end.
  mon_disasm_address = value;
}

}  // namespace

void mon_print_registers() {
  const M68kContext& c = m68k_ctx;
  printf("d0=%08X   d1=%08X   d2=%08X   d3=%08X\n", c.d[0], c.d[1], c.d[2], c.d[3]);
  printf("d4=%08X   d5=%08X   d6=%08X   d7=%08X   X N Z V C\n", c.d[4], c.d[5], c.d[6], c.d[7]);
  printf("a0=%08X   a1=%08X   a2=%08X   a3=%08X   %X %X %X %X %X\n", c.a[0], c.a[1], c.a[2], c.a[3], c.x & 1,
         (c.flags & M68K_FLAG_N) ? 1 : 0, (c.flags & M68K_FLAG_Z) ? 1 : 0, (c.flags & M68K_FLAG_V) ? 1 : 0,
         (c.flags & M68K_FLAG_C) ? 1 : 0);
  printf("a4=%08X   a5=%08X   a6=%08X   a7=%08X   intmask=%X\n", c.a[4], c.a[5], c.a[6], c.a[7], c.int_mask);
  disassemble_at_pc();
}

void mon_print_scroll_registers() {
  scroll_line("FG Hor", gcs_def_reghsfg, false);
  scroll_line("FG Ver", gcs_def_regvsfg, true);
  scroll_line("FG PS ", gcs_def_regpsfg, true);
  scroll_line("BG Hor", gcs_def_reghsbg, false);
  scroll_line("BG Ver", gcs_def_regvsbg, true);
  scroll_line("BG PS ", gcs_def_regpsbg, true);
}

// Draws four pages of 64 x 32 two-byte cells, 0x1000 bytes each, and redraws them after every key
// until Esc. The offset must be a multiple of 0x4000 no higher than 0xC000, since paging moves in
// such steps and stops by comparing with exactly 0 and 0xC000.
void mon_show_tile_page(uint32_t offset) {
  win_set_gfx_mode(3, 1024, 768, 0, 0);
  view_palette();
  inp_install_keyboard();
  size_t span = 0;
  const uint8_t* vid = inp_bank_memory(gcs_def_vid, &span);
  static const int32_t X0[4] = {0, 512, 0, 512}, Y0[4] = {0, 0, 300, 300};
  for (;;) {
    uint32_t bank = tile_bank_byte();
    // A bank byte below 16 is used as it is, a larger one gives its high nibble: 05 selects 5 and
    // 30 (hexadecimal) selects 3.
    uint32_t b = bank < 16 ? bank : bank >> 4;
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t page_offset = offset + 0x1000 * k;
      // A page that does not fit wholly in the bank's memory stays blank but still gets its frame
      // and label.
      if (vid && page_offset + 0x1000 <= span) {
        const uint8_t* page = vid + page_offset;
        for (int32_t r = 0; r < 32; ++r)
          for (int32_t c = 0; c < 64; ++c) {
            const uint8_t* cell = page + 2 * (64 * r + c);
            // The low 12 bits are the tile number and bit 0x10 of the first byte adds the bank
            // above them: cell 12 34 with b = 3 gives tile 3234, and cell 02 34 gives 234.
            uint32_t tile = uint32_t(cell[0] & 0x0F) << 8 | cell[1];
            if (cell[0] & 0x10) tile |= b << 12;
            draw_tile(tile, X0[k] + 8 * c, Y0[k] + 8 * r, cell[0] & 0x20 ? 32 : 0);
          }
      }
    }
    bmp_rect(bmp_screen, 0, 0, 512, 257, 255);
    bmp_rect(bmp_screen, 0, 300, 512, 557, 255);
    bmp_rect(bmp_screen, 512, 0, 1024, 257, 255);
    bmp_rect(bmp_screen, 512, 300, 1024, 557, 255);
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t page_offset = offset + 0x1000 * k;
      char label[32];
      // With gcs_def_vid 0x40 and page offset 0x5000 the label reads PAGE 5 (405000).
      snprintf(label, sizeof label, "PAGE %01x (%06x)", (page_offset >> 12) & 0xF,
               (uint32_t(gcs_def_vid) << 16) + page_offset);
      bmp_textout(bmp_screen, nullptr, label, X0[k], Y0[k] + 260, 255);
    }
    int32_t key = view_key();
    if (key == 0x01) break;
    if (key == 0x4A) {
      bmp_clear(bmp_screen);
      offset = offset ? offset - 0x4000 : 0;
    } else if (key == 0x4E) {
      bmp_clear(bmp_screen);
      if (offset != 0xC000) offset += 0x4000;
    }
  }
  leave_view();
}

void mon_show_text_page() {
  win_set_gfx_mode(3, 1024, 768, 0, 0);
  view_palette();
  // Must follow view_palette, which sets entry 255 to white; only this view's frame uses the new
  // colour.
  bmp_set_color(255, PaletteEntry{0, 63, 0, 0});
  bmp_rect(bmp_screen, 0, 0, 513, 513, 255);
  size_t span = 0;
  const uint8_t* txt = inp_bank_memory(gcs_def_txt, &span);
  // The whole 64 x 64 page of two-byte cells must be present, or only the frame appears. The
  // second byte of a cell alone picks the tile, so only tiles 0 to 255 occur.
  if (txt && span >= 64 * 64 * 2)
    for (int32_t r = 0; r < 64; ++r)
      for (int32_t c = 0; c < 64; ++c) draw_tile(txt[2 * (64 * r + c) + 1], 1 + 8 * c, 1 + 8 * r, 0);
  view_key();
  leave_view();
}

void mon_run() {
  mon_dump_address = 0;
  mon_print_registers();
  for (;;) {
    fputs("cpu-", stdout);
    // The prompt has no newline, so without a flush it could stay in the buffer while fgets waits.
    fflush(stdout);
    fflush(stderr);
    // At most 79 characters are taken; the rest of a longer line is read as the next command.
    if (!fgets(line, sizeof line, stdin)) return;  // end of input or an error: as q
    if (line[0] == '\0') continue;
    // Unsigned, so that the byte 0xBF matches its case below; a signed char would hold a negative
    // value.
    unsigned char cmd = static_cast<unsigned char>(line[0]);
    if (cmd >= 'A' && cmd <= 'Z') cmd = static_cast<unsigned char>(cmd - 'A' + 'a');
    line[0] = char(cmd);
    // Control characters and bytes from 128 up are skipped but a blank is not: "d" with just a
    // newline gives a null argument, whereas "v " counts as having one and shows the text page.
    const char* arg = line + 1;
    while (*arg && ((unsigned char)*arg < 32 || (unsigned char)*arg >= 128)) ++arg;
    if (!*arg) arg = nullptr;
    uint32_t v = 0;
    switch (cmd) {
      case '?':
        fputs(HELP, stdout);
        break;
      case 'a':
        // At least one code bank must exist for offset 0x45A to lie inside the image. Both bytes
        // written are FF, so the host's byte order does not matter.
        if (m68k_code_base && board16_cpu_count > 0 && board16_cpu_slots[board16_current_cpu].code_banks > 0) {
          uint16_t all = 0xFFFF;
          memcpy(m68k_code_base + 0x45A, &all, 2);
        }
        break;
      case 'b':
        if (!arg)
          fputs("Need an address\n", stdout);
        else if (!parse(arg, 16, &v))
          fputs("Invalid address\n", stdout);
        else {
          run_to(v);
          mon_print_registers();
        }
        break;
      case 'c':
        if (arg) {
          if (!parse(arg, 10, &v)) v = 0;
          // Compared as 64 bits: FFFFFFFF cast to int32_t would be -1 and pass as a valid CPU
          // number.
          if (int64_t(v) < board16_cpu_count) {
            board16_select_cpu(int32_t(v));
            printf("switch to cpu#%d\n", int32_t(v));
          }
        }
        break;
      case 'd':
        dump_memory(arg);
        break;
      case 'i':
        if (!arg)
          fputs("Need an interrupt number\n", stdout);
        else if (!parse(arg, 16, &v) || v < 1 || v > 7)
          fputs("Invalid interrupt number\n", stdout);
        else {
          printf("Interrupt %d generated\n", int32_t(v));
          m68k_interrupt(int32_t(v));
          mon_print_registers();
        }
        break;
      case 'j':
        if (!arg)
          fputs("Need an address\n", stdout);
        else if (!parse(arg, 16, &v))
          fputs("Invalid address\n", stdout);
        else {
          m68k_pc = v;
          printf("PC set to %06X\n", m68k_pc);
          disassemble_at_pc();
        }
        break;
      case 'r':
        mon_print_registers();
        break;
      case 's':
        mon_print_scroll_registers();
        break;
      case 't':
        // A missing or unreadable count means one instruction, an explicit 0 does nothing, and
        // larger counts are capped at what int32_t holds.
        if (!arg || !parse(arg, 16, &v)) v = 1;
        if (v == 0) break;
        m68k_execute(int32_t(v > 0x7FFFFFFF ? 0x7FFFFFFF : v));
        mon_print_registers();
        break;
      case 'u':
        if (arg && parse(arg, 16, &v)) mon_disasm_address = v;
        for (int32_t i = 0; i < 16; ++i) mon_disassemble_one(stdout);
        break;
      case 'v':
        if (arg)
          mon_show_text_page();
        else
          mon_show_tile_page(0);
        break;
      case 'w':
        printf("cpu_checker = %08x\n", m68k_sync_word);
        break;
      case 'x':
        printf("CPU odometer = 0x%X\n", m68k_ctx.instr_total);
        break;
      case 0xBF:
        disassembly_file(arg);
        break;
      case 'q':
        return;
      default:
        break;
    }
  }
}

void mon_enter() {
  emu_set_video_mode(0);
  inp_remove_keyboard();
  mon_run();
  inp_install_keyboard();
  emu_set_video_mode(1);
}
