// Puts every module a whole machine touches back in its start state, as a new
// process would find it, on the host's fake clock.
#pragma once

#include <cstring>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/frame_runner.h"
#include "core/gcs/gcs.h"
#include "core/hotkeys.h"
#include "core/input/input_analog.h"
#include "core/input/input_map.h"
#include "core/input/movie.h"
#include "core/rom/rom_memory.h"
#include "core/config/settings.h"
#include "core/state/nvram.h"
#include "platform/host/host_clock.h"
#include "platform/platform.h"
#include "sound/sound_seam.h"

inline void reset_machine_modules() {
    host_clock_use_fake(1);
    win_init();
    settings_init();
    emu_main_init();
    snd_seam_init();
    snd_reset_all();
    board16_init();
    boards8_seam_init();
    boardd_init();
    fd1094_seam_init();
    emu_seams_init();
    frame_runner_init();
    input_map_init();
    input_analog_init();
    hotkeys_init();
    gcs_init();
    emu_memory_init();
    nvram_init();
    std::memset(inp_key_state, 0, sizeof inp_key_state);
    movie_state = 0;
}
