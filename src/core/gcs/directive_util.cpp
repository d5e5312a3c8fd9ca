#include "core/gcs/directive_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd_define.h"
#include "core/config/settings.h"
#include "core/rom/rom.h"
#include "core/state/save_files.h"
#include "cpu68k/m68k.h"
#include "platform/files.h"
#include "platform/host/host_path.h"
#include "platform/splash.h"
#include "sound/sound_seam.h"

uint8_t* gcs_host_pointer(uint32_t address) {
    uint8_t* bank = m68k_bank_ptr[(address >> 16) & 0xFF];
    if (address == 0 || !bank) return nullptr;
    return bank + (address & 0xFFFF);
}

uint32_t gcs_param_value(int32_t i) { return gcs_parse_number(gcs_params.text[i]); }

bool gcs_param_present(int32_t i) { return i >= 0 && i < GCS_MAX_PARAMS && gcs_params.text[i][0] != '\0'; }

void gcs_load_exact(const char* name, uint8_t* destination, uint32_t size, const char* token) {
    uint8_t* data;
    uint32_t length;
    rom_load_named(name, &data, &length);
    if (length != size) {
        std::free(data);
        gcs_fail(token);
    }
    std::memcpy(destination, data, size);
    std::free(data);
}

int64_t gcs_loose_rom_size(const char* name) {
    char path[256];
    if (std::snprintf(path, sizeof path, "%s%s", gcs_rom_folder, name) >= static_cast<int>(sizeof path))
        gcs_fail("PATH_LENGTH");
    FILE* f = file_open_regular(path);
    if (!f) return -1;
    int64_t length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::fclose(f);
    return length;
}

void gcs_directives_begin_execution() {
    gcs_define_init();
    std::memset(snd_bgm_codes, 0, sizeof snd_bgm_codes);
    gcs_ram_folder_given = 0;
}

bool gcs_relative_path_ok(const char* text) {
    if (text[0] == '/' || text[0] == '\\' || std::strchr(text, ':')) return false;
    const char* part = text;
    for (const char* p = text;; p++) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) break;
            part = p + 1;
        }
    }
    return true;
}

bool gcs_safe_write_folder(const char* text) {
    if (!gcs_relative_path_ok(text)) return false;
    // Some component other than "." : the program's own folder is not a save folder.
    const char* part = text;
    for (const char* p = text;; p++) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            size_t n = static_cast<size_t>(p - part);
            if (n > 0 && !(n == 1 && part[0] == '.')) return true;
            if (*p == 0) return false;
            part = p + 1;
        }
    }
}

uint8_t gcs_ram_folder_given = 0;

namespace {

namespace fs = std::filesystem;

// The folder's host path made absolute and canonical as far as it exists.
fs::path host_canonical(const char* folder) {
    std::string p = host_path_lookup(folder);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty()) p.push_back('.');
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::path() : c;
}

// No component of the folder that exists is a symbolic link.
bool no_link_on_the_way(const char* folder) {
    std::string p = host_path_lookup(folder);
    std::string at = !p.empty() && p[0] == '/' ? "/" : "";
    size_t pos = at.size();
    while (pos < p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        std::string c = p.substr(pos, next - pos);
        pos = next + 1;
        if (c.empty() || c == ".") continue;
        at += (at.empty() || at.back() == '/') ? c : "/" + c;
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) break;  // the rest is made when first written
        if (S_ISLNK(st.st_mode)) return false;
    }
    return true;
}

// Not a folder the program reads from: a new file there would be taken for a game's
// ROM, script or sample, or for one of the program's own pictures (a splash picture
// would be shown at every start). Folders are found without regard to case, so a
// folder differing only in case is the same one.
bool not_a_read_folder(const char* folder) {
    fs::path target = host_canonical(folder);
    if (target.empty()) return true;
    const char* const read_folders[] = {gcs_rom_folder, PathSettings.rom_folder, PathSettings.gcs_folder,
                                        PathSettings.samples_folder, win_art_folder};
    for (const char* read_folder : read_folders)
        if (read_folder[0] && strcasecmp(target.c_str(), host_canonical(read_folder).c_str()) == 0) return false;
    return true;
}

}  // namespace

bool gcs_write_folder_host_ok(const char* folder) { return no_link_on_the_way(folder) && not_a_read_folder(folder); }

bool gcs_game_name_ok(const char* name) {
    return name[0] && !std::strpbrk(name, "/\\:") && std::strcmp(name, ".") && std::strcmp(name, "..");
}

bool gcs_saverom_name_ok(const char* name) {
    if (!name[0] || name[0] == '.' || std::strpbrk(name, "/\\:")) return false;
    return !save_owned_name(name);
}

bool gcs_saverom_target_ok(const char* folder, const char* name, bool script_given) {
    // The user's own RAM folder may lie anywhere, links included; a script's may not.
    if (script_given ? !gcs_write_folder_host_ok(folder) : !not_a_read_folder(folder)) return false;
    int32_t found = 0;
    std::string path = host_path_lookup((std::string(folder) + name).c_str(), &found);
    struct stat st;
    if (!found || lstat(path.c_str(), &st) != 0) return true;
    // An earlier dump of the same game is a plain file; anything else is never written.
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & 0111) == 0;
}
