// Fuzz target: the scripted-event reader on arbitrary bytes (event scripts come from
// outside). The input is read as a script file: every line, however long or
// malformed, must be skipped or give one event; the table never holds more than 256
// events and every capture name stays terminated within its 96 bytes.
// Seed corpus: fuzz/corpus/ui_events/, written by fuzz/ui_events_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  inp_script_init();
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  int32_t n = inp_script_load(f);
  fclose(f);
  if (n < 0 || n > UI_EVENT_MAX || n != inp_script_count) abort();
  for (int32_t i = 0; i < n; ++i) {
    const UiEvent& ev = inp_script_events[i];
    if (memchr(ev.path, 0, sizeof ev.path) == nullptr) abort();
    if (ev.kind == ' ' || ev.kind == '\n' || ev.kind == '\0') abort();
    if (ev.kind != 'C' && ev.path[0]) abort();
  }
  return 0;
}
