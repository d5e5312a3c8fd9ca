// Folders editor (see menu_paths.h).
#include "frontend/menu_paths.h"

#include <filesystem>
#include <utility>

#include "core/config/settings.h"
#include "core/emu_main.h"
#include "frontend/menu.h"
#include "frontend/ui_screen.h"
#include "platform/host/host_path.h"
#include "platform/platform.h"

namespace {

// Lists the folders as a menu and edits the chosen one as a line of text. One index ties it
// together: row i of the table has item code 59 + i and is folder i for ini_get_folder and
// ini_set_folder, so the rows cannot be reordered alone. edit_folder works on a copy of the text
// and passes each key to menu_path_edit_key, which changes nothing but that text and its cursor.
// The settings are written only after Enter, when the folder exists and the core accepts the text.
struct FolderRow {
    const char* key;
    const char* label;
};
constexpr FolderRow FOLDERS[7] = {
    {"F1", "ROM ARCHIVES / FILES"}, {"F2", "GCS SCRIPTS"}, {"F3", "SAVED STATES / CALIBRATION"},
    {"F4", "GAME RAM"},             {"F5", "SCREENSHOTS"}, {"F6", "MOVIES"},
    {"F7", "EXTERNAL SAMPLES"},
};
bool is_separator(char c) { return c == '\\' || c == '/'; }

void draw_editor(const char* label, const std::string& text, int32_t cursor) {
    menu_draw_title();
    if (!bmp_screen) return;
    menu_box(40, 120, 600, 135, 64);
    menu_shadow_text_centred(label, 320, 123, 63);
    bmp_text_mode(-1);
    bmp_textout(bmp_screen, bmp_font, text.c_str(), 12, 190, 0);
    // Underlines the 8-pixel cell at the cursor: cursor 3 covers x 36 to 43.
    bmp_rectfill(bmp_screen, 12 + 8 * cursor, 203, 19 + 8 * cursor, 203, 0);
    bmp_textout_centre(bmp_screen, bmp_font, "ENTER: SAVE   ESC: CANCEL   CTRL+U: CLEAR", 320, 235, 0);
    bmp_textout_centre(bmp_screen, bmp_font, "Relative to the emulator folder. Maximum 77 characters.", 320,
                       260, 0);
}

void edit_folder(int32_t index) {
    std::string text = ini_get_folder(index);
    int32_t cursor = static_cast<int32_t>(text.size());
    menu_wait_release();
    while (!emu_quit) {
        draw_editor(FOLDERS[index].label, text, cursor);
        int32_t key = menu_wait_key();
        // No key means the wait ended without input; the edit is dropped.
        if (!key) return;
        int32_t action = menu_path_edit_key(text, cursor, key, inp_key_state[29] || inp_key_state[120]);
        if (action == 1) {
            menu_wait_release();
            return;
        }
        if (action != 28) continue;
        if (!menu_folder_exists(text)) {
            menu_notice("FOLDER NOT FOUND - CREATE IT FIRST");
            // Goes back with the text intact, so the player can correct it.
            continue;
        }
        if (!ini_set_folder(index, text.c_str())) continue;
        ini_write_folders();
        ui_log_event("PATH_SAVED");
        menu_wait_release();
        return;
    }
}

}  // namespace

int32_t menu_path_edit_key(std::string& text, int32_t& cursor, int32_t key, bool ctrl) {
    // The key packs both parts: 0x1E61 is scan code 30 with character 0x61, "a".
    int32_t scan = (key >> 8) & 0xFF, ch = key & 0xFF;
    int32_t len = static_cast<int32_t>(text.size());
    if (cursor > len) cursor = len;
    if (scan == 28) return 28;
    if (scan == 1) return 1;
    // Needs Ctrl held; without it scan code 22 goes on to the insertion below as an ordinary
    // letter.
    if (scan == 22 && ctrl) {
        text.clear();
        cursor = 0;
        return 0;
    }
    switch (scan) {
    case 71: cursor = 0; return 0;
    case 75: if (cursor > 0) --cursor; return 0;
    case 77: if (cursor < len) ++cursor; return 0;
    case 79: cursor = len; return 0;
    // These keys are swallowed here, so a character they carry is not inserted.
    case 72: case 73: case 74: case 76: case 78: return 0;
    case 14:
        if (cursor > 0) text.erase(static_cast<size_t>(--cursor), 1);
        return 0;
    case 83:
        if (cursor < len) text.erase(static_cast<size_t>(cursor), 1);
        return 0;
    default: break;
    }
    // Only printable ASCII gets in, and the double quote is refused.
    if (ch < 32 || ch > 126 || ch == '"') return 0;
    // Only texts the core takes as a folder: 77 characters, a final separator more.
    std::string longer = text;
    // The insertion is tried on a copy, so a text the core refuses leaves both text and cursor as
    // they were.
    longer.insert(static_cast<size_t>(cursor), 1, static_cast<char>(ch));
    if (ini_folder_fits(longer.c_str())) {
        text = std::move(longer);
        ++cursor;
    }
    return 0;
}

std::string menu_folder_to_test(const std::string& text) {
    std::string t = text.empty() ? "." : text;
    bool drive_root = t.size() == 3 && t[1] == ':';
    // The length test keeps a lone "/" whole. One separator goes at most: "roms/" becomes "roms"
    // and "roms//" becomes "roms/".
    if (t.size() > 1 && is_separator(t.back()) && !drive_root) t.pop_back();
    return t;
}

int32_t menu_folder_exists(const std::string& text) {
    std::error_code ec;
    std::string host = host_path_lookup(menu_folder_to_test(text).c_str());
    // With the error code passed in, a failed lookup gives false instead of throwing, and so
    // counts as not found.
    return std::filesystem::is_directory(host, ec) ? 1 : 0;
}

void menu_paths() {
    ui_log_event("PATHS");
    menu_wait_release();
    while (!emu_quit) {
        menu_draw_title();
        menu_clear();
        menu_add_item("", "FOLDERS / PATHS", 0);
        for (int32_t i = 0; i < 7; ++i) menu_add_item(FOLDERS[i].key, FOLDERS[i].label, 59 + i);
        menu_add_item("ESC", "BACK", 1);
        menu_layout();
        int32_t code = menu_loop();
        if (code == 1 || emu_quit) break;
        if (code >= 59 && code <= 65) edit_folder(code - 59);
    }
    menu_wait_release();
}
