#include "boards8/boards8.h"

#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "platform/files.h"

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

// Not emulated yet: these 8-bit boards do not run.
void boardd_run_frame(int32_t) {}

// Sizes that depend on a packet are not known until the drivers land (0).
// (System 1/2 and System E answer from their own folders.)
int32_t boardd_screen_width() { return 0; }
int32_t boardd_screen_height() { return 0; }

// Not emulated yet: the packet layout check belongs to the packet driver; until it
// lands no packet is accepted, so a script cannot claim to have loaded one.
// The common rules of a game-data packet: length, magic, type, layout, version and
// the fourteen contiguous regions from offset 256 that end where the packet ends.
// The per-type rules (variant, port bytes, windows, region sizes) are not checked yet.
int32_t boardd_check_packet(const uint8_t* data, uint32_t size, int32_t board_type) {
    if (!data || size < 256 || board_type < 1 || board_type > 32) return 0;
    if (size > boardd_packet_limit(board_type)) return 0;
    if (std::memcmp(data, "Z834", 4) != 0 || data[4] != board_type || data[5] > 3 || data[6] != 1) return 0;
    if (board_type == 12 && data[5] != 3) return 0;
    uint64_t next = 256;
    for (int r = 0; r < 14; r++) {
        const uint8_t* e = data + 128 + 8 * r;
        uint32_t offset = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
        uint32_t length = e[4] | e[5] << 8 | e[6] << 16 | static_cast<uint32_t>(e[7]) << 24;
        if (length != 0 && offset != next) return 0;
        next += length;
    }
    return next == size ? 1 : 0;
}

// Not emulated yet: the packet boards' per-pixel transfer has no frame to read.
uint16_t boardd_frame_pixel(int32_t, int32_t) { return 0; }

uint32_t boardd_packet_limit(int32_t board_type) { return board_type == 27 ? 0x800000u : 0x400000u; }

uint8_t boardd_variant() {
    if (boardd_board_type <= 28 && boardd_board_type != 14 && boardd_board_type != 19) return 0;
    if (!boardd_packet || boardd_packet_size < 8) return 0;
    return boardd_packet[7];
}

bool boardd_has_analog_input() {
    if (!boardd_packet) return false;
    if (boardd_board_type == 19) return boardd_variant() != 0;
    if (boardd_board_type == 28) return boardd_variant() > 1;
    return boardd_board_type == 30;
}

void boardd_map_inputs() {}

// With no packet driver the default 60 Hz stands in for the packet's ratio.
double boardd_frame_rate() { return 60.0; }

int32_t boardd_audio_buses() {
    if (boardd_board_type == 12) return 4;
    if (boardd_board_type == 15 || boardd_board_type == 27) return 2;
    return 0;
}

// Not emulated yet: no audio ring is filled; the pulls give silence.
void boardd_audio_pull(int8_t* buffer, int32_t count, int32_t) {
    if (count > 0) std::memset(buffer, 0, static_cast<size_t>(count));
}
void boardd_audio_pull_buses(int16_t* buffer, int32_t count, int32_t) {
    int32_t buses = boardd_audio_buses();
    if (count > 0 && buses > 0) std::memset(buffer, 0, sizeof(int16_t) * static_cast<size_t>(count) * buses);
}

// The input poll writes the input bytes into bank 0xC4.
uint8_t boards8_input_byte(uint32_t offset) {
    const uint8_t* bank = board16_bank_pointer(0xC4);
    return bank ? bank[offset & 0xFFFF] : 0xFF;
}

void boards8_input_clear_bits(uint32_t offset, uint8_t bits) {
    if (uint8_t* bank = board16_bank_pointer(0xC4)) bank[offset & 0xFFFF] &= static_cast<uint8_t>(~bits);
}

void boards8_write_pens(std::FILE* f, const uint16_t* pens, uint32_t count) {
    uint8_t bytes[512];
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < 256 ? count - done : 256;
        for (uint32_t i = 0; i < n; i++) {
            bytes[2 * i] = static_cast<uint8_t>(pens[done + i]);
            bytes[2 * i + 1] = static_cast<uint8_t>(pens[done + i] >> 8);
        }
        file_write(bytes, 2 * n, f);
        done += n;
    }
}

std::FILE* boards8_open_dump(const char* name) {
    if (!std::getenv("VLD_UI_EVENTS")) return nullptr;
    std::FILE* f = file_open(name, "wb");
    if (!f) std::fprintf(stderr, "cannot write %s\n", name);
    return f;
}
