/*
 * Puts the front-end modules into their start state, one after another.
 */
#include "frontend/frontend.h"
#include "frontend/monitor.h"

void frontend_init() {
    ui_screen_init();
    ui_message_init();
    menu_init();
    mon_init();
    sel_init();
    game_info_init();
}
