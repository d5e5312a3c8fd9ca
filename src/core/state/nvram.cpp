#include "core/state/nvram.h"

#include "boards68k/board16.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/config/settings.h"
#include "core/state/state_save.h"
#include "cpu68k/m68k.h"
#include "platform/host/host_path.h"

#include <cstdio>

std::string nvram_sram_path() { return std::string(PathSettings.ram_folder) + Settings.short_name + ".ram"; }

void nvram_load_sram() {
    uint8_t* ram = board16_bank_pointer(0xFF);
    if (!ram || ram == m68k_unmapped_block) return;  // nothing of the game's own to fill
    std::string path = nvram_sram_path();
    FILE* f = host_fopen(path.c_str(), "rb");
    if (!f) return;
    size_t n = std::fread(ram, 1, board16_work_ram_size(), f);
    (void)n;  // a shorter file fills only its length
    std::fclose(f);
}

void nvram_save_sram() {
    std::string path = nvram_sram_path();
    std::printf("Saving game SRAM to %s\n", path.c_str());
    const uint8_t* ram = board16_bank_pointer(0xFF);
    if (!ram) return;
    if (state_write_file_atomic(path.c_str(), ram, board16_work_ram_size()) != 0)
        std::printf("Cannot save game SRAM to %s\n", path.c_str());
}

namespace {
void save_block(const char* name, const void* data, size_t size) {
    if (gcs_check_mode) return;  // a check run never writes a user's NVRAM
    FILE* f = nvram_open_file(name, "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}
}  // namespace

void nvram_save_lghost() {
    if (s18_controls_kind != 1) return;
    const uint8_t* ram = board16_bank_pointer(0xFF);
    if (ram) save_block("LGHOST.NVR", ram, 16384);
}

void nvram_save_loffire() {
    if (road_board_kind == 12) save_block("LOFFIRE.NVR", road_backup_ram, sizeof road_backup_ram);
}

void nvram_save_yboard() {
    if (road_board_kind != 18) return;
    static const char* const names[6] = {"PDRIFT.NVR", "GFORCE2.NVR", "GLOC.NVR",
                                         "STRKFGTR.NVR", "RCHASE.NVR", "GLOCR360.NVR"};
    const char* name = (yboard_kind >= 0 && yboard_kind <= 5) ? names[yboard_kind] : names[0];
    save_block(name, yboard_backup_ram, sizeof yboard_backup_ram);
}

void nvram_register_saver(void (*saver)()) {
    if (gcs_check_mode) return;
    emu_register_exit_handler(saver);
}

size_t nvram_attach(const char* name, void* block, size_t size, void (*saver)()) {
    size_t n = 0;
    if (FILE* f = nvram_open_file(name, "rb")) {
        n = std::fread(block, 1, size, f);
        std::fclose(f);
    }
    nvram_register_saver(saver);
    return n;
}
