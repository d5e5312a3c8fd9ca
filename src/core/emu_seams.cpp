#include "core/emu_seams.h"

#include "core/exit.h"
#include "core/settings.h"
#include "frontend/frontend.h"
#include "platform/platform.h"

int32_t emu_center_x = 0;
int32_t emu_center_y = 0;
int32_t emu_menu_screen = 0;

// Not emulated yet: the frame runners (no board runs and nothing is drawn).
void emu_run_frame() {}
void emu_run_frame_interleaved() {}

// Not emulated yet: hotkeys, pause key, snapshots, save states and movies.
void emu_handle_hotkeys() {}

// The family-specific sizes and placements come with the frame runners; until then
// the screen is the resolution in effect and the view is not offset.
void emu_set_video_mode(int32_t enter) {
    if (!enter) return;
    if (win_set_gfx_mode(1, Settings.video_width, Settings.video_height, 0, 0) < 0) {
        win_shutdown();
        emu_exit(-1);
    }
    ui_menu_mode = 0;
    emu_menu_screen = 0;
    emu_center_x = 0;
    emu_center_y = 0;
}

void emu_cache_view_pointers() {}
bool emu_viewport_set() { return false; }
void nvram_load_sram() {}
void nvram_save_sram() {}
void input_poll() {}
void movie_init() {}
void movie_shutdown() {}
