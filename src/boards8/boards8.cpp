#include "boards8/boards8.h"

#include <cstring>

int32_t boardd_board_type = 0;
uint8_t* boardd_packet = nullptr;
uint32_t boardd_packet_size = 0;
int32_t g80_board_kind = 0;
uint8_t* g80_packet = nullptr;
int32_t zaxxon_board_kind = 0;
uint8_t* zaxxon_packet = nullptr;
int32_t syse_board_kind = 0;
uint8_t* syse_packet = nullptr;
int32_t sys1_board_kind = 0;
uint8_t* sys1_packet = nullptr;

void boards8_seam_init() {
    boardd_board_type = 0;
    boardd_packet = nullptr;
    boardd_packet_size = 0;
    g80_board_kind = zaxxon_board_kind = syse_board_kind = sys1_board_kind = 0;
    g80_packet = zaxxon_packet = syse_packet = sys1_packet = nullptr;
}

// Not emulated yet: no 8-bit board runs.
void boardd_run_frame(int32_t) {}
void g80_run_frame(int32_t) {}
void zaxxon_run_frame(int32_t) {}

// Sizes that depend on a packet are not known until the drivers land (0).
// (System 1/2 and System E answer from their own folders.)
int32_t boardd_screen_width() { return 0; }
int32_t boardd_screen_height() { return 0; }
int32_t g80_screen_width() { return 224; }
int32_t g80_screen_height() { return 256; }
int32_t zaxxon_screen_width() { return 224; }
int32_t zaxxon_screen_height() { return 256; }

// Not emulated yet: the packet boards' per-pixel transfer has no frame to read.
uint16_t boardd_frame_pixel(int32_t, int32_t) { return 0; }

void boardd_map_inputs() {}
void g80_map_inputs() {}
void zaxxon_map_inputs() {}

// Not emulated yet: no audio ring is filled; the pulls give silence.
void boardd_audio_pull(int8_t* buffer, int32_t count, int32_t) {
    if (count > 0) std::memset(buffer, 0, static_cast<size_t>(count));
}
void g80_audio_pull(int8_t* buffer, int32_t count, int32_t rate) { boardd_audio_pull(buffer, count, rate); }
void zaxxon_audio_pull(int8_t* buffer, int32_t count, int32_t rate) { boardd_audio_pull(buffer, count, rate); }
void boardd_audio_pull_buses(int16_t* buffer, int32_t count, int32_t) {
    int32_t buses = boardd_audio_buses();
    if (count > 0 && buses > 0) std::memset(buffer, 0, sizeof(int16_t) * static_cast<size_t>(count) * buses);
}
