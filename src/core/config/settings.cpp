/*
 * Holds the global settings records and gives them their built-in values, once before main and
 * again whenever settings_init is called. ini_read_settings later overwrites many of these from
 * the settings file, using its own fallbacks for missing keys.
 */
#include "core/config/settings.h"

#include <cstring>

SettingsRecord Settings;
PathSettingsRecord PathSettings;
UserFoldersRecord ini_user_folders;
int32_t emu_hotkeys[EMU_HOTKEY_COUNT];

// Names, defaults and emu_hotkeys share one index, so reorder them together: entry 7 pairs
// "quicksave" with scan code 63.
const char* const emu_hotkey_names[EMU_HOTKEY_COUNT] = {
    "interface", "exit", "pause", "screenshot", "background",
    "recordmovie", "playmovie", "quicksave", "quickload"};
// F1, End (keypad 1), P, S, F4, F9, F11, F5, F7
const int32_t emu_hotkey_defaults[EMU_HOTKEY_COUNT] = {59, 79, 25, 31, 62, 67, 87, 63, 65};

bool ini_folders_read = false;

namespace {
void set_text(char* field, const char* text) {
    // strncpy leaves no terminator when text has 79 or more characters, so the last byte is set by
    // hand.
    std::strncpy(field, text, 79);
    field[79] = 0;
}
}  // namespace

void settings_init() {
    SettingsRecord& s = Settings;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.short_name, "noname");
    s.game_number = 1;
    s.rdtsc = 1;
    s.joystick_mode = 1;
    s.joytype = 3;
    s.vsync = 255;
    s.gamma = 1.0;
    s.xres = 320;
    s.yres = 240;
    // Holds only until ini_read_settings runs, whose fallback for vertical games is 400 by 300.
    s.xres_vert = 640;
    s.yres_vert = 480;
    s.video_width = 320;
    s.video_height = 240;
    s.menuvideomode = 5;
    s.sample_rate = 22050;
    s.frame_rate = 60;
    s.cycles_per_frame = 15000;
    s.frame_skip = 1;
    s.movie_slot = -1;

    PathSettingsRecord& p = PathSettings;
    std::memset(&p, 0, sizeof p);
    set_text(p.archive_path, ".\\");
    set_text(p.pcx_folder, ".\\");
    set_text(p.save_folder, ".\\");
    set_text(p.ram_folder, ".\\");
    set_text(p.samples_archive_path, ".\\");
    set_text(p.movie_folder, ".\\");
    set_text(p.gcs_folder, "..\\GCS\\");
    set_text(p.rom_folder, "..\\ROMS\\");
    set_text(p.samples_folder, ".\\ZIPSAMPL\\");
    set_text(p.archive_folder, "..\\ROMS\\");

    std::memset(&ini_user_folders, 0, sizeof ini_user_folders);
    for (int i = 0; i < EMU_HOTKEY_COUNT; i++) emu_hotkeys[i] = emu_hotkey_defaults[i];
    // Lets the next ini_read_folders call read the file again instead of returning at once.
    ini_folders_read = false;
}

namespace {
// The records start at their initial values before main runs.
struct SettingsStart {
    SettingsStart() { settings_init(); }
} settings_start;
}  // namespace

int32_t settings_sample_rate() {
    int32_t r = Settings.sample_rate;
    // Both bounds are accepted: 44100 passes, 48000 gives 22050.
    return (r < 11025 || r > 44100) ? 22050 : r;
}

// ---------------------------------------------------------------------------------
// Reading and writing the general part of the settings file.

