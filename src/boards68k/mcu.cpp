// The microcontroller boards: pre-System 16 boards with their microcontroller and the
// 8751 boards: slices, region bus, inputs and exit reports.
#include "boards68k/board16.h"

void board16_select_pre16_kind(int32_t kind) { board16_pre16_kind = kind; }

// Not emulated yet: the microcontrollers do not run; these do nothing.
void board16_pre16_run_slice(int32_t) {}
void i8751_run_slice(int32_t) {}
void board16_wb3mcu_vblank() {}
void board16_pre16_timer_tick() {}

uint32_t board16_region_read(uint32_t, int32_t) { return 0; }
void board16_region_write(uint32_t, uint32_t, int32_t) {}

void board16_pre16_map_input(const uint8_t*) {}
int32_t board16_pre16_analog_input(int32_t) { return 0; }

void board16_wb3mcu_report() {}

void board16_pre16_report() {}
