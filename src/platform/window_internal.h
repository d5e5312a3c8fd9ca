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

#include <string>
#include <vector>
// The argument list win_restart_selector runs the program with.
std::vector<std::string> win_restart_args();
// Remembers the command line the program was started with (win_main does it).
void win_set_start_args(int argc, char** argv);
