#include "core/gcs/directive_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd_define.h"
#include "core/rom/rom.h"
#include "cpu68k/m68k.h"
#include "platform/files.h"
#include "platform/host/host_path.h"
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
}

bool gcs_safe_write_folder(const char* text) {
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

bool gcs_saverom_name_ok(const char* name) {
    if (!name[0] || std::strpbrk(name, "/\\:")) return false;
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    size_t n = std::strlen(name);
    if (n >= 4 && strcasecmp(name + n - 4, ".gcs") == 0) return false;
    return strcasecmp(name, "VELDRANE.INI") != 0 && strcasecmp(name, "VELDRANEW.LOG") != 0;
}
