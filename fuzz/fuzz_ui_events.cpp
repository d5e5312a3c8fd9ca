// Fuzz target: the scripted-event reader on arbitrary bytes (event scripts come from
// outside), and the player with the input readers behind it. The input is read as a
// script file: every line, however long or malformed, must be skipped or give one
// event; the table never holds more than 256 events and every capture name stays
// terminated within its 96 bytes. Then the script is played as a run plays it (the
// virtual clock moved to each event's time, the menu's pointer poll pumping the
// player) with the readers of a frame after every step: the mouse's motion, buttons,
// wheel and pointer, the menu's keys, the controller, and the 68000 boards' mouse
// gain. Captures and memory dumps (C, S, R) are taken out first: they write files.
// Seed corpus: fuzz/corpus/ui_events/, written by fuzz/ui_events_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/emu_main.h"
#include "core/input/input_analog.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_window.h"
#include "platform/platform.h"
#include "platform/ui_events.h"
#include "platform/window_internal.h"

namespace {

void start_state() {
  static bool once = false;
  if (!once) {
    once = true;
    setenv("VLD_PAD_TEST", "1", 1);  // J and A events drive the virtual controller
    host_select_backend(1);
  }
  host_clock_use_fake(1);
  host_fake_set_ns(1000000000ull);
  win_mouse_init_state();
  std::memset(inp_key_state, 0, sizeof inp_key_state);
  inp_last_key = 0;
  emu_quit = 0;
  menu_pointer = MenuPointer{};
  inp_script_init();
}

// The readers of one frame.
void read_inputs(int32_t* remainders) {
  int32_t dx = 0, dy = 0, buttons = 0, x = 0, y = 0, pad[6] = {};
  menu_poll_pointer();  // pumps the player; sums the wheel
  for (int k = 0; k < 4 && menu_next_key(); k++) {
  }
  inp_mouse_poll(&dx, &dy, &buttons);
  // What was read is summed without overflow of its own (unsigned), so only the readers' arithmetic is checked.
  uint32_t sum = uint32_t(input_mouse_gain(dx, &remainders[0])) + uint32_t(input_mouse_gain(dy, &remainders[1]));
  sum += uint32_t(inp_mouse_frame_pos(&x, &y, &buttons)) + uint32_t(x) + uint32_t(y);
  sum += uint32_t(inp_joy_read_analog(pad)) + uint32_t(pad[0]) + uint32_t(inp_mouse_wheel());
  volatile uint32_t sink = sum;
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_state();
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  int32_t n = inp_script_load(f);
  fclose(f);
  if (n < 0 || n > UI_EVENT_MAX || n != inp_script_count) abort();
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const UiEvent& ev = inp_script_events[i];
    if (memchr(ev.path, 0, sizeof ev.path) == nullptr) abort();
    if (ev.kind == ' ' || ev.kind == '\n' || ev.kind == '\0') abort();
    if (ev.kind != 'C' && ev.path[0]) abort();
    if (ev.kind != 'C' && ev.kind != 'S' && ev.kind != 'R') inp_script_events[kept++] = ev;
  }
  inp_script_count = kept;

  inp_script_virtual = 1;
  int32_t remainders[2] = {0, 0};
  while (inp_script_pos < inp_script_count) {
    const int32_t before = inp_script_pos;
    const uint64_t due = uint64_t(inp_script_events[inp_script_pos].time) * 1000;
    if (due > inp_script_clock_us()) inp_script_advance_us(due - inp_script_clock_us());
    read_inputs(remainders);
    if (inp_script_pos == before) abort();  // the event whose time came was played
  }
  read_inputs(remainders);
  inp_script_init();
  emu_quit = 0;
  return 0;
}
