/*
 * Turns the command line into fields of the global Settings record. opt_parse takes a first word
 * without a dash as the game file name, sets default timing, then looks up each option in
 * opt_table, checks its number against that row's limits and lets apply store it by row number.
 * Options act from left to right, so a later one overrides an earlier one on the same field.
 * Errors go through alert and make the return value 1.
 */
#include "core/config/options.h"

#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/config/settings.h"
#include "frontend/frontend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A row's position is what apply switches on, so rows must not be moved; a new option goes at the
// end with its own case and a larger OPT_COUNT. The columns are name, argument count, lowest and
// highest value. A count above 1600 means hexadecimal: 1601 is one such argument, so "-show 1f"
// passes 31.
const OptRow opt_table[OPT_COUNT] = {
    {"-regspeed", 1, 500, 2147483647},
    {"-int", 1, 1, 500},
    {"-vsync", 0, 0, 0},
    {"-joy", 0, 0, 0},
    {"-nomidi", 0, 0, 0},
    {"-show", 1601, 0, 0xFFFFFF},
    {"-rx", 0, 0, 0},
    {"-ry", 0, 0, 0},
    {"-list", 0, 0, 0},
    {"-help", 0, 0, 0},
    {"-?", 0, 0, 0},
    {"-nordtsc", 0, 0, 0},
    {"-soundcard", 1, 0, 20},
    {"-frame", 1, 1, 10},
    {"-nojoy", 0, 0, 0},
    {"-r", 1, 11025, 44100},
    {"-old2151", 0, 0, 0},
    {"-scanlines", 0, 0, 0},
    {"-reversey", 0, 0, 0},
    {"-eagle", 0, 0, 0},
    {"-novsync", 0, 0, 0},
    {"-noeagle", 0, 0, 0},
    {"-new2151", 0, 0, 0},
    {"-rdtsc", 0, 0, 0},
    {"-noscanlines", 0, 0, 0},
    {"-escexit", 0, 0, 0},
    {"-notitle", 0, 0, 0},
    {"-perf", 0, 0, 0},
    {"-noleds", 0, 0, 0},
    {"-scanlines2", 0, 0, 0},
    {"-scanlines3", 0, 0, 0},
    {"-gamma", 0, 0, 0},
    {"-doublelines", 0, 0, 0},
    {"-reversex", 0, 0, 0},
    {"-joytype", 1, 0, 12},
    {"-menuvideomode", 1, 0, 12},
    {"-arcade", 0, 0, 0},
    {"-noarcade", 0, 0, 0},
    {"-arc_h", 1, 0, 255},
    {"-arc_v", 1, 0, 255},
    {"-centerx", 1, 0, 16},
    {"-centery", 1, 0, 32},
};

namespace {

// Error texts go to the alert panel; with no front-end screen up (always the case
// here) they are printed with no line break added.
void alert(const char* text) { emu_alert(text); }

// Leading blanks, optional sign, digits of the base (an optional 0x before
// hexadecimal digits); the first other character ends the number.
long long to_number(const char* text, int base) { return std::strtoll(text, nullptr, base); }

// value has passed the row's limits, or is 0 when the row counts no argument; next is the raw
// following word or null. The narrowing casts fit because of those limits: -arc_h stops at 255,
// the top of a uint8_t. Raising a limit means checking the field's width as well.
void apply(int row, int32_t value, const char* next) {
    SettingsRecord& s = Settings;
    switch (row) {
    // cycles_given makes ini_read_game_settings keep this figure instead of putting in a game's
    // own.
    case 0: s.cycles_per_frame = value; s.cycles_given = 1; break;
    case 1: s.frame_rate = value; break;
    case 2: s.vsync = 1; break;
    case 3: s.joystick_mode = 2; break;
    case 4: break;  // -nomidi: accepted, changes nothing
    case 5: s.show_address = static_cast<uint32_t>(value); break;
    case 6:
        if (next) {
            s.video_width = static_cast<int16_t>(std::atoi(next));
            s.rx_given = 1;
        }
        break;
    case 7:
        if (next) {
            s.video_height = static_cast<int16_t>(std::atoi(next));
            s.ry_given = 1;
        }
        break;
    case 8: menu_list_games();
    case 9:
    case 10: opt_print_usage();
    case 11: s.rdtsc = 0; break;
    case 12: s.soundcard = static_cast<int8_t>(value); break;
    case 13: s.frame_skip = static_cast<uint8_t>(value); break;
    case 14: s.joystick_mode = 0; break;
    case 15: s.sample_rate = value; break;
    case 16: s.old2151 = 1; break;
    case 17: s.scanlines = 1; break;
    // The scanline options share one field, 0 for off and 1 to 3 for the styles, so the last one
    // typed wins.
    case 18: s.reversey = 1; break;
    case 19: s.eagle = 1; break;
    case 20: s.vsync = 0; break;
    case 21: s.eagle = 0; break;
    case 22: s.old2151 = 0; break;
    case 23: s.rdtsc = 1; break;
    case 24: s.scanlines = 0; break;
    case 25: s.escexit = 1; break;
    case 26: s.notitle = 1; break;
    case 27: s.perf = 1; break;
    case 28: break;  // -noleds: accepted, changes nothing
    case 29: s.scanlines = 2; break;
    case 30: s.scanlines = 3; break;
    case 31:
        if (next) {
            double g;
            // "nan", "inf" and values the settings file's float cannot hold (1e300
            // would be written back as "inf") are not numbers the palette can use.
            if (std::sscanf(next, "%lf", &g) == 1 && std::isfinite(static_cast<float>(g))) s.gamma = g;
        }
        break;
    case 32: s.doublelines = 1; break;
    case 33: s.reversex = 1; break;
    case 34: s.joytype = static_cast<uint8_t>(value); break;
    case 35: s.menuvideomode = static_cast<uint8_t>(value); break;
    case 36:
        // Sets several fields at once, so position matters: "-arcade -rx 640" ends 640 wide, "-rx
        // 640 -arcade" ends 320 wide. -noarcade clears the flag alone and leaves the size as it
        // is.
        s.arcade = 1;
        s.video_width = 320;
        s.video_height = 240;
        s.eagle = s.scanlines = s.doublelines = 0;
        break;
    case 37: s.arcade = 0; break;
    case 38: s.arc_h = static_cast<uint8_t>(value); break;
    case 39: s.arc_v = static_cast<uint8_t>(value); break;
    case 40: s.centerx = static_cast<uint8_t>(value); break;
    case 41: s.centery = static_cast<uint8_t>(value); break;
    }
}

}  // namespace

int32_t opt_parse(int32_t argc, char** argv) {
    SettingsRecord& s = Settings;
    // Works on argv in place and comes before the lookup, because the names in opt_table are
    // lower-case and strcmp is exact. The game file name goes through it too.
    for (int32_t i = 0; i < argc; i++) opt_to_lower(argv[i]);

    if (argc > 1 && argv[1][0] != '-') {
        // strncpy adds no terminator when the name fills the space, hence the size less one and
        // the explicit 0 after it.
        std::strncpy(s.gcs_name, argv[1], sizeof s.gcs_name - 1);
        s.gcs_name[sizeof s.gcs_name - 1] = 0;
    }
    // Set ahead of the early return so that a run without options gets them too; -int and
    // -regspeed can replace them further down.
    s.frame_rate = 60;
    s.cycles_per_frame = 15000;
    s.cycles_given = 0;
    if (argc <= 1) return 0;

    int32_t result = 0;
    char text[192];
    for (int32_t i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // The loop moves on one word at a time, so a number already used by the option before it
        // turns up here again and is passed over, as is the file name.
        if (arg[0] != '-') continue;
        int row = -1;
        for (int r = 0; r < OPT_COUNT; r++)
            if (std::strcmp(arg, opt_table[r].name) == 0) {
                row = r;
                break;
            }
        if (row < 0) {
            std::snprintf(text, sizeof text, "Unknow parameter : '%s'\n", arg);
            alert(text);
            // An unknown option is remembered while parsing goes on. A missing or bad number
            // returns at once instead, with the options to its left already applied and those to
            // its right not looked at.
            result = 1;
            continue;
        }
        const OptRow& o = opt_table[row];
        int32_t n = o.args > 1600 ? o.args - 1600 : o.args;
        int base = o.args > 1600 ? 16 : 10;
        int32_t value = 0;
        for (int32_t k = 1; k <= n; k++) {
            // A leading dash is taken as the next option, so negative numbers cannot be given:
            // "-int -5" is reported as a missing argument.
            const char* a = i + k < argc ? argv[i + k] : nullptr;
            if (!a || a[0] == 0 || a[0] == '-') {
                std::snprintf(text, sizeof text, "Error, %s needs %d arguments.", arg, n);
                alert(text);
                return 1;
            }
            long long v = to_number(a, base);
            // Compared as long long before the cast, so 4294967297 is refused for -int instead of
            // wrapping to 1. A limit of -1 would switch off that side of the check. "-frame 20"
            // fails, since its row allows 1 to 10.
            if ((o.lowest != -1 && v < o.lowest) || (o.highest != -1 && v > o.highest)) {
                std::snprintf(text, sizeof text, "Bad value for %s, only from %d to %d.", arg, o.lowest,
                              o.highest);
                alert(text);
                return 1;
            }
            if (k == 1) value = static_cast<int32_t>(v);
        }
        // "-rx", "-ry" and "-gamma" take the following argument untested; as the last
        // argument they have nothing to take and change nothing.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        apply(row, value, next);
    }
    return result;
}

// Called from apply in the middle of parsing, when the options to the left of -help are already
// stored. The text is separate from opt_table, so a new option or a changed limit has to be
// entered in both.
void opt_print_usage() {
    static const char* const lines[] = {
        "Syntax : VELDRANE [gcs file name] (options...)",
        "",
        "options:",
        "-vsync       : enable video synchronization",
        "-novsync     : disable video synchronization",
        "-rx        # : change horizontal resolution [320]",
        "-ry        # : change vertical resolution [240]",
        "-frame     # : skip frame [1]",
        "-list        : list all GCS files",
        "-rdtsc       : use RDTSC (make sure you do have PENTIUM or K6)",
        "-nordtsc     : don't use RDTSC (if you don't have PENTIUM or K6)",
        "-r         # : change sample rate [22050]",
        "-soundcard # : select an audio device [1]",
        "                0 = Disable sounds",
        "                1 = Sound Blaster8/16/32/64",
        "                3 = Pro Audio Spectrum",
        "                7 = Ensoniq Soundscape",
        "-new2151     : select new YM2151 (Brannoc)",
        "-old2151     : select alternate YM2151 (Tessaly)",
        "-eagle       : enable EAGLE post-processing",
        "-noeagle     : disable EAGLE post-processing",
        "-scanlines   : enable scanline display",
        "-scanlines2  : enable thick scanline display",
        "-noscanlines : disable scanline display",
        "-noleds      : disable keyboard led control",
        "-gamma     # : set video output gamma value [1.0]",
        "-joy         : enable analog joystick support",
        "-nojoy       : disable joystick/gamepad support",
        "-reversey    : reverse direction Y of analogstick",
        "-reversex    : reverse direction X of analogstick",
        "-joytype   # : set joystick device type [3]",
        "                3 = Normal Joystick",
        "                8 = MS SideWinder Gamepad",
        "                9 = Gravis GamePad Pro",
        "                10,11,12 = SNESPAD at LPT1,2,3",
        "-notitle     : disable title",
        "-arcade      : arcade 320x240 video mode ",
        "-noarcade    : disable arcade 320x240 video mode ",
        "-arc_h       : horizontal timing value for arcade monitor mode (def.105)",
        "-arc_v       : horizontal timing value for arcade monitor mode (def.9)",
        "-centerx     : center arcade mode horizontally , 0 to 16 (def.8)",
        "-centery     : center arcade mode vertically , 0 to 8 (def.4) ",
        "-?/-help     : show this message",
    };
    for (const char* line : lines) std::printf("%s\n", line);
    emu_exit(0);
}
