// ROM image loading: loose file first, then the game's archive; the load window
// and the interleaving loader.
#include "core/rom/rom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/config/settings.h"
#include "core/rom/zip.h"
#include "frontend/frontend.h"
#include "platform/files.h"
#include "platform/host/host_path.h"
#include "platform/platform.h"

// Fetches the bytes of a named ROM file, from the loose file if one opens and otherwise from the
// archive member, and delivers them either as a heap buffer or spread across the load window.
// rom_begin_execution copies the folder setting and empties the window, so a window has to be set
// up after it and before gcs_load_lanes, which then moves the window on. Errors are not handed
// back to the caller: they go to gcs_fail, or through rom_fail_missing to the restart hook.
RomLoadWindow rom_load_window = {nullptr, 0, 0};
char gcs_rom_folder[80] = "";

namespace {

// The default restart: the exit savers run once, then the program re-executes
// itself into the selector (which ends the process with code 2 if it cannot).
[[noreturn]] void restart_into_selector() {
    emu_run_exit_handlers();
    win_restart_selector();
}

void call_restart_hook() {
    rom_restart_hook();
    // A hook that returns would leave the run without its ROM; end it.
    emu_exit(2);
}

// The ROM folder followed by name, in 256 bytes ("PATH_LENGTH" when it does not fit).
void build_rom_path(const char* name, char* path) {
    size_t folder = std::strlen(gcs_rom_folder), length = std::strlen(name);
    // The sum must stay below 256 so that the terminator fits too: a 79-character folder leaves
    // room for a name of up to 176 characters.
    if (folder >= 256 || folder + length >= 256) gcs_fail("PATH_LENGTH");
    std::memcpy(path, gcs_rom_folder, folder);
    std::memcpy(path + folder, name, length + 1);
}

}  // namespace

void (*rom_restart_hook)() = restart_into_selector;

void rom_init() {
    rom_load_window = RomLoadWindow{nullptr, 0, 0};
    gcs_rom_folder[0] = 0;
    rom_restart_hook = restart_into_selector;
}

void rom_begin_execution() {
    std::snprintf(gcs_rom_folder, sizeof gcs_rom_folder, "%s", PathSettings.rom_folder);
    rom_load_window = RomLoadWindow{nullptr, 0, 0};
}

void rom_fail_missing(int code, const char* name) {
    // Tested before the mode, so running out of memory is told apart from a bad archive in check
    // mode as well.
    if (code == -2) gcs_fail("ROM_MEMORY_EXHAUSTED");
    if (gcs_check_mode) gcs_fail("ROM_MISSING_OR_ZIP_INVALID");
    std::fprintf(stderr, "Cannot load %s from %s\n", name, PathSettings.archive_path);
    std::fflush(stderr);
    char panel[160];
    std::snprintf(panel, sizeof panel, "Cannot load %.42s from %.42s", name,
                  file_name_part(PathSettings.archive_path));
    ui_message_box(panel, 55, 48, 1, 2);
    call_restart_hook();
    std::abort();  // not reached: call_restart_hook ends the process
}

void rom_load_file(const char* path, const char* name, uint8_t** data, uint32_t* size) {
    *data = nullptr;
    *size = 0;
    if (!gcs_check_mode) {
        char text[96];
        std::snprintf(text, sizeof text, "Loading '%.63s' ...", name);
        ui_message_box(text, 47, 46, 0, 0);
    }
    FILE* f = file_open_regular(path);
    // Once the loose file opens, the archive is not consulted: a read error or a bad size ends the
    // run instead of falling back.
    if (f) {
        if (std::fseek(f, 0, SEEK_END) != 0) {
            std::fclose(f);
            gcs_fail("ROM_READ");
        }
        long length = std::ftell(f);
        if (length < 1 || length > static_cast<long>(ZIP_MAX_MEMBER)) {
            std::fclose(f);
            // ftell gives -1 on failure, which is a read error; an empty or overlong file is a
            // size error.
            gcs_fail(length < 0 ? "ROM_READ" : "ROM_SIZE");
        }
        if (std::fseek(f, 0, SEEK_SET) != 0) {
            std::fclose(f);
            gcs_fail("ROM_READ");
        }
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
        if (!buffer) {
            std::fclose(f);
            gcs_fail("MEMORY");
        }
        size_t got = std::fread(buffer, 1, static_cast<size_t>(length), f);
        bool bad = got != static_cast<size_t>(length) || std::ferror(f);
        std::fclose(f);
        if (bad) {
            std::free(buffer);
            gcs_fail("ROM_READ");
        }
        *data = buffer;
        *size = static_cast<uint32_t>(length);
        return;
    }
    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    int r = zip_load_member(PathSettings.archive_path, name, &buffer, &length);
    if (r != 0) rom_fail_missing(r, name);
    if (length == 0 || length > ZIP_MAX_MEMBER) {
        std::free(buffer);
        gcs_fail("ROM_SIZE");
    }
    *data = buffer;
    *size = length;
}

void rom_load_named(const char* name, uint8_t** data, uint32_t* size) {
    char path[256];
    build_rom_path(name, path);
    rom_load_file(path, name, data, size);
}

void gcs_load_lanes(int32_t count) {
    RomLoadWindow& w = rom_load_window;
    uint32_t n = static_cast<uint32_t>(count);
    uint32_t lane_length = 0;
    for (uint32_t i = 0; i < n; i++) {
        const char* name = gcs_params.text[i];
        char path[256];
        build_rom_path(name, path);
        uint32_t length = 0;
        // The probe picks the route: a loose file is loaded whole and then spread out, while an
        // archive member is written straight into the window.
        FILE* probe = file_open_regular(path);
        if (probe) {
            std::fclose(probe);
            uint8_t* data = nullptr;
            rom_load_named(name, &data, &length);
            // Dividing the room by n avoids an overflow in length * n, and testing used first
            // keeps the subtraction from wrapping. A window that was just reset has size 0, so a
            // loose lane fails here.
            if (w.used > w.size || length > (w.size - w.used) / n) {
                std::free(data);
                gcs_fail("ROM_BOUNDS");
            }
            // The first name gets the highest offset: with n = 2, lane 0 fills bytes 1, 3, 5 and
            // lane 1 fills bytes 0, 2, 4.
            uint8_t* d = w.write_ptr + (n - 1 - i);
            for (uint32_t j = 0; j < length; j++) d[static_cast<size_t>(j) * n] = data[j];
            std::free(data);
        } else {
            if (w.used > w.size) gcs_fail("ROM_BOUNDS");
            // A null window pointer is passed on as null, without adding the lane offset, and the
            // reader answers it with -1.
            int r = zip_load_member_strided(PathSettings.archive_path, name,
                                            w.write_ptr ? w.write_ptr + (n - 1 - i) : nullptr, n,
                                            (w.size - w.used) / n, &length);
            if (r != 0) rom_fail_missing(r, name);
        }
        if (i > 0 && length != lane_length) gcs_fail("ROM_LANE_SIZE");
        lane_length = length;
    }
    // Moved only after the last lane, since the lanes all count from the same write_ptr; two lanes
    // of 0x80000 bytes advance it by 0x100000.
    w.write_ptr += static_cast<size_t>(n) * lane_length;
    w.used += n * lane_length;
}

void gcs_path_add_separator(char* folder) {
    size_t length = std::strlen(folder);
    if (length == 0) {
        std::strcpy(folder, ".\\");
        return;
    }
    char last = folder[length - 1];
    if (last == '/' || last == '\\') return;
    // With 78 characters the separator lands at index 78 and the terminator at 79, the last byte
    // of an 80-byte folder.
    if (length >= 79) gcs_fail("PATH_LENGTH");
    folder[length] = '\\';
    folder[length + 1] = 0;
}
