// ROM loading directives: romload, zip and the six folder directives.
#include <cstdio>
#include <cstring>

#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom.h"
#include "core/config/settings.h"

namespace {

// Appends name to an 80-byte path ("PATH_LENGTH" when it does not fit).
void append_name(char* path, const char* name) {
    size_t length = std::strlen(path);
    if (length >= 80 || std::strlen(name) >= 80 - length) gcs_fail("PATH_LENGTH");
    std::strcat(path, name);
}

}  // namespace

void gcs_cmd_romload() { gcs_load_lanes(2); }

void gcs_cmd_zip() {
    const char* name = gcs_params.text[0];
    append_name(PathSettings.archive_path, name);
    std::snprintf(PathSettings.samples_archive_path, sizeof PathSettings.samples_archive_path, "%s",
                  PathSettings.samples_folder);
    append_name(PathSettings.samples_archive_path, name);
}

void gcs_cmd_path(int32_t kind) {
    char* folder;
    switch (kind) {
    case 1: folder = gcs_rom_folder; break;
    case 2: folder = PathSettings.sample_prefix; break;
    case 3: folder = PathSettings.archive_path; break;
    case 5: folder = PathSettings.save_folder; break;
    case 6: folder = PathSettings.pcx_folder; break;
    case 7: folder = PathSettings.ram_folder; break;
    default: gcs_fail("PATH_KIND");
    }
    const char* text = gcs_params.text[0];
    if (std::strlen(text) >= 80) gcs_fail("PATH_LENGTH");
    // The folders a script writes into stay in the program's own save folders; the
    // sample prefix is read from below the program's folder.
    if (kind >= 5 && (!gcs_safe_write_folder(text) || !gcs_write_folder_host_ok(text))) gcs_fail("PATH_NAME");
    if (kind == 2 && !gcs_relative_path_ok(text)) gcs_fail("PATH_NAME");
    std::snprintf(folder, 80, "%s", text);
    if (kind != 2) gcs_path_add_separator(folder);
    if (kind == 7) gcs_ram_folder_given = 1;
}
