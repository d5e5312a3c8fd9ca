// Private links between the platform layer's window, pacing, input and entry files:
// the host-event handler, the start-state functions and the restart argument list.
// Nothing here is for the rest of the system.
#pragma once

#include <cstdint>

#include "platform/host/host_window.h"

extern uint32_t win_last_present_ms;  // host tick of the last presentation

void win_handle_event(const HostEvent& ev);  // input and window events from the host
void win_pacing_init();
void win_input_init();
void win_window_init();
void win_mouse_init_state();
void win_joystick_init_state();

void win_invalidate();           // the back buffer no longer shows what the caches say
int32_t win_menu_screen_up();    // the front end's menu screen is up
int32_t win_rgb_layer_active();  // the X/Y-board RGB layer is mixed into presentations
void win_close_window();         // destroys the window

void win_mouse_event(const HostEvent& ev);  // motion, buttons, wheel
void win_mouse_auto_capture();
void win_mouse_focus_lost();
void inp_mouse_reset_wish();     // forgets the player's capture wish and suspension
int32_t inp_mouse_is_captured();
void win_update_cursor();        // shows or hides the cursor over the window

#include <string>
#include <vector>
// The argument list win_restart_selector runs the program with.
std::vector<std::string> win_restart_args();
// Remembers the command line the program was started with (win_main does it).
void win_set_start_args(int argc, char** argv);
// Sends standard output to VELDRANEW.LOG; a terminal keeps seeing it as well.
void win_redirect_log();

struct HostPadState;
// The virtual pad's state function (VLD_PAD_TEST): user 0 answers, others are "not
// connected".
uint32_t inp_pad_test_get_state(uint32_t user, HostPadState* out);
