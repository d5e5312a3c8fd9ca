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
void syse_run_frame(int32_t) {}
void sys1_run_frame(int32_t) {}

// Sizes that depend on a packet are not known until the drivers land (0).
int32_t boardd_screen_width() { return 0; }
int32_t boardd_screen_height() { return 0; }
int32_t g80_screen_width() { return 224; }
int32_t g80_screen_height() { return 256; }
int32_t zaxxon_screen_width() { return 224; }
int32_t zaxxon_screen_height() { return 256; }
int32_t syse_screen_width() { return 0; }
int32_t syse_screen_height() { return 0; }
int32_t sys1_screen_height() { return 0; }

int32_t sys1_default_dip1() {
    if (sys1_board_kind < 5) return 255;
    return sys1_packet ? sys1_packet[9] : 255;
}

int32_t sys1_default_dip2() {
    static const int32_t table[5] = {0, 246, 254, 126, 252};
    if (sys1_board_kind >= 0 && sys1_board_kind < 5) return table[sys1_board_kind];
    return sys1_packet ? sys1_packet[10] : 0;
}

void boardd_map_inputs() {}
void g80_map_inputs() {}
void zaxxon_map_inputs() {}
void syse_map_inputs() {}
void sys1_map_inputs(const uint8_t*) {}
void sys1_read_analog() {}

// Not emulated yet: no audio ring is filled; the pulls give silence.
void boardd_audio_pull(int8_t* buffer, int32_t count, int32_t) {
    if (count > 0) std::memset(buffer, 0, static_cast<size_t>(count));
}
void g80_audio_pull(int8_t* buffer, int32_t count, int32_t rate) { boardd_audio_pull(buffer, count, rate); }
void zaxxon_audio_pull(int8_t* buffer, int32_t count, int32_t rate) { boardd_audio_pull(buffer, count, rate); }
void syse_audio_pull(int8_t* buffer, int32_t count, int32_t rate) { boardd_audio_pull(buffer, count, rate); }
void sys1_audio_pull(int8_t* buffer, int32_t count, int32_t rate) { boardd_audio_pull(buffer, count, rate); }
void boardd_audio_pull_buses(int16_t* buffer, int32_t count, int32_t) {
    int32_t buses = boardd_audio_buses();
    if (count > 0 && buses > 0) std::memset(buffer, 0, sizeof(int16_t) * static_cast<size_t>(count) * buses);
}
