// Save-slot and movie pages (see menu_slots.h).
#include "frontend/menu_slots.h"

#include <cstdio>
#include <cstring>

#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/input/input_map.h"
#include "core/input/movie.h"
#include "core/state/state_save.h"
#include "frontend/menu.h"
#include "frontend/menu_main.h"
#include "frontend/ui_message.h"
#include "platform/files.h"

// Offers ten numbered slots for saved states and movies and hands the chosen one to the core. The
// four pages share slot_list, which reads the labels from the slot files each time it is shown,
// and menu_slot_digit, which turns the item code back into a digit. Saving and recording also ask
// for a description, prefilled by label_of from the list just shown, so it must run before another
// menu is built. Setting menu_last_action to 28 closes the main menu as well.
static const char* const DESCRIPTION_PROMPT = "ENTER A DESCRIPTION";

std::string menu_slot_label(const std::string& path) {
    FILE* f = file_open(path.c_str(), "rb");
    if (!f) return "FREE";
    char head[61] = {};
    file_read(head, 60, f);
    file_close(f);
    return head;  // the 61st byte stays 0: a description with no NUL is cut at 60
}

int32_t menu_slot_digit(int32_t code) {
    if (code == 11) return 0;
    if (code >= 2 && code <= 10) return code - 1;
    return -1;
}

static std::string slot_path(const char* folder, const char* ext, int32_t digit) {
    // The digit is appended straight to the extension: ext "sa" and digit 3 end the path in
    // ".sa3".
    return std::string(folder) + Settings.short_name + "." + ext + std::to_string(digit);
}

// The shared slot list; returns the chosen code (1 for "BACK TO MENU" or the quit flag).
static int32_t slot_list(const char* title, const char* folder, const char* ext, int32_t min_label) {
    menu_draw_title();
    menu_clear();
    menu_add_item("", title, 0);
    for (int32_t n = 1; n <= 10; ++n) {
        // The tenth row becomes digit 0, which puts it last in the list.
        int32_t digit = n % 10;
        char key[2] = {static_cast<char>('0' + digit), 0};
        // Codes follow the number keys: digit 3 gets code 4, and digit 0 gets 11. menu_slot_digit
        // is the inverse.
        menu_add_item(key, menu_slot_label(slot_path(folder, ext, digit)).c_str(), digit ? digit + 1 : 11);
    }
    menu_add_item("ESC", "BACK TO MENU", 1);
    menu_set_min_widths(min_label, 3);
    menu_layout();
    return menu_loop();
}

// The text of the item chosen by code (the slot's label), to start the description from.
static void label_of(int32_t code, char* text) {
    // Starts at 1 because entry 0 is the title. For a free slot the text copied is "FREE".
    for (int32_t i = 1; i < menu_table.count; ++i)
        if (menu_table.codes[i] == code) std::snprintf(text, 61, "%s", menu_table.labels[i]);
}

void menu_save_slot() {
    for (;;) {
        int32_t code = slot_list("SELECT ONE SLOT", PathSettings.save_folder, "sa", 12);
        int32_t digit = menu_slot_digit(code);
        // "BACK TO MENU" has code 1, which is no slot and gives -1.
        if (digit < 0 || emu_quit) return;
        char text[61] = {};
        label_of(code, text);
        // A cancelled description returns to the list without saving. After a save the loop also
        // shows the list again, now with the new label.
        if (!menu_text_entry(60, DESCRIPTION_PROMPT, text)) continue;
        char name[32];
        std::snprintf(name, sizeof name, "%s.sa%d", Settings.short_name, static_cast<int>(digit));
        state_save(name, text);
    }
}

void menu_load_slot() {
    int32_t code = slot_list("SELECT GAME TO LOAD", PathSettings.save_folder, "sa", 12);
    int32_t digit = menu_slot_digit(code);
    if (digit < 0 || emu_quit) return;
    char name[32];
    std::snprintf(name, sizeof name, "%s.sa%d", Settings.short_name, static_cast<int>(digit));
    state_load(name);
    menu_last_action = 28;
}

// A running movie stops at once when its page is chosen; the menu closes.
static void stop_movie(const char* message) {
    // Only a recording has to be ended through the core; for playback, clearing movie_state is
    // enough here.
    if (movie_state == 1) movie_record_stop();
    movie_state = 0;
    ui_message_show(-1, 2, message);
    menu_last_action = 28;
}

void menu_record_movie() {
    if (movie_state == 1) {
        stop_movie("STOP RECORDING");
        return;
    }
    for (;;) {
        int32_t code = slot_list("SELECT ONE SLOT", PathSettings.movie_folder, "mo", 12);
        int32_t digit = menu_slot_digit(code);
        if (digit < 0 || emu_quit) return;
        char text[61] = {};
        label_of(code, text);
        if (!menu_text_entry(60, DESCRIPTION_PROMPT, text)) continue;
        Settings.movie_slot = digit;
        // Zero means the recording started. On failure movie_state is left alone and no message
        // appears, but the menu closes all the same.
        if (movie_record_start(input_frame, text) == 0) {
            movie_state = 1;
            ui_message_show(-1, 2, "START RECORDING");
        }
        menu_last_action = 28;
        return;
    }
}

void menu_play_movie() {
    if (movie_state == 2) {
        stop_movie("STOP PLAYING");
        return;
    }
    for (;;) {
        int32_t code = slot_list("SELECT MOVIE TO PLAY", PathSettings.movie_folder, "mo", 20);
        int32_t digit = menu_slot_digit(code);
        if (digit < 0 || emu_quit) return;
        // A running recording is ended only once a slot is chosen, so backing out of the list
        // leaves it going.
        if (movie_state == 1) {
            movie_record_stop();
            movie_state = 0;
        }
        Settings.movie_slot = digit;
        // A movie that does not load brings the list back. A recording stopped just above stays
        // stopped.
        if (movie_load() != 0) continue;
        movie_state = 2;
        movie_play_start(input_frame);
        ui_message_show(-1, 2, "START PLAYING");
        menu_last_action = 28;
        return;
    }
}
