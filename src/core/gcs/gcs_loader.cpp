// The three-pass loader (validate all, look ahead, validate and execute) and the
// two light readers the game selector uses.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/gcs/directive_util.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/rom/rom.h"
#include "core/config/settings.h"

const char* gcs_file_name = nullptr;
GcsScript gcs_current_script;
GcsLine gcs_current_line;
GcsParams gcs_params;
GcsValidatorState gcs_load_state;
uint8_t gcs_board18_high_profile = 0;
uint8_t gcs_check_mode = 0;

namespace {

char game_script_path[256];  // path built by gcs_load_game
std::string loaded_path;     // the loaded script's path, named by reports after loading

// Copies a folder text into an 80-byte PathSettings field.
void copy_path(char* dest, const char* src) { std::snprintf(dest, 80, "%s", src); }

// The per-game state every execution pass starts from.
void reset_for_execution() {
    gcs_validator_init(&gcs_load_state);
    ini_read_folders();
    copy_path(PathSettings.archive_path, PathSettings.archive_folder);
    copy_path(PathSettings.samples_archive_path, PathSettings.samples_folder);
    rom_begin_execution();  // ROM folder and load window
    gcs_directives_begin_execution();  // define symbols, looped-sample marks
}

}  // namespace

int gcs_validate_script(GcsScript* script, GcsLine* line) {
    GcsValidatorState state;
    gcs_validator_init(&state);
    gcs_rewind(script);
    for (;;) {
        int r = gcs_next_line(script, line);
        if (r < 0) return -1;
        if (r == 0) break;
        if (gcs_validate_line(&state, script, line) < 0) return -1;
    }
    if (!state.end_seen) {
        script->error_token = "MISSING_END";
        return -1;
    }
    return 0;
}

int gcs_load_game(const char* name) {
    // Whatever gave the name (the command line, the settings' "defaultgcs" when the
    // first argument is an option), only a script of the script folder runs.
    if (!gcs_game_name_ok(name)) {
        std::fputs("Invalid GCS name.\n", stderr);
        gcs_fail("PATH_NAME");
    }
    if (!gcs_make_path(name, game_script_path, sizeof game_script_path)) gcs_fail("PATH_LENGTH");
    gcs_load_script(game_script_path);
    return 1;
}

void gcs_load_script(const char* path) {
    GcsScript* script = &gcs_current_script;
    GcsLine* line = &gcs_current_line;
    loaded_path = path;
    gcs_file_name = loaded_path.c_str();
    gcs_free_script(script);
    if (gcs_read_file(script, path) < 0) gcs_fail(script->error_token);

    // Pass 1: validation of the whole script before anything runs.
    if (gcs_validate_script(script, line) < 0) gcs_fail(script->error_token);

    // Pass 2: look-ahead for a board18 profile of 2 or more (the tile ROM
    // directives above the board18 line need it).
    gcs_board18_high_profile = 0;
    gcs_rewind(script);
    while (gcs_next_line(script, line) > 0)
        if (!std::strcmp(line->keyword, "board18") && line->values[0] >= 2) gcs_board18_high_profile = 1;

    // Pass 3: execution in file order.
    gcs_rewind(script);
    reset_for_execution();
    for (;;) {
        int r = gcs_next_line(script, line);
        if (r < 0) gcs_fail(script->error_token);
        if (r == 0) break;
        if (gcs_validate_line(&gcs_load_state, script, line) < 0) gcs_fail(script->error_token);
        std::memcpy(gcs_params.text, line->params, sizeof gcs_params.text);
        int row = gcs_find_directive_row(line->keyword);
        if (row < 0) gcs_fail("DISPATCH");
        const GcsDirective& d = gcs_directive_table[row];
        if (d.folder_handler)
            d.folder_handler(d.folder_kind);
        else
            d.handler();
    }
    gcs_free_script(script);
}

int gcs_read_title(const char* path, char* name, size_t name_size, char* title, size_t title_size) {
    GcsScript script;
    GcsLine line;
    if (gcs_read_file(&script, path) < 0) return 0;
    if (gcs_validate_script(&script, &line) < 0) {
        gcs_free_script(&script);
        return 0;
    }
    if (title_size > 0) {
        if (std::strlen(script.remark) < title_size)
            std::strcpy(title, script.remark);
        else
            title[0] = 0;
    }
    gcs_rewind(&script);
    int result = 0;
    while (gcs_next_line(&script, &line) > 0) {
        if (std::strcmp(line.keyword, "game")) continue;
        if (std::strlen(line.params[0]) < name_size) {
            std::strcpy(name, line.params[0]);
            result = 1;
        }
        break;
    }
    gcs_free_script(&script);
    return result;
}

int gcs_read_system_kind(const char* path) {
    GcsScript script;
    GcsLine line;
    if (gcs_read_file(&script, path) < 0) return 8;
    int kind = 8;
    while (gcs_next_line(&script, &line) > 0) {
        if (std::strcmp(line.keyword, "system")) continue;
        if (line.values[0] < 28) kind = static_cast<int>(line.values[0]);
        break;
    }
    gcs_free_script(&script);
    return kind;
}

void gcs_init() {
    gcs_release_load();
    gcs_free_script(&gcs_current_script);
    std::memset(&gcs_current_script, 0, sizeof gcs_current_script);
    std::memset(&gcs_current_line, 0, sizeof gcs_current_line);
    std::memset(&gcs_params, 0, sizeof gcs_params);
    gcs_validator_init(&gcs_load_state);
    gcs_file_name = nullptr;
    gcs_board18_high_profile = 0;
    gcs_check_mode = 0;
    gcs_ram_folder_given = 0;
    gcs_sound_init();
}
