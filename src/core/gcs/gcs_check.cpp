// The script error report, the "--check-gcs" / "--test-gcs" modes, the ROM
// presence probe of the selector and the small core services that sit with them.
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_host.h"
#include "core/config/settings.h"
#include "frontend/frontend.h"
#include "platform/files.h"

namespace {

// Copies a folder text into an 80-byte PathSettings field.
void copy_path(char* dest, const char* src) { std::snprintf(dest, 80, "%s", src); }

}  // namespace

void gcs_fail(const char* token) {
    if (!token) token = "?";
    const char* path = gcs_file_name ? gcs_file_name : "?";
    unsigned long line = gcs_current_script.line_number;
    const char* keyword = gcs_current_script.keyword;
    std::fprintf(stderr, "GCS %s:%lu .%s: %s\n", path, line, keyword, token);
    std::fprintf(stdout, "GCS %s:%lu .%s: %s\n", path, line, keyword, token);
    std::fflush(stdout);
    std::fflush(stderr);
    char panel[160];
    std::snprintf(panel, sizeof panel, "GCS line %lu .%.31s: %.64s", line, keyword, token);
    if (!gcs_check_mode) ui_message_box(panel, 55, 48, 1, 2);
    emu_exit(2);
}

int gcs_check_command(int argc, char** argv) {
    if (argc < 2) return -1;
    bool check = !std::strcmp(argv[1], "--check-gcs");
    bool test = !std::strcmp(argv[1], "--test-gcs");
    if (!check && !test) return -1;
    gcs_check_mode = 1;
    ini_read_folders();
    copy_path(PathSettings.archive_path, PathSettings.archive_folder);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: --check-gcs FILE or --test-gcs FILE\n");
        std::fflush(stderr);
        return 2;
    }
    gcs_file_name = argv[2];
    if (check) {
        GcsScript* script = &gcs_current_script;
        gcs_free_script(script);
        if (gcs_read_file(script, argv[2]) < 0) gcs_fail(script->error_token);
        if (gcs_validate_script(script, &gcs_current_line) < 0) gcs_fail(script->error_token);
        gcs_free_script(script);
        std::fprintf(stdout, "GCS CHECK OK\n");
    } else {
        gcs_load_script(argv[2]);
        std::fprintf(stdout, "GCS LOAD OK %08lx\n", static_cast<unsigned long>(gcs_load_fingerprint()));
    }
    std::fflush(stdout);
    return 0;
}

int gcs_probe_missing_rom(const char* name, char* message, size_t message_size) {
    char path[256];
    if (!gcs_make_path(name, path, sizeof path)) return 0;
    GcsScript script;
    GcsLine line;
    if (gcs_read_file(&script, path) < 0) return 0;
    std::string archive;  // candidate archive, set once a zip line names a missing one
    int result = 0;
    while (gcs_next_line(&script, &line) > 0) {
        if (!std::strcmp(line.keyword, "rompath") || !std::strcmp(line.keyword, "zippath")) break;
        if (!std::strcmp(line.keyword, "zip")) {
            std::string candidate = std::string(PathSettings.archive_folder) + line.params[0];
            if (candidate.size() >= 256) continue;  // cannot name an archive; not a candidate
            if (gcs_host_file_exists(candidate.c_str())) break;
            archive = candidate;
        } else if (!std::strcmp(line.keyword, "romload") && !archive.empty()) {
            std::string rom = std::string(PathSettings.rom_folder) + line.params[0];
            if (rom.size() < 256 && gcs_host_file_exists(rom.c_str())) break;
            if (message_size > 0)
                std::snprintf(message, message_size, "Missing %.48s - check your ROMs folder",
                              file_name_part(archive.c_str()));
            result = 1;
            break;
        }
    }
    gcs_free_script(&script);
    return result;
}

void* gcs_alloc(int64_t size) {
    if (size <= 0) gcs_fail("ALLOCATION_SIZE");
    void* block = std::calloc(1, static_cast<size_t>(size));
    if (!block) gcs_fail("MEMORY");
    return block;
}

namespace {
// The global slots the directives filled with blocks of their own, and those blocks.
std::vector<uint8_t**> owned_slots;
std::vector<const uint8_t*> owned_blocks;

bool owned(const uint8_t* p) {
    return p && std::find(owned_blocks.begin(), owned_blocks.end(), p) != owned_blocks.end();
}
}  // namespace

void gcs_own(uint8_t** slot, uint8_t* block) {
    if (owned(*slot)) {
        owned_blocks.erase(std::find(owned_blocks.begin(), owned_blocks.end(), *slot));
        std::free(*slot);
    }
    *slot = block;
    if (block) owned_blocks.push_back(block);
    if (std::find(owned_slots.begin(), owned_slots.end(), slot) == owned_slots.end()) owned_slots.push_back(slot);
}

void gcs_release_load() {
    for (uint8_t** slot : owned_slots)
        if (owned(*slot)) *slot = nullptr;
    for (const uint8_t* p : owned_blocks) std::free(const_cast<uint8_t*>(p));
    owned_blocks.clear();
    owned_slots.clear();
}

int emu_alert(const char* text) { return ui_message_box(text, 55, 48, 1, 2); }

FILE* nvram_open_file(const char* name, const char* mode) {
    std::string path = std::string(PathSettings.save_folder) + name;
    // A reader gets regular files only, opened without blocking: a FIFO or a device
    // in the save folder is refused at once instead of stalling the start of a game.
    if (mode && mode[0] == 'r') return gcs_host_open_read(path.c_str());
    return gcs_host_open(path.c_str(), mode);
}

void opt_to_lower(char* text) {
    for (; *text; text++)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}
