#include "core/state/nvram.h"

#include "boards68k/board16.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

uint8_t nvram_game_ran = 0;

std::string nvram_sram_path() { return std::string(PathSettings.ram_folder) + Settings.short_name + ".ram"; }

namespace {

// The files found longer than their block (SRAM paths, NVRAM names): not this game's
// save, so they are never saved over.
std::vector<std::string> kept_files;

bool kept(const std::string& file) {
    return std::find(kept_files.begin(), kept_files.end(), file) != kept_files.end();
}

// The work RAM the SRAM file holds, or null when bank 0xFF is not the game's own
// memory (every unmapped bank reads the one shared block).
uint8_t* game_work_ram() {
    uint8_t* ram = board16_bank_pointer(0xFF);
    return ram && ram != m68k_unmapped_block ? ram : nullptr;
}

std::string save_path(const char* name) { return std::string(PathSettings.save_folder) + name; }

// Reads a file of at most size bytes into block; a missing file leaves it as it is,
// and so does a longer one, which is then kept under the name shown (reported).
size_t load_into(const std::string& path, const std::string& shown, void* block, size_t size) {
    FILE* f = file_open_regular(path.c_str());
    if (!f) return 0;
    std::vector<uint8_t> data(size + 1);
    size_t n = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (n > size) {
        kept_files.push_back(shown);
        nvram_report_kept(shown.c_str());
        return 0;
    }
    std::memcpy(block, data.data(), n);
    return n;
}

}  // namespace

void nvram_init() {
    nvram_game_ran = 0;
    kept_files.clear();
}

void nvram_report_kept(const char* file) {
    std::fprintf(stderr, "%s invalid size: preserved, saving disabled\n", file);
}

void nvram_load_sram() {
    if (uint8_t* ram = game_work_ram()) load_into(nvram_sram_path(), nvram_sram_path(), ram, board16_work_ram_size());
}

void nvram_save_sram() {
    // The save mirrors the load: a game whose bank 0xFF is not its own memory has
    // nothing to save, and writing the shared block would replace another game's file.
    const uint8_t* ram = game_work_ram();
    std::string path = nvram_sram_path();
    if (!ram || !nvram_game_ran || kept(path)) return;
    std::printf("Saving game SRAM to %s\n", path.c_str());
    file_make_folder(PathSettings.ram_folder);  // a missing save folder would lose the save
    if (file_replace(path.c_str(), ram, board16_work_ram_size()) != 0)
        std::printf("Cannot save game SRAM to %s: %s\n", path.c_str(), std::strerror(errno));
}

void nvram_save_block(const char* name, const void* data, size_t size) {
    // A check run never writes a user's NVRAM; a run that never started its game has
    // nothing of its own to keep.
    if (gcs_check_mode || !nvram_game_ran || kept(name)) return;
    std::string path = save_path(name);
    file_make_folder(PathSettings.save_folder);
    if (file_replace(path.c_str(), data, size) != 0)
        std::printf("Cannot save NVRAM to %s: %s\n", path.c_str(), std::strerror(errno));
}

void nvram_save_lghost() {
    if (s18_controls_kind != 1) return;
    if (const uint8_t* ram = game_work_ram()) nvram_save_block("LGHOST.NVR", ram, 16384);
}

void nvram_save_loffire() {
    if (road_board_kind == 12) nvram_save_block("LOFFIRE.NVR", road_backup_ram, sizeof road_backup_ram);
}

const char* nvram_yboard_name() {
    static const char* const names[6] = {"PDRIFT.NVR", "GFORCE2.NVR", "GLOC.NVR",
                                         "STRKFGTR.NVR", "RCHASE.NVR", "GLOCR360.NVR"};
    return (yboard_kind >= 0 && yboard_kind <= 5) ? names[yboard_kind] : names[0];
}

void nvram_save_yboard() {
    if (road_board_kind == 18) nvram_save_block(nvram_yboard_name(), yboard_backup_ram, sizeof yboard_backup_ram);
}

void nvram_register_saver(void (*saver)()) {
    if (gcs_check_mode) return;
    emu_register_exit_handler(saver);
}

size_t nvram_attach(const char* name, void* block, size_t size, void (*saver)()) {
    if (gcs_check_mode) return 0;  // the check and test modes neither load nor save
    size_t n = load_into(save_path(name), name, block, size);
    nvram_register_saver(saver);
    return n;
}

void nvram_attach_lghost() {
    if (s18_controls_kind != 1 || !s18_board_kind) return;
    if (uint8_t* ram = game_work_ram()) nvram_attach("LGHOST.NVR", ram, 16384, nvram_save_lghost);
}

void nvram_attach_road() {
    if (road_board_kind == 12) nvram_attach("LOFFIRE.NVR", road_backup_ram, sizeof road_backup_ram, nvram_save_loffire);
    if (road_board_kind == 18)
        nvram_attach(nvram_yboard_name(), yboard_backup_ram, sizeof yboard_backup_ram, nvram_save_yboard);
}
