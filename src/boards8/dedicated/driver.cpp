// The start state of the whole dedicated-board driver (tests, and a new process).
#include "boards8/dedicated/board8080.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/bus_t1_11.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/djboy.h"
#include "boards8/dedicated/eq50.h"
#include "boards8/dedicated/eq50_sound.h"
#include "boards8/dedicated/render_t32.h"
#include "boards8/dedicated/inputs.h"
#include "boards8/dedicated/m68k_board.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/runner.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/sound_chips.h"
#include "boards8/dedicated/soundgen.h"
#include "boards8/dedicated/ss50.h"
#include "boards8/dedicated/video.h"
#include "boards8/dedicated/z80bus.h"
#include "cpu8/alpha83.h"

// Puts the board modules back into their start state by calling their init functions one after
// another, the common board state first and the alpha83 core last. The EQ50 step also frees its
// loaded samples and closes its input trace, so a repeated call in one process loses neither. No
// game is loaded here: boardd_eq50_setup does that for its board and starts the alpha83 core
// again.
void boardd_init() {
    boardd_state_init();
    boardd_packet_init();
    boardd_t1_11_init();
    boardd_bus_init();
    boardd_sound_chips_init();
    boardd_soundgen_init();
    boardd_sound_init();
    boardd_video_init();
    boardd_inputs_init();
    boardd_runner_init();
    boardd_m68k_init();
    g80v_init();
    boardd_djboy_init();
    boardd_board8080_init();
    boardd_ss50_init();
    boardd_eq50_init();
    boardd_eq50_sound_init();
    boardd_render_t32_init();
    alpha83_init();
}
