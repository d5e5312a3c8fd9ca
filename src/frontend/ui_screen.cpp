// The front-end screen, its palette and logo, the message and prompt boxes, the title
// banner and the UI event log (see ui_screen.h).
#include "frontend/ui_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config/settings.h"
#include "core/emu_main.h"
#include "platform/platform.h"
#include "platform/splash.h"

Bitmap* ui_screen;
Bitmap* ui_logo_bitmap;
Bitmap* ui_box_bitmap;
PaletteEntry ui_palette[256];
int32_t ui_menu_mode;

// A row that is to stay blank holds a single space, because the first empty string ends the list.
// With 20 rows and the terminator, ui_draw_banner_rows gets a pitch of 320 / 21 = 15, so the last
// row lands at y = 110 + 19 * 15 = 395, inside the frame.
const char ui_banner[UI_BANNER_SLOTS][80] = {
    "Welcome to the Veldrane Arcade Emulator 1.0",
    "Arcade boards of 1976 to 2008, brought back to life",
    " ",
    "CREDITS",
    "Processors: 68000, Z80, 8080, 8085, MCS-48, MCS-51",
    "Boards: System 1, 2, E, 16, 18, 24, C, X, Y and more",
    "Sound: FM, PSG, PCM, speech and analog circuits",
    "Analog sound through our own circuit simulator",
    "Video: tiles, sprites, roads and vectors",
    "Game scripts describe every board and its ROMs",
    "Front end, menus and game selector",
    "The Veldrane team",
    " ",
    "Please read the documentation before you play:",
    "it explains the folders, the scripts and the keys.",
    " ",
    "This program is free and may be given away freely.",
    " ",
    " ",
    "PRESS ANY KEY TO CONTINUE",
    "",
};

static const char* const LOGO_FILE = "vdlogo.pcx";

// Fixed front-end colours 46 to 55 (r, g, b in 0..63).
static const PaletteEntry FIXED_COLOURS[10] = {
    {0, 0, 63, 0},    {63, 63, 0, 0},   {63, 0, 0, 0},    {0, 0, 0, 0},     {40, 40, 63, 0},
    {10, 63, 10, 0},  {63, 50, 0, 0},   {32, 32, 32, 0},  {0, 0, 0, 0},     {63, 63, 63, 0},
};

// Graphics mode of each menuvideomode value 0 to 9.
static const int32_t MENU_MODES[10] = {0, 3, 1, 1, 1, 1, 2, 1, 1, 1};

// Takes the pointer by reference and nulls it, so a second call does nothing and the null tests
// elsewhere see that the bitmap is gone.
static void destroy(Bitmap*& b) {
    if (b) bmp_destroy(b);
    b = nullptr;
}

void ui_screen_init() {
    destroy(ui_screen);
    destroy(ui_logo_bitmap);
    destroy(ui_box_bitmap);
    std::memset(ui_palette, 0, sizeof ui_palette);
    ui_menu_mode = 0;
}

int32_t ui_menu_video_mode(int32_t menuvideomode) {
    if (menuvideomode < 0 || menuvideomode > 9) return 1;
    return MENU_MODES[menuvideomode];
}

void ui_set_menu_display() {
    ui_menu_mode = 1;
    int32_t mode = ui_menu_video_mode(Settings.menuvideomode);
    // Mode 0 relies on the display that already exists: a 320 x 240 one, or none at all, turns it
    // into mode 1.
    if (mode == 0 && (!bmp_screen || bmp_screen->width != 640 || bmp_screen->height != 480)) mode = 1;
    win_set_gfx_mode(mode, 640, 480, 0, 0);
}

// The display is switched before the logo is read, so a failed load returns with the new mode set
// but ui_screen null; boxes then fall back to standard output.
int32_t ui_load_logo() {
    ui_screen = bmp_create(640, 480);
    bmp_clear(ui_screen);
    ui_set_menu_display();
    std::memset(ui_palette, 0, sizeof ui_palette);
    destroy(ui_logo_bitmap);
    ui_logo_bitmap = bmp_load_pcx(LOGO_FILE, ui_palette);
    if (!ui_logo_bitmap) {
        // Without its logo the front end cannot draw a screen; say why the program stops.
        std::printf("Error, can't load %s !\n", LOGO_FILE);
        std::fflush(stdout);
        destroy(ui_screen);
        return 1;
    }
    // Comes after the load because the picture brings its own palette: entries 46 to 55 are
    // overwritten so that boxes, outlines and text keep their colours with whatever logo is used.
    std::memcpy(ui_palette + 46, FIXED_COLOURS, sizeof FIXED_COLOURS);
    return 0;
}

void ui_draw_outlined(Bitmap* b, int32_t x, int32_t y, int32_t outline, int32_t colour,
                      const char* text) {
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) bmp_textout(b, bmp_font, text, x + dx, y + dy, outline);
    // Drawn last, since the loop above has also put an outline-coloured copy at the centre
    // position.
    bmp_textout(b, bmp_font, text, x, y, colour);
}

static void outlined(Bitmap* b, int32_t x, int32_t y, int32_t colour, const char* text) {
    ui_draw_outlined(b, x, y, 54, colour, text);
}

// Characters are 8 pixels wide, so half the text is 4 pixels per character: "CREDITS" centred on
// 320 starts at 320 - 28 = 292.
static int32_t centred_left(int32_t x, const char* text) {
    return x - 4 * static_cast<int32_t>(std::strlen(text));
}

void ui_text_outlined(int32_t x, int32_t y, int32_t colour, const char* text) {
    if (ui_screen) outlined(ui_screen, x, y, colour, text);
}

void ui_text_outlined_centred(int32_t x, int32_t y, int32_t colour, const char* text) {
    if (ui_screen) outlined(ui_screen, centred_left(x, text), y, colour, text);
}

void ui_box_text_outlined_centred(int32_t x, int32_t y, int32_t colour, const char* text) {
    if (ui_box_bitmap) outlined(ui_box_bitmap, centred_left(x, text), y, colour, text);
}

// The wait for the vertical blank happens even with no_copy set, so such a call still paces its
// caller.
void ui_present(int32_t no_copy) {
    bmp_vsync();
    if (!no_copy && ui_screen && bmp_screen) bmp_blit(ui_screen, bmp_screen, 0, 0, 0, 0, 640, 480);
}

// The box bitmap cleared to the fill and framed twice in 47.
static void prepare_box(int32_t fill_colour) {
    // Created on first use and kept for later boxes until ui_close or ui_screen_init; the clear
    // below wipes the previous text.
    if (!ui_box_bitmap) ui_box_bitmap = bmp_create(600, 50);
    bmp_clear_to_color(ui_box_bitmap, fill_colour);
    bmp_rect(ui_box_bitmap, 0, 0, 599, 49, 47);
    bmp_rect(ui_box_bitmap, 1, 1, 598, 48, 47);
    // Transparent text is needed here: with a background colour, each of the ten overlaid copies
    // would paint over its neighbours. The mode is left set on return.
    bmp_text_mode(-1);
}

// The box is blitted straight to the display and ui_screen stays untouched, which is what lets
// ui_present or ui_prompt_clear remove it again.
int32_t ui_message_box(const char* text, int32_t text_colour, int32_t fill_colour, int32_t wait,
                       int32_t placement) {
    if (!ui_screen) return std::printf("%s", text);
    prepare_box(fill_colour);
    std::string shown(text);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    ui_box_text_outlined_centred(300, 22, text_colour, shown.c_str());
    if (bmp_screen) {
        if (placement == 0) {
            bmp_blit(ui_box_bitmap, bmp_screen, 0, 0, 20, 215, 600, 50);
        } else if (placement == 1 || placement == 2) {
            // The two halves slide in from the box's outer edges and meet at x = 320. At w = 100,
            // box columns 200 to 299 appear at 20 to 119 and columns 300 to 399 at 520 to 619; at
            // w = 300 the box is complete. The 61 steps of 8 ms take about half a second.
            for (int32_t w = 0; w <= 300; w += 5) {
                bmp_blit(ui_box_bitmap, bmp_screen, 300 - w, 0, 20, 215, w, 50);
                bmp_blit(ui_box_bitmap, bmp_screen, 300, 0, 620 - w, 215, w, 50);
                win_rest(placement == 1 ? 8 : 0);
            }
        }
    }
    if (wait == 0) return 0;
    if (wait == 1) {
        // Keys typed before the box appeared must not dismiss it; the second clear keeps the
        // dismissing key from reaching whoever reads the keyboard next.
        inp_clear_keybuf();
        while (!inp_keypressed() && !emu_quit) {
        }
        inp_clear_keybuf();
    } else {
        win_rest(wait);
    }
    ui_present(0);
    return 0;
}

// Does not wait, so it suits progress lines: a later call simply covers the box with a new one.
// Two lines sit 10 pixels apart around the row used for a single line.
void ui_prompt_box(const char* line1, const char* line2) {
    if (!ui_screen) {
        if (line2) std::printf("%s\n%s\n", line1, line2);
        else std::printf("%s\n", line1);
        return;
    }
    prepare_box(46);
    if (line2) {
        ui_box_text_outlined_centred(300, 17, 47, line1);
        ui_box_text_outlined_centred(300, 27, 47, line2);
    } else {
        ui_box_text_outlined_centred(300, 22, 47, line1);
    }
    if (bmp_screen) bmp_blit(ui_box_bitmap, bmp_screen, 0, 0, 20, 215, 600, 50);
}

void ui_prompt_clear() {
    if (ui_screen && bmp_screen) bmp_blit(ui_screen, bmp_screen, 0, 0, 0, 0, 640, 480);
}

// The palette goes black first so that the clear and the mode change are not seen. A call without
// a screen returns at once, and afterwards ui_screen is null, so boxes print their text again.
void ui_close() {
    if (!ui_screen) return;
    bmp_black_palette();
    if (bmp_screen) bmp_rectfill(bmp_screen, 0, 0, 639, 479, 0);
    win_set_gfx_mode(0, 640, 480, 0, 0);
    destroy(ui_screen);
    destroy(ui_logo_bitmap);
    destroy(ui_box_bitmap);
}

// Needs an existing ui_screen and a list closed by an empty slot. A first byte of 1 to 31 marks a
// colour row that is not drawn.
int32_t ui_draw_banner_rows(const char (*rows)[80]) {
    bmp_clear_to_color(ui_screen, 255);
    if (ui_logo_bitmap)
        bmp_blit(ui_logo_bitmap, ui_screen, 0, 0, (640 - ui_logo_bitmap->width) / 2,
                 (100 - ui_logo_bitmap->height) / 2, ui_logo_bitmap->width, ui_logo_bitmap->height);
    bmp_rect(ui_screen, 35, 95, 605, 445, 54);
    bmp_rect(ui_screen, 36, 96, 604, 444, 53);
    bmp_rectfill(ui_screen, 37, 97, 603, 443, 50);
    bmp_text_mode(-1);
    int32_t n = 0;
    for (int32_t i = 0;; ++i) {
        // Counting before the end test includes the terminator, so n is at least 1 and the
        // division below is defined even for an empty list.
        if (rows[i][0] != 1) ++n;
        if (rows[i][0] == 0) break;
    }
    int32_t pitch = 320 / n;
    int32_t colour = 51, y = 110;
    for (int32_t i = 0; rows[i][0] != 0; ++i) {
        // Without the unsigned cast, a character above 127 could turn negative where char is
        // signed and be taken for a colour row.
        unsigned char first = static_cast<unsigned char>(rows[i][0]);
        if (first < 32) {
            // Applies to the rows that follow, until the next colour row: byte 11 gives 51, the
            // starting colour.
            colour = first + 40;
            continue;
        }
        ui_text_outlined_centred(320, y, colour, rows[i]);
        y += pitch;
    }
    return pitch;
}

void ui_draw_banner() {
    ui_draw_banner_rows(ui_banner);
    ui_present(0);
    bmp_set_palette_show(ui_palette);
    while (!inp_keypressed() && !emu_quit) {
    }
}

// The palette is installed before the splash runs; the banner is the fallback when win_splash
// returns 0.
int32_t ui_title_screen() {
    if (ui_load_logo() != 0) return 1;
    bmp_set_palette(ui_palette);
    if (win_splash() == 0) ui_draw_banner();
    return 0;
}

void ui_log_event(const char* event) {
    const char* path = std::getenv("VLD_UI_LOG");
    if (!path) return;
    // Opened and closed for each event, so lines already logged survive if the program stops
    // abruptly. A file that cannot be opened is ignored.
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", event, Settings.short_name);
        std::fclose(f);
    }
}
