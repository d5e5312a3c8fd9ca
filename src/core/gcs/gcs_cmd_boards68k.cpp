// System C/C2, Mega-Play, System 24 and road/X/Y-board directives: the board-kind
// lines hand their kind to the family's set-up; the data lines load the family's
// extra images and check their sizes.
#include <cstdlib>
#include <cstring>

#include "boards68k/board16.h"
#include "boards68k/fd1094.h"
#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom.h"
#include "core/config/settings.h"

namespace {

// Reads a file that must be exactly size bytes; returns the loader's buffer.
uint8_t* load_sized(const char* name, uint32_t size, const char* token) {
    uint8_t* data;
    uint32_t length;
    rom_load_named(name, &data, &length);
    if (length != size) {
        std::free(data);
        gcs_fail(token);
    }
    return data;
}

void set_budget(int32_t cycles) {
    if (!Settings.cycles_given) Settings.cycles_per_frame = cycles;
}

int32_t kind_param() { return static_cast<int32_t>(gcs_param_value(0)); }

}  // namespace

void gcs_cmd_boardc2() { c2_init_board(kind_param()); }

void gcs_cmd_boardmp() {
    mp_init_board(kind_param());
    set_budget(mp_board_kind == 7 || mp_board_kind == 10 ? 40000 : 15000);
}

void gcs_cmd_mpbios() { gcs_own(&mp_bios_rom, load_sized(gcs_params.text[0], 0x20000, "MP_BIOS_SIZE")); }

void gcs_cmd_board24() { s24_init_board(kind_param()); }

void gcs_cmd_s24data() {
    uint8_t* data;
    uint32_t length;
    rom_load_named(gcs_params.text[1], &data, &length);
    if (!std::strcmp(gcs_params.text[0], "disk")) {
        if (length != 0x1C2000 && length != 0x1D6000) {
            std::free(data);
            gcs_fail("S24_DISK_SIZE");
        }
        gcs_own(&s24_disk_image, data);
        s24_disk_size = length;
        return;
    }
    if (length != 0x400000) {
        std::free(data);
        gcs_fail("S24_ROM_SIZE");
    }
    for (uint32_t i = 0; i < length; i += 2) {
        uint8_t t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
    gcs_own(&s24_rom, data);
    s24_rom_size = 0x400000;
}

void gcs_cmd_hangboard() {
    int32_t kind = kind_param();
    if (kind == 2) gcs_load_exact(gcs_params.text[1], i8751_rom, sizeof i8751_rom, "HANG_PROTECTION_SIZE");
    else if (kind != 1) gcs_load_exact(gcs_params.text[1], fd1089_key, sizeof fd1089_key, "HANG_PROTECTION_SIZE");
    road_select_board(kind);
}

void gcs_cmd_hangdata() {
    gcs_own(&hang_zoom_rom, load_sized(gcs_params.text[0], 8192, "HANG_ZOOM_SIZE"));
    gcs_own(&road_rom, load_sized(gcs_params.text[1], 0x8000, "HANG_ROAD_SIZE"));
}

void gcs_cmd_outboard() {
    int32_t kind = kind_param();
    if (kind == 7) {
        gcs_load_exact(gcs_params.text[1], fd1094_key, sizeof fd1094_key, "KEY_SIZE");
        fd1094_enabled = 1;
    }
    road_select_board(kind);
}

void gcs_cmd_outdata() {
    gcs_own(&road_rom, load_sized(gcs_params.text[0], 0x8000, "OUT_ROAD_SIZE"));
    road_rom_size = 0x8000;
    if (!gcs_param_present(1)) return;
    uint8_t* second = load_sized(gcs_params.text[1], 0x8000, "OUT_ROAD_SIZE");
    uint8_t* whole = static_cast<uint8_t*>(std::malloc(0x10000));
    if (!whole) {
        std::free(second);
        gcs_fail("OUT_MEMORY");
    }
    std::memcpy(whole, road_rom, 0x8000);
    std::memcpy(whole + 0x8000, second, 0x8000);
    std::free(second);
    gcs_own(&road_rom, whole);
    road_rom_size = 0x10000;
}

void gcs_cmd_xboard() {
    int32_t kind = kind_param();
    if (kind >= 11 && kind <= 16) {
        gcs_load_exact(gcs_params.text[1], fd1094_key, sizeof fd1094_key, "KEY_SIZE");
        fd1094_enabled = 1;
    }
    road_select_board(kind);
    if (kind == 10 || kind == 17) set_budget(25000);
}

void gcs_cmd_xroad() {
    if (gcs_param_present(0)) {
        uint8_t* data;
        uint32_t length;
        rom_load_named(gcs_params.text[0], &data, &length);
        if (length != 0x8000 && length != 0x10000) {
            std::free(data);
            gcs_fail("X_ROAD_SIZE");
        }
        gcs_own(&road_rom, data);
        road_rom_size = length;
        return;
    }
    uint8_t* block = static_cast<uint8_t*>(std::calloc(0x10000, 1));
    if (!block) gcs_fail("X_MEMORY");
    gcs_own(&road_rom, block);
    road_rom_size = 0x10000;
}

void gcs_cmd_ysize() {
    int64_t size = static_cast<int64_t>(gcs_param_value(0)) * 1024;
    if (size < 1 || size > 0x7FFFFFFF) gcs_fail("ALLOCATION_SIZE");
    uint8_t* block = static_cast<uint8_t*>(gcs_alloc(size));
    std::memset(block, 0, static_cast<size_t>(size));
    gcs_own(&yboard_rom, block);
    yboard_rom_size = static_cast<uint32_t>(size);
    rom_load_window = RomLoadWindow{block, static_cast<uint32_t>(size), 0};
}

// Eight lanes: byte j of lane b goes to offset b + 8j (lane 0 first in each group).
void gcs_cmd_yload() {
    RomLoadWindow& w = rom_load_window;
    uint32_t previous = 0;
    for (int b = 0; b < 8; b++) {
        uint8_t* data;
        uint32_t length;
        rom_load_named(gcs_params.text[b], &data, &length);
        if (b > 0 && length != previous) {
            std::free(data);
            gcs_fail("ROM_LANE_SIZE");
        }
        if (w.used > w.size || (w.size - w.used) / 8 < length) {
            std::free(data);
            gcs_fail("ROM_BOUNDS");
        }
        for (uint32_t j = 0; j < length; j++) w.write_ptr[b + 8 * static_cast<size_t>(j)] = data[j];
        std::free(data);
        previous = length;
    }
    w.write_ptr += 8 * static_cast<size_t>(previous);
    w.used += 8 * previous;
}

void gcs_cmd_yboard() {
    if (rom_load_window.used != rom_load_window.size) gcs_fail("Y_ROM_INCOMPLETE");
    yboard_kind = gcs_param_present(0) ? kind_param() : 0;
    road_select_board(18);
    set_budget(25000);
}
