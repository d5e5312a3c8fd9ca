#include "core/emu_main.h"

uint32_t emu_frames_done = 0;
int32_t emu_frames_behind = 0;
int32_t emu_frame_counter = 0;
uint8_t emu_quit = 0;
uint8_t emu_return_to_selector = 0;
int32_t emu_pause_depth = 0;
uint8_t emu_joystick_found = 0;
uint8_t emu_vertical = 0;

void emu_main_init() {
    emu_frames_done = 0;
    emu_frames_behind = 0;
    emu_frame_counter = 0;
    emu_quit = 0;
    emu_return_to_selector = 0;
    emu_pause_depth = 0;
    emu_joystick_found = 0;
    emu_vertical = 0;
}

int32_t emu_get_pause_depth() { return emu_pause_depth; }
