// 8-bit board directives: each family has a kind line, which stores the kind, and
// a data line, which loads the family's one data packet, checks its length, magic
// and the header bytes that must agree with the kind, and hands it to the driver.
// A packet of the wrong length is refused before it is read whole: the length of a
// loose file is taken first (archive members are capped by the archive reader).
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "core/bytes_below.h"
#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom.h"

namespace {

constexpr uint32_t G80_PACKET_SIZE = 460160;
constexpr uint32_t ZAXXON_PACKET_SIZE = 395840;
constexpr uint32_t SYSE_PACKET_SIZE = 655424;
constexpr uint32_t S1_FORM_A_SIZE = 278792;
constexpr uint32_t S1_FORM_B_SIZE = 496704;
constexpr uint32_t S1_FORM_C_SIZE = 693312;

int32_t kind_param() { return static_cast<int32_t>(gcs_param_value(0)); }

// Loads the packet of the data line; a loose file whose length accepted() refuses
// ends the run with token before it is read.
uint8_t* load_packet(bool (*accepted)(int64_t), const char* token, uint32_t* size) {
    const char* name = gcs_params.text[0];
    int64_t loose = gcs_loose_rom_size(name);
    if (loose >= 0 && !accepted(loose)) gcs_fail(token);
    uint8_t* data;
    rom_load_named(name, &data, size);
    if (!accepted(*size)) {
        std::free(data);
        gcs_fail(token);
    }
    return data;
}

[[noreturn]] void refuse(uint8_t* data, const char* token) {
    std::free(data);
    gcs_fail(token);
}

bool all_below(const uint8_t* p, uint32_t from, uint32_t to, uint8_t limit) {
    return bytes_below_pow2(p + from, to - from + 1, limit);
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool s1_form_matches(const uint8_t* p, uint32_t size, int32_t kind) {
    if (size < 64 || p[4] != static_cast<uint8_t>(kind)) return false;
    if (kind < 5 && size == S1_FORM_A_SIZE) return std::memcmp(p, "S1A1", 4) == 0;
    if (kind >= 5 && kind <= 24) {
        return size == S1_FORM_B_SIZE && !std::memcmp(p, "S1B1", 4) && p[5] <= 1 && (p[6] == 32 || p[6] == 30) &&
               (p[7] == 0 || p[7] == 1 || p[7] == 3) && p[8] <= 1 && (p[11] == 12 || p[11] == 6) &&
               (p[12] == 1 || p[12] == 2 || p[12] == 4) && p[13] <= 1 && p[14] <= 1;
    }
    if (kind >= 25 && kind <= 32) {
        return size == S1_FORM_C_SIZE && !std::memcmp(p, "S2A1", 4) && p[5] == 0 && p[6] == 32 &&
               (p[7] == 0 || p[7] == 1 || p[7] == 3) && p[8] == 1 && p[11] == 12 &&
               (p[12] == 2 || p[12] == 4 || p[12] == 8) && p[13] == 1 && p[14] == (kind == 26 ? 1 : 0) &&
               p[17] == (kind == 25 || kind == 30 ? 1 : 0);
    }
    return false;
}

}  // namespace

void gcs_cmd_boardd() { boardd_board_type = kind_param(); }
void gcs_cmd_boardg() { g80_board_kind = kind_param(); }
void gcs_cmd_boardz() { zaxxon_board_kind = kind_param(); }
void gcs_cmd_boarde() { syse_board_kind = kind_param(); }
void gcs_cmd_board1() { sys1_board_kind = kind_param(); }

void gcs_cmd_ddata() {
    uint32_t size;
    // Every board type has one exact packet length, so a file of any other length is
    // refused before it is read.
    uint8_t* p = load_packet(
        [](int64_t n) { return n >= 256 && n == static_cast<int64_t>(boardd_packet_length(boardd_board_type)); },
        "D_PACKET_INVALID", &size);
    if (!boardd_check_packet(p, size, boardd_board_type)) refuse(p, "D_PACKET_INVALID");
    gcs_own(&boardd_packet, p);
    boardd_packet_size = size;
}

namespace {

bool g80_length(int64_t n) { return n == G80_PACKET_SIZE; }
bool zaxxon_length(int64_t n) { return n == ZAXXON_PACKET_SIZE; }
bool syse_length(int64_t n) { return n == SYSE_PACKET_SIZE; }
bool sys1_length(int64_t n) { return n == S1_FORM_A_SIZE || n == S1_FORM_B_SIZE || n == S1_FORM_C_SIZE; }

const char* g80_check(const uint8_t* p, uint32_t, int32_t kind) {
    static const uint8_t byte8[7] = {0, 62, 70, 63, 82, 63, 0};
    static const uint32_t map_size[7] = {0, 0, 0, 0x4000, 0x2000, 0x4000, 0x8000};
    if (kind < 1 || kind > 6) return "G_BOARD_REQUIRED";
    if (std::memcmp(p, "G833", 4) || p[4] != kind || p[5] != 3 || p[8] != byte8[kind] || p[9] != 1)
        return "G_DATA_PROFILE_SIZE";
    if (le32(p + 12) != map_size[kind]) return "G_MAP_SIZE";
    if (!all_below(p, 0x24080, 0x6407F, kind == 3 ? 64 : 4)) return "G_PIXEL_RANGE";
    return nullptr;
}

const char* zaxxon_check(const uint8_t* p, uint32_t, int32_t kind) {
    if (std::memcmp(p, "ZX32", 4) || p[4] != static_cast<uint8_t>(kind) || p[5] != (kind == 6 ? 3 : 1) ||
        p[8] != (kind == 3 || kind == 4 ? 128 : 64) || p[9] != 1)
        return "Z_DATA_PROFILE_SIZE";
    if (!all_below(p, 0x24040, 0x2803F, 4) || !all_below(p, 0x28040, 0x5803F, 8)) return "Z_PIXEL_RANGE";
    return nullptr;
}

const char* syse_check(const uint8_t* p, uint32_t, int32_t kind) {
    if (std::memcmp(p, "SGE1", 4) || p[4] != static_cast<uint8_t>(kind) ||
        p[5] != (kind == 4 || kind == 8 ? 1 : 0) || p[8] != (kind >= 9 ? 1 : 0))
        return "E_DATA_PROFILE_SIZE";
    return nullptr;
}

const char* sys1_check(const uint8_t* p, uint32_t size, int32_t kind) {
    return s1_form_matches(p, size, kind) ? nullptr : "S1_DATA_SIZE_PROFILE";
}

// The four families whose packet checks live here: the length gate (taken before
// a loose file is read), its token, and the header and contents check.
struct Packet8Family {
    char letter;
    bool (*length_ok)(int64_t);
    const char* size_token;
    const char* (*check)(const uint8_t*, uint32_t, int32_t);
};
const Packet8Family packet8_families[] = {
    {'g', g80_length, "G_DATA_PROFILE_SIZE", g80_check},
    {'z', zaxxon_length, "Z_DATA_PROFILE_SIZE", zaxxon_check},
    {'e', syse_length, "E_DATA_PROFILE_SIZE", syse_check},
    {'1', sys1_length, "S1_DATA_SIZE_PROFILE", sys1_check},
};

const Packet8Family& family_of(char letter) {
    for (const Packet8Family& f : packet8_families)
        if (f.letter == letter) return f;
    return packet8_families[0];
}

// The data line of a family: the packet loaded and checked, or the run ended.
uint8_t* load_checked(char letter, int32_t kind) {
    const Packet8Family& f = family_of(letter);
    uint32_t size;
    uint8_t* p = load_packet(f.length_ok, f.size_token, &size);
    if (const char* token = f.check(p, size, kind)) refuse(p, token);
    return p;
}

}  // namespace

const char* gcs_packet8_check(char family, const uint8_t* p, uint32_t size, int32_t kind) {
    const Packet8Family& f = family_of(family);
    if (!p || !f.length_ok(size)) return f.size_token;
    return f.check(p, size, kind);
}

void gcs_cmd_gdata() {
    if (g80_board_kind < 1 || g80_board_kind > 6) gcs_fail("G_BOARD_REQUIRED");
    gcs_own(&g80_packet, load_checked('g', g80_board_kind));
}

void gcs_cmd_zdata() { gcs_own(&zaxxon_packet, load_checked('z', zaxxon_board_kind)); }
void gcs_cmd_edata() { gcs_own(&syse_packet, load_checked('e', syse_board_kind)); }
void gcs_cmd_s1data() { gcs_own(&sys1_packet, load_checked('1', sys1_board_kind)); }
