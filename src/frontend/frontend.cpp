#include "frontend/frontend.h"
#include "frontend/monitor.h"


void frontend_init() {
    ui_screen_init();
    ui_message_init();
    menu_init();
    mon_init();
    sel_init();
}

// Not emulated yet: no information page; the answer is "play".
int32_t menu_game_info() { return 1; }


