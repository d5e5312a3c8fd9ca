// The in-game menu entry and the main menu (see menu_main.h).
#include "frontend/menu_main.h"

#include "core/emu_main.h"
#include "core/frame_runner.h"
#include "core/input/movie.h"
#include "frontend/menu.h"
#include "frontend/menu_controls.h"
#include "frontend/menu_dip.h"
#include "frontend/menu_paths.h"
#include "frontend/menu_slots.h"
#include "platform/platform.h"
#include "sound/snd_setup.h"

// Runs the menus over a game and gives sound, display mode and palette back afterwards. menu_run
// wraps that saving and restoring around one dialogue, and menu_main is the dialogue that redraws
// its list after each page. This variable links the pages to that loop: it holds the chosen code,
// and a page that wants the whole menu closed overwrites it with 28, the code of "BACK TO
// EMULATION".
int32_t menu_last_action;

static const char* const END_QUESTION = "END THIS GAME AND RETURN TO SELECTION?";

int32_t menu_run(int32_t kind) {
    inp_clear_keybuf();
    if (snd_audio_active) snd_set_volume(0);
    PaletteEntry saved[256];
    // Must be read before menu_set_mode and menu_load_logo. It is put back after
    // emu_set_video_mode, once the game's mode is in place.
    bmp_get_palette(saved);
    if (bmp_screen) bmp_rectfill(bmp_screen, 0, 0, bmp_screen->width - 1, bmp_screen->height - 1, 0);
    menu_set_mode();
    menu_load_logo();
    int32_t result = 0;
    if (kind == 2) result = menu_confirm(END_QUESTION);
    else if (kind == 1) menu_dip_editor();
    else if (kind == 0) result = menu_main();
    // Blacks the palette first, so the wipe and the mode change are not seen in the menu's
    // colours.
    bmp_black_palette();
    if (bmp_screen) bmp_rectfill(bmp_screen, 0, 0, 639, 479, 0);
    emu_set_video_mode(1);
    bmp_set_palette(saved);
    if (snd_audio_active) snd_set_volume(64);
    // The Esc that closed a dialogue must not reach the game.
    while (inp_key_state[1] && !emu_quit) win_yield();
    return result;
}

int32_t menu_main() {
    menu_last_action = 0;
    do {
        menu_draw_title();
        menu_clear();
        menu_add_item("", "MAIN MENU", 0);
        menu_add_item("F1", "CONFIGURE DIP SWITCHES", 59);
        menu_add_item("F2", "CONFIGURE CONTROLS", 60);
        menu_add_item("F3", "FOLDERS / PATHS", 61);
        menu_add_item("F5", "SAVE GAME STATE", 63);
        menu_add_item("F6", "LOAD GAME STATE", 64);
        menu_add_item("F9", movie_state == 1 ? "STOP RECORDING MOVIE" : "RECORD MOVIE", 67);
        menu_add_item("F11", movie_state == 2 ? "STOP PLAYING MOVIE" : "PLAY MOVIE", 87);
        menu_add_item("F10", "RESET THE GAME", 68);
        menu_add_item("ENTER", "BACK TO EMULATION", 28);
        menu_add_item("ESC", "END EMULATION / SELECT GAME", 1);
        menu_add_item("END", "RETURN TO GAME SELECTION", 79);
        menu_set_min_widths(27, 5);
        menu_layout();
        int32_t code = menu_loop();
        // Stored before the switch, so that a page can replace it with 28; set later, it would
        // undo that request.
        menu_last_action = code;
        if (emu_quit) break;
        switch (code) {
        case 59: menu_dip_editor(); break;
        case 60: menu_controls(); break;
        case 61: menu_paths(); break;
        case 63: menu_save_slot(); break;
        case 64: menu_load_slot(); break;
        case 67: menu_record_movie(); break;
        case 87: menu_play_movie(); break;
        // The code stays 68, so the menu remains open after the reset.
        case 68: emu_init_cpus(); break;
        case 1:
            // Closing the menu with the right button also arrives as code 1, but means going back
            // to the game, so it skips the question.
            if (menu_pointer.closed_by_right) {
                menu_last_action = 28;
                break;
            }
            [[fallthrough]];
        case 79:
            if (menu_confirm(END_QUESTION)) return 1;
            break;
        default: break;
        }
    } while (menu_last_action != 28 && !emu_quit);
    return 0;
}
