// The settings file VELDRANE.INI: the general sections (general, paths, screen,
// sound, keys) read once at start-up into Settings, PathSettings and emu_hotkeys and
// written back at shutdown; the folder helpers; the game-script path builder.
//
// Safer than the plain form: the folders a game script sets (savpath, rampath,
// pcxpath) hold for its run only and never reach the file; a "roms" or "gcs" folder
// too long to hold stops the run with "PATH_LENGTH", as the other folder keys do,
// instead of being replaced by the default (and that default written back); each
// folder key that stops the run is named on the error output first; a "roms" or
// "gcs" folder of 78 characters ending in a separator (what a 77-character folder is
// written back as) is accepted, so every folder the program accepts reads back.
//
// Public calls: ini_read_settings, ini_write_settings, ini_read_folders,
// ini_write_folders, ini_get_folder, ini_set_folder, ini_folder_fits, ini_is_directory,
// ini_migrate_folder, ini_migrate_sample_folder, ini_strip_to_folder, gcs_make_path,
// settings_sample_rate, settings_parse_digest, settings_init.
//
// Every access goes through the platform's settings-file helpers (file_ini_*),
// which give the private-profile semantics (missing key = default, integers as
// decimal text up to the first other character, case-insensitive names).
//
// Not emulated: the [window] keys belong to the platform layer and the selector.
// The per-game sections are read and written by their own module.
#pragma once

#include <cstdint>

// The user settings: settings file, then command line, then forced values, then the
// game script, then the game's own section.
struct SettingsRecord {
    char gcs_name[80];       // game script to run ("select" runs the selector)
    char short_name[9];      // game's short name, names the per-game sections
    uint8_t game_number;     // gamenumber directive
    uint8_t uses;            // number of runs, counted in the file
    uint8_t rdtsc;           // forced to 0 after option parsing
    uint8_t joystick_mode;   // 0 off, 1 on, 2 analog joystick
    uint8_t joytype;         // device type handed to the platform's joystick start
    uint8_t vsync;           // 255 unset, 0 off, 1 on; forced to 0 after option parsing
    double gamma;            // output gamma of the palette
    int16_t xres, yres;      // display resolution, horizontal games
    int16_t xres_vert, yres_vert;  // display resolution, vertical games
    int16_t video_width, video_height;  // the resolution in effect
    uint8_t rx_given, ry_given;    // "-rx"/"-ry" gave the resolution
    uint8_t eagle, scanlines, doublelines, arcade;  // all forced to 0 after option parsing
    uint8_t menuvideomode;   // video mode number of the front end's menus
    uint8_t arc_h, arc_v;    // arcade-monitor timing (stored and written back only)
    uint8_t centerx, centery;  // arcade-monitor centring (stored and written back only)
    int8_t soundcard;        // 0: no sound output
    uint8_t old2151;         // 1: second YM2151 implementation
    int32_t sample_rate;     // output rate in Hz; read it through settings_sample_rate()
    int32_t frame_rate;      // emulated frames per second ("-int")
    int32_t cycles_per_frame;  // instruction budget of each 68000 per frame ("-regspeed")
    int32_t cycles_given;    // 1 when "-regspeed" was given
    uint8_t frame_skip;      // "-frame"
    uint8_t escexit;         // forced to 1: the exit hotkey becomes Esc
    uint8_t notitle;         // skip the title ("-notitle")
    uint8_t perf;            // timing counters on screen ("-perf")
    uint8_t reversex, reversey;  // reverse the analog stick's axes
    uint32_t show_address;   // 68000 address of the memory window ("-show"; 0 none)
    int32_t movie_slot;      // -1 plain movie file, 0-9 numbered
    // [sound] "upd7751digest": the CRC-32 register (no final inversion) that this
    // installation's uPD7751 firmware must have; one of the SETTINGS_DIGEST_* states.
    uint8_t upd7751_digest_set;
    uint32_t upd7751_digest;
};

// Folders and archive paths; every field holds at most 79 characters, and every
// folder ends in "\" or "/" once set.
struct PathSettingsRecord {
    char archive_path[80];          // ZIP archive ROM images are read from
    char pcx_folder[80];            // key "pcx"
    char save_folder[80];           // key "sav"
    char ram_folder[80];            // key "ram"
    char samples_archive_path[80];  // sample folder or archive in use
    char movie_folder[80];          // key "movie"
    char gcs_folder[80];            // key "gcs"
    char rom_folder[80];            // key "roms" (and "zip")
    char samples_folder[80];        // key "zsmp"
    char archive_folder[80];        // copy of rom_folder
    char sample_prefix[80];         // set by the script's samplespath
};

// The save, RAM and PCX folders as the user chose them (settings file, folders
// editor). A script's savpath, rampath and pcxpath change PathSettings alone, for
// that run only: the settings writer stores these. Until the settings are read
// (known 0) it stores PathSettings' own.
struct UserFoldersRecord {
    char save_folder[80];
    char ram_folder[80];
    char pcx_folder[80];
    uint8_t known;
};

extern SettingsRecord Settings;
extern UserFoldersRecord ini_user_folders;
extern bool ini_folders_read;  // ini_read_folders has run (it acts once per process)
extern PathSettingsRecord PathSettings;

// [keys]: 0 interface, 1 exit, 2 pause, 3 screenshot, 4 background, 5 recordmovie,
// 6 playmovie, 7 quicksave, 8 quickload (set-1 scan codes).
constexpr int EMU_HOTKEY_COUNT = 9;
extern int32_t emu_hotkeys[EMU_HOTKEY_COUNT];
extern const char* const emu_hotkey_names[EMU_HOTKEY_COUNT];
extern const int32_t emu_hotkey_defaults[EMU_HOTKEY_COUNT];

// Puts Settings, PathSettings and emu_hotkeys at their initial values and forgets
// that the folders were read and the user's folders (tests).
void settings_init();

void ini_read_settings();
void ini_write_settings();
void ini_read_folders();
void ini_write_folders();
char* ini_get_folder(int32_t index);
// Sets folder index (0 ROMs, 1 scripts, 2 saves, 3 RAM, 4 snapshots, 5 movies,
// 6 samples) by Rule B; 0 for another index or a text ini_folder_fits refuses.
int32_t ini_set_folder(int32_t index, const char* text);
// A folder text Rule B takes (the "roms" and "gcs" keys, the folders editor): at
// most 77 characters, or 78 when the last one is a separator.
bool ini_folder_fits(const char* text);
bool ini_is_directory(const char* path);
void ini_migrate_folder(char* folder, const char* old_default, const char* new_default);
void ini_migrate_sample_folder();
void ini_strip_to_folder(char* path);
int32_t gcs_make_path(const char* name, char* destination, int32_t size);

// What the "upd7751digest" setting holds. Only with NONE is any firmware used (and its
// CRC logged); every state but SET refuses every firmware, the log saying why.
enum : uint8_t {
    SETTINGS_DIGEST_NONE = 0,      // not set
    SETTINGS_DIGEST_SET = 1,       // upd7751_digest holds it
    SETTINGS_DIGEST_NOT_HEX = 2,   // the text is no hex number
    SETTINGS_DIGEST_TOO_LONG = 3,  // more than eight hex digits
    SETTINGS_DIGEST_UNREAD = 4,    // only in a second [sound] section, which is never read
};

// Reads the "upd7751digest" text: SET and *digest for one to eight hex digits (an
// optional "0x" first, blanks around ignored), NONE for an empty text, TOO_LONG for
// more hex digits, NOT_HEX otherwise.
int32_t settings_parse_digest(const char* text, uint32_t* digest);

// The output rate to use: Settings.sample_rate, or 22050 when it is 0 or outside
// 11025-44100 (the rate divides later, and the file may hold anything).
int32_t settings_sample_rate();

// Writes the default general part when no settings file exists yet, so a first run
// leaves a complete file to edit (called by ini_read_settings).
void ini_write_defaults();
