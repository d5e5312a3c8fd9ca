// Scripted input events: the script reader, the player and the dumps it writes.
#include "platform/ui_events.h"

#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "core/emu_main.h"
#include "core/rom/rom_memory.h"
#include "cpu68k/m68k.h"
#include "frontend/frontend.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "platform/splash.h"
#include "platform/window_internal.h"

UiEvent inp_script_events[UI_EVENT_MAX];
int32_t inp_script_count;
int32_t inp_script_pos;
uint32_t inp_script_start_tick;
int32_t inp_script_virtual;

static int32_t scroll_lock_prev;  // last scripted state of scan code 70
static uint64_t script_clock_us;  // the virtual clock: waits and emulated frames
static uint64_t waited_us;        // waits for input since the last emulated frame began

void inp_script_init() {
  memset(inp_script_events, 0, sizeof inp_script_events);
  inp_script_count = 0;
  inp_script_pos = 0;
  scroll_lock_prev = 0;
  inp_script_virtual = 0;
  script_clock_us = 0;
  waited_us = 0;
}

void inp_script_advance_us(uint64_t us) { script_clock_us += us; }

uint64_t inp_script_clock_us() { return script_clock_us; }

void inp_script_idle(uint32_t ms) {
  host_sleep_ms(ms);
  script_clock_us += uint64_t(ms) * 1000;
  waited_us += uint64_t(ms) * 1000;
  // Frame-timed events go on while the front end waits and no frame runs.
  if (win_frame_events) inp_script_play();
}

void inp_script_frame_begins() { waited_us = 0; }

uint32_t inp_script_frame_clock() {
  return win_frame_event_count + uint32_t(double(waited_us) * win_fps / 1e6);
}

// ---- Reading -----------------------------------------------------------------------

static bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number the way "%u" / "%d" read one: blanks, an optional sign, at least
// one digit; a negative value wraps as "%u" does, and only the low 32 bits are kept.
// Returns 0 when no digit came.
static int32_t read_number(const char*& p, uint32_t* out) {
  while (is_blank(*p)) ++p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (*q < '0' || *q > '9') return 0;
  char* end = nullptr;
  unsigned long v = strtoul(p, &end, 10);
  *out = uint32_t(v);
  p = end;
  return 1;
}

int32_t inp_script_parse_line(const char* line, UiEvent* ev) {
  UiEvent e{};
  const char* p = line;
  if (!read_number(p, &e.time)) return 0;
  while (is_blank(*p)) ++p;
  if (*p == '\0') return 0;
  e.kind = *p++;
  int32_t values = 0;
  switch (e.kind) {
    case 'K': case 'A': case 'T': case 'W': values = 2; break;
    case 'J': case 'M': case 'P': values = 3; break;
    case 'C': {
      while (is_blank(*p)) ++p;
      size_t n = 0;
      while (p[n] && !is_blank(p[n]) && n < sizeof e.path - 1) ++n;
      memcpy(e.path, p, n);
      e.path[n] = '\0';
      break;
    }
    default: break;
  }
  int32_t* slots[3] = {&e.a, &e.b, &e.c};
  for (int32_t i = 0; i < values; ++i) {
    uint32_t v = 0;
    if (!read_number(p, &v)) break;  // missing values stay 0
    *slots[i] = int32_t(v);
  }
  *ev = e;
  return 1;
}

int32_t inp_script_load(FILE* f) {
  char line[UI_EVENT_LINE];
  while (inp_script_count < UI_EVENT_MAX && fgets(line, sizeof line, f)) {
    if (inp_script_parse_line(line, &inp_script_events[inp_script_count])) ++inp_script_count;
  }
  return inp_script_count;
}

int32_t inp_script_load_file(const char* path) {
  FILE* f = file_open(path, "rb");
  if (!f) return inp_script_count;
  inp_script_load(f);
  fclose(f);
  return inp_script_count;
}

// ---- Memory the dumps read -----------------------------------------------------------

const uint8_t* inp_bank_memory(uint32_t bank, size_t* span) {
  const uint8_t* p = m68k_bank_ptr[bank & 0xFF];
  if (!p || p == m68k_unmapped_block) {
    *span = 0;
    return nullptr;
  }
  size_t s = emu_memory_span(p);
  *span = s ? s : M68K_BANK_SIZE;
  return p;
}

const uint8_t* inp_work_ram(size_t* size) {
  size_t span = 0;
  const uint8_t* p;
  if (board16_16c) {
    p = board16_bank_pointer(0xFF);
    if (p == m68k_unmapped_block) p = nullptr;
    if (p) {
      span = emu_memory_span(p);
      if (!span) span = M68K_BANK_SIZE;
    }
  } else {
    p = inp_bank_memory(0xFF, &span);
  }
  size_t want = board16_work_ram_size();
  *size = p ? (span < want ? span : want) : 0;
  return p;
}

// Writes n bytes of p to the file "name" (created or truncated); skipped when there is
// no memory or the file cannot be created.
static void dump_file(const char* name, const uint8_t* p, size_t n) {
  if (!p || !n) return;
  FILE* f = file_open(name, "wb");
  if (!f) return;
  fwrite(p, 1, n, f);
  fclose(f);
}

static void dump_bank(const char* name, uint32_t bank, size_t bytes) {
  size_t span = 0;
  const uint8_t* p = inp_bank_memory(bank, &span);
  dump_file(name, p, span < bytes ? span : bytes);
}

// ---- Playing -----------------------------------------------------------------------

static void capture(const char* path) {
  if (win_splash_capture(path)) return;
  if (bmp_screen) bmp_save_pcx(path, bmp_screen, bmp_palette);
}

void inp_script_perform(const UiEvent& ev) {
  char name[32];
  uint32_t frame = win_frame_event_count;
  switch (ev.kind) {
    case 'K':
      if (ev.a < 1 || ev.a > 127) break;
      if (ev.a == 70) {  // Scroll Lock toggles the mouse capture on its scripted press
        if (ev.b != 0 && scroll_lock_prev == 0) inp_mouse_toggle_capture();
        scroll_lock_prev = ev.b;
        break;
      }
      inp_key_state[ev.a] = uint8_t(ev.b);
      if (ev.b != 0) inp_last_key = ev.a * 256;
      break;
    case 'A':
      inp_pad_test_axis(ev.a, ev.b);
      break;
    case 'J':
      inp_pad_test_state(ev.a, ev.b, ev.c);
      break;
    case 'M':
      inp_mouse_inject(ev.a, ev.b, ev.c);
      break;
    case 'P':
      inp_script_pointer(ev.a, ev.b, ev.c);
      break;
    case 'T':
      inp_last_key = ev.a;
      break;
    case 'W':
      inp_mouse_add_wheel(ev.a);
      break;
    case 'C':
      capture(ev.path);
      break;
    case 'S':
      mon_dump_board_state(frame);
      snprintf(name, sizeof name, "SPR%05u.BIN", frame);
      dump_bank(name, 0x20, 2048);
      snprintf(name, sizeof name, "PAL%05u.BIN", frame);
      dump_bank(name, 0x14, 4096);
      break;
    case 'R': {
      size_t n = 0;
      const uint8_t* ram = inp_work_ram(&n);
      snprintf(name, sizeof name, "RAM%04u.BIN", frame);
      dump_file(name, ram, n);
      break;
    }
    case 'Q':
      emu_quit = 1;
      inp_key_state[1] = 1;
      inp_last_key = 256;
      break;
    default:
      break;
  }
}

void inp_script_play() {
  if (inp_script_pos >= inp_script_count) return;
  uint32_t now = win_frame_events     ? inp_script_frame_clock()
                 : inp_script_virtual ? uint32_t(script_clock_us / 1000)
                                      : host_ticks_ms() - inp_script_start_tick;
  while (inp_script_pos < inp_script_count && inp_script_events[inp_script_pos].time <= now) {
    const UiEvent& ev = inp_script_events[inp_script_pos++];
    inp_script_perform(ev);
  }
}
