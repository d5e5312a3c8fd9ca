// Game-information pages: key names, the two line lists and the pages (see
// game_info.h).
#include "frontend/game_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd_input.h"
#include "frontend/menu.h"
#include "frontend/ui_screen.h"
#include "platform/platform.h"

// The list under construction: menu_add_line appends here and nowhere else, so both builders start
// by setting its count to 0.
InfoLines info_lines;
// A copy of the finished details list. The summary builder picks player 1's lines out of it, so it
// has to be filled before the summary is built.
InfoLines info_details;

namespace {

// Indexed directly by key code, so the position of each entry matters: 1 is ESC, 28 ENTER, 60 F2,
// 72 UP and 80 DOWN. Inserting or dropping an entry would misname the codes after it.
const char* const KEY_NAMES[84] = {
    "NONE",  "ESC",  "1",      "2",     "3",     "4",      "5",    "6",     "7",     "8",    "9",    "0",
    "-",     "=",    "BACKSPACE", "TAB", "Q",    "W",      "E",    "R",     "T",     "Y",    "U",    "I",
    "O",     "P",    "[",      "]",     "ENTER", "CTRL",   "A",    "S",     "D",     "F",    "G",    "H",
    "J",     "K",    "L",      ";",     "'",     "`",      "SHIFT", "\\",   "Z",     "X",    "C",    "V",
    "B",     "N",    "M",      ",",     ".",     "/",      "RSHIFT", "KP*", "ALT",   "SPACE", "CAPS", "F1",
    "F2",    "F3",   "F4",     "F5",    "F6",    "F7",     "F8",   "F9",    "F10",   "NUM",  "SCROLL", "HOME",
    "UP",    "PGUP", "KP-",    "LEFT",  "KP5",   "RIGHT",  "KP+",  "END",   "DOWN",  "PGDN", "INSERT", "DELETE",
};

constexpr int32_t JOYSTICK_PLAYER = 1;  // the controller plays for player 1
// Rows are 16 pixels apart from y = 155, so the sixteenth lands at 395, clear of the key hints at
// 440.
constexpr int32_t LINES_PER_PAGE = 16;

// Player keys: buttons 1-4 at 0-3, then down, up, right, left.
constexpr int32_t UP = 5, DOWN = 4, LEFT = 7, RIGHT = 6;
// The order in which directions are listed, which differs from their order in the key table: this
// walks indices 5, 4, 7, 6.
constexpr int32_t DIRECTIONS[4] = {UP, DOWN, LEFT, RIGHT};

bool joystick_on() { return Settings.joystick_mode != 0; }

void add(const char* text) { menu_add_line(text); }

// The binding line of player p's key j (block p of the key table and its buttons).
void player_binding(int32_t shown_player, int32_t p, int32_t j) {
    // The button table is flat with ten entries per player, so player 1's UP is entry 15.
    // shown_player only sets the prefix: passing 0 with p = 1 lists player 1's binding without
    // "P1".
    menu_list_bindings(shown_player, joy_labels[j], GameConfig.keys[p][j], GameConfig.joy_info[10 * p + j]);
}

void keyboard_list(int32_t player, const char* const* names, const int32_t* keys, int32_t count) {
    // Button 0 means no pad button, so an entry whose key is unassigned produces no line at all.
    for (int32_t i = 0; i < count; ++i) menu_list_bindings(player, names[i], keys[i], 0);
}

bool mahjong_board() { return board16_pre16_kind == 11 || s24_board_kind > 12; }

void mahjong_lines() {
    static const char* const NAMES[5][4] = {{"A", "B", "C", "D"},
                                            {"E", "F", "G", "H"},
                                            {"I", "J", "K", "L"},
                                            {"M", "N", "CHI", "PON"},
                                            {"SCORE", "BET", "KAN", "REACH"}};
    // Each group of four keys becomes a single line, labels on the left and key names on the right
    // in the same order.
    for (int32_t g = 0; g < 5; ++g) {
        std::string label, keys;
        for (int32_t i = 0; i < 4; ++i) {
            // Only the first label of the last group depends on the board: SCORE becomes START
            // when s24_board_kind is above 12.
            const char* name = g == 4 && i == 0 && s24_board_kind > 12 ? "START" : NAMES[g][i];
            label += (i ? " " : "") + std::string(name);
            keys += (i ? " / " : "") + menu_key_name(GameControls.mahjong[g][i]);
        }
        char line[120];
        // The 27-character label column puts the colon where menu_list_bindings puts it.
        std::snprintf(line, sizeof line, "%-27s : %s", label.c_str(), keys.c_str());
        add(line);
    }
}

// Lists seven common keys per player, renaming some labels for certain kinds, then adds the extra
// keys that the kind has. Kind 2 covers four players, the others two.
void pre16_lines() {
    const int32_t kind = board16_pre16_kind;
    const int32_t players = kind == 2 ? 4 : 2;
    for (int32_t p = 0; p < players; ++p) {
        // Rebuilt for each player, so the label changes below start again from the common names.
        // The order must match the columns of pre16_keys.
        const char* names[7] = {"UP", "DOWN", "LEFT", "RIGHT", "BUTTON 1", "BUTTON 2", "COIN"};
        if (kind == 4) names[5] = "BAT (HOLD/RELEASE)";
        if (kind == 6) names[0] = "ACCELERATE", names[1] = "RELEASE PEDAL";
        keyboard_list(p + 1, names, GameControls.pre16_keys[p], 7);
        if (kind == 4) menu_list_bindings(p + 1, "CHANGE STANCE", GameControls.stances[p], 0);
        // aux_keys has no player index, so these two lines are listed once, under player 1.
        if (kind == 6 && p == 0) {
            menu_list_bindings(1, "BUTTON 3", GameControls.aux_keys[0], 0);
            menu_list_bindings(1, "BUTTON 4", GameControls.aux_keys[1], 0);
        }
        // The four aim labels reuse the first four names, giving "AIM UP" to "AIM RIGHT". That
        // works because kind 7 leaves those names unchanged.
        if (kind == 7)
            for (int32_t i = 0; i < 4; ++i) {
                char label[16];
                std::snprintf(label, sizeof label, "AIM %s", names[i]);
                menu_list_bindings(p + 1, label, GameControls.aim_keys[p][i], 0);
            }
        if (kind == 10) {
            static const char* const ACE[5] = {"HAND LEFT", "HAND RIGHT", "POWER (HOLD)", "TACTIC PREVIOUS",
                                               "TACTIC NEXT"};
            keyboard_list(p + 1, ACE, GameControls.ace_keys[p], 5);
        }
    }
}

// The variant is tested before the profile, so a board with variant 4 or 5 gets the variant's list
// whatever its profile from 6 to 9 is.
void profile_lines() {
    const int32_t profile = board16_b12_profile, variant = board16_variant;
    if (variant == 4) {
        static const char* const NAMES[8] = {"MOVE UP", "MOVE DOWN", "MOVE LEFT", "MOVE RIGHT",
                                             "FIRE UP", "FIRE DOWN", "FIRE LEFT", "FIRE RIGHT"};
        for (int32_t p = 0; p < 4; ++p) keyboard_list(p + 1, NAMES, GameControls.directions[p], 8);
    } else if (variant == 5) {
        static const char* const NAMES[4] = {"BALL UP", "BALL DOWN", "BALL LEFT", "BALL RIGHT"};
        // Here only the first four entries of a player's directions row are used, and the two
        // buttons come from a separate table. Variant 4 uses all eight entries.
        for (int32_t p = 0; p < 4; ++p) {
            keyboard_list(p + 1, NAMES, GameControls.directions[p], 4);
            menu_list_bindings(p + 1, "BUTTON 1", GameControls.buttons[p][0], 0);
            menu_list_bindings(p + 1, "BUTTON 2", GameControls.buttons[p][1], 0);
        }
    } else if (profile == 6) {
        static const char* const P1[8] = {"DOOR 01", "DOOR 02", "DOOR 03", "DOOR 04",
                                          "DOOR 05", "DOOR 06", "DOOR 07", "DOOR 08"};
        // The second row mixes the last four doors with the directions, and its lines carry the
        // "P2" prefix.
        static const char* const P2[8] = {"DOOR 09", "DOOR 10", "DOOR 11", "DOOR 12", "UP", "DOWN", "LEFT", "RIGHT"};
        keyboard_list(1, P1, GameControls.profile_ext_controls[0], 8);
        keyboard_list(2, P2, GameControls.profile_ext_controls[1], 8);
    } else if (profile == 7) {
        static const char* const NAMES[7] = {"LEFT", "RIGHT", "UP", "DOWN", "WHISTLE", "STEAM", "TAKE CARD"};
        keyboard_list(1, NAMES, GameControls.profile_ext_controls[0], 7);
    } else if (profile == 8) {
        static const char* const NAMES[3] = {"TURN LEFT", "TURN RIGHT", "ATTACK / SELECT"};
        for (int32_t p = 0; p < 2; ++p) keyboard_list(p + 1, NAMES, GameControls.profile_ext_controls[p], 3);
    } else if (profile == 9) {
        static const char* const NAMES[5] = {"REEL LEFT", "REEL RIGHT", "ROD UP", "ROD DOWN", "BUTTON / SELECT"};
        add("LEFT/RIGHT reel; UP/DOWN rod; CTRL: button.");
        keyboard_list(1, NAMES, GameControls.profile_ext_controls[0], 5);
    }
}

// Step 8 of the details: the bindings with player numbers.
void player_lines() {
    // The first matching case wins and the rest are skipped, so the order of the tests decides
    // which list a board gets. Only a board that matches none of them gets the generic key table.
    const int32_t profile = board16_b12_profile, pre = board16_pre16_kind, variant = board16_variant;
    if (profile == 1) {
        static const char* const NAMES[12] = {"BALL UP",           "BALL DOWN",
                                              "BALL LEFT",         "BALL RIGHT",
                                              "BUNT POSITION UP",  "BUNT POSITION DOWN",
                                              "SWING POSITION UP", "SWING POSITION DOWN",
                                              "SWING POWER (HOLD/RELEASE)", "CHANGE",
                                              "SELECT",            "CHASE"};
        add("Baseball: hold SWING POWER, then release to bat.");
        for (int32_t p = 0; p < 2; ++p) keyboard_list(p + 1, NAMES, GameControls.profile1_controls[p], 12);
    } else if (profile == 2) {
        static const char* const NAMES[8] = {"DODGE LEFT",    "DODGE RIGHT",     "LEFT PUNCH",     "RIGHT PUNCH",
                                             "LEFT GUARD UP", "LEFT GUARD DOWN", "RIGHT GUARD UP", "RIGHT GUARD DOWN"};
        keyboard_list(1, NAMES, GameControls.profile2_controls, 8);
    } else if (pre == 2 || pre == 4 || pre == 6 || pre == 7 || pre == 10) {
        // Only the kinds named in the test come here. Kind 11, for example, falls through to the
        // mahjong list.
        pre16_lines();
    } else if (mahjong_board()) {
        mahjong_lines();
    } else if (variant == 4 || variant == 5 || (profile >= 6 && profile <= 9)) {
        profile_lines();
    } else {
        for (int32_t p = 1; p <= 3; ++p) {
            int32_t first = GameConfig.keys[p][0];
            // Player blocks start at 1, and the first button's key decides whether a player is
            // listed. The loop stops at the first gap, so player 3 is not shown when player 2 has
            // no valid key there.
            if (first < 1 || first > 126) break;
            for (int32_t j = 0; j < 4; ++j) player_binding(p, p, j);
            for (int32_t d : DIRECTIONS) player_binding(p, p, d);
            if (joystick_on() && p == JOYSTICK_PLAYER) {
                char line[64];
                std::snprintf(line, sizeof line, "P%d JOYSTICK AXES: UP / DOWN / LEFT / RIGHT", static_cast<int>(p));
                add(line);
            }
        }
    }
}

bool pointer_readable() {
    int32_t x, y, b;
    // Only the result code matters; the position and buttons are discarded.
    return inp_mouse_frame_pos(&x, &y, &b) == 1;
}

void name_lines(const char* name, const char* title) {
    // The title line is left out when the title is null or empty, as it is when no title could be
    // read for the game.
    add(name);
    if (title && title[0]) add(title);
}

// With board kind 11 the pause key is fixed at code 68, which is F10, instead of the configured
// hotkey.
int32_t pause_key() { return board16_pre16_kind == 11 ? 68 : emu_hotkeys[2]; }

bool special_controls() {
    // Decides the form of the summary: true copies player 1's lines from the details, false prints
    // the generic MOVE line and four buttons.
    return road_board_kind == 17 || board16_pre16_kind || board16_b12_profile || board16_variant > 3;
}

// ---- Showing the pages ---------------------------------------------------------------

void draw_page(const InfoLines& list, bool details, int32_t page) {
    menu_draw_title();
    if (!bmp_screen) return;
    menu_box(40, 120, 600, 135, 64);
    menu_shadow_text_centred(details ? "ALL CONTROLS" : "READY TO PLAY", 320, 123, 63);
    bmp_text_mode(-1);
    for (int32_t i = 0; i < LINES_PER_PAGE && page * LINES_PER_PAGE + i < list.count; ++i)
        bmp_textout(bmp_screen, bmp_font, list.text[page * LINES_PER_PAGE + i], 30, 155 + 16 * i, 0);
    bmp_textout_centre(bmp_screen, bmp_font,
                       details ? "LEFT/RIGHT: PAGES   F2/X: SUMMARY   ENTER/A: PLAY"
                               : "F2/X: DETAILS   ENTER/A: PLAY   ESC/B: BACK",
                       320, 440, 0);
}

// Runs the page loop until Enter, a click, ESC or a quit request. Returns 1 to play and 0 to go
// back.
int32_t show_pages() {
    menu_wait_release();
    bool details = false;
    int32_t page = 0, key = 0;
    bool changed = true;
    while (!emu_quit) {
        // Chosen again on each pass, so a toggle between summary and details takes effect at the
        // next redraw.
        const InfoLines& list = details ? info_details : info_lines;
        if (changed) draw_page(list, details, page);
        changed = false;
        int32_t clicked = menu_poll_pointer();
        key = menu_read_key();
        // A click counts as Enter, but a key read in the same pass takes precedence.
        if (!key && clicked) key = 28;
        if (key == 80 || key == 77) {
            // Moves on only if the next page has at least one line. With 32 lines, page 1 is the
            // last, because 2 * 16 is not below 32.
            if ((page + 1) * LINES_PER_PAGE < list.count) ++page, changed = true;
        } else if (key == 72 || key == 75) {
            if (page > 0) --page, changed = true;
        } else if (key == 60) {
            details = !details;
            // The other list may have fewer pages, so the page number cannot be carried over.
            page = 0;
            changed = true;
        } else if (key == 28 || key == 1) {
            break;
        }
    }
    menu_wait_release();
    inp_mouse_capture(0);
    // A quit request overrides Enter, so a game is not started while the program is closing.
    return key == 28 && !emu_quit;
}

}  // namespace

// ---- Public --------------------------------------------------------------------------

void game_info_init() {
    info_lines = InfoLines{};
    info_details = InfoLines{};
}

// The table covers codes 0 to 83 and four higher codes are named one by one. Anything else,
// negative values included, gives its number, such as "SCAN 100".
std::string menu_key_name(int32_t code) {
    if (code >= 0 && code <= 83) return KEY_NAMES[code];
    if (code == 87) return "F11";
    if (code == 88) return "F12";
    if (code == 120) return "RIGHT CTRL";
    if (code == 121) return "ALT GR";
    return "SCAN " + std::to_string(code);
}

void menu_add_line(const char* text) {
    // Once the list is full, further lines are dropped silently, so lines added late are the ones
    // lost.
    if (info_lines.count >= INFO_MAX_LINES) return;
    char* dst = info_lines.text[info_lines.count++];
    size_t n = strnlen(text, 79);  // a longer text is cut at 79 characters
    std::memcpy(dst, text, n);
    dst[n] = 0;
}

// Adds one line for a binding, or none if there is nothing to show. Player 0 means no "P" prefix.
// For player 1 with key 28 and button 3, joystick on, the line ends in ": ENTER / JOY BUTTON 3".
void menu_list_bindings(int32_t player, const char* label, int32_t key, int32_t button) {
    // An empty label or a lone "_" yields no line, even if a key is bound.
    if (!label || !label[0] || std::strcmp(label, "_") == 0) return;
    // Lines without a player number count as the joystick player's, so they show the button too.
    bool show_button = button != 0 && joystick_on() && (player == 0 || player == JOYSTICK_PLAYER);
    bool assigned = key >= 1 && key <= 126;
    // With a button but no valid key the line still appears, reading UNASSIGNED in place of the
    // key name.
    if (!assigned && !show_button) return;
    // The underscores are replaced in this copy, so the caller's label stays untouched. Labels are
    // cut at 39 characters.
    char name[40];
    std::snprintf(name, sizeof name, "%s", label);
    for (char* c = name; *c; ++c)
        if (*c == '_') *c = ' ';
    std::string keytext = assigned ? menu_key_name(key) : "UNASSIGNED";
    char line[160];
    // "P1 " takes three characters and the label 24, which matches the 27 of the form without a
    // prefix, so the colons line up.
    int n = player ? std::snprintf(line, sizeof line, "P%d %-24s : %s", static_cast<int>(player), name, keytext.c_str())
                   : std::snprintf(line, sizeof line, "%-27s : %s", name, keytext.c_str());
    // snprintf returns the length the full text would have needed, so n can exceed the buffer. The
    // test keeps the append inside it.
    if (show_button && n > 0 && size_t(n) < sizeof line)
        std::snprintf(line + n, sizeof line - size_t(n), " / JOY BUTTON %d", static_cast<int>(button));
    add(line);
}

int32_t menu_has_game_info() {
    const int32_t e = syse_board_kind, s1 = sys1_board_kind, s24 = s24_board_kind, c2 = c2_board_kind;
    const int32_t road = road_board_kind, pre = board16_pre16_kind, profile = board16_b12_profile;
    // Any one of these board tests is enough. In the road range, kind 17 is left out. The details
    // builder uses the result to decide on the mouse hints.
    return (boardd_board_type && (boardd_has_analog_input() || boardd_board_type == 12)) || e == 1 || e == 4 ||
           e == 8 || s1 == 20 || s1 == 26 || (s24 >= 5 && s24 <= 8) || c2 == 6 || c2 == 16 || c2 == 17 ||
           (road >= 1 && road <= 18 && road != 17) || s18_controls_kind == 1 || s18_controls_kind == 2 || pre == 4 ||
           pre == 6 || pre == 7 || pre == 10 || board16_variant == 5 || profile == 1 || profile == 2 ||
           profile == 8 || profile == 9;
}

void menu_build_details(const char* name, const char* title) {
    // Resetting the count is enough to start over, since later lines overwrite the old text.
    info_lines.count = 0;
    name_lines(name, title);
    info_hints_road();
    info_hints_pad();
    info_hints_xy();
    info_hints_8bit();
    info_hints_68k();
    // Player 1's bindings are listed first without a prefix; player_lines then adds the numbered
    // lines for the board.
    for (int32_t d : DIRECTIONS) player_binding(0, 1, d);
    for (int32_t j = 0; j < 4; ++j) player_binding(0, 1, j);
    player_lines();
    // The pointer is queried only when the mouse is enabled and the board has game information,
    // because the tests stop at the first false one.
    if (GameControls.mouse_enabled && menu_has_game_info() && pointer_readable()) info_hints_mouse();
    // Entries 40 and 42 lie past the ten-entry blocks of players 1 to 3, which end at 39.
    menu_list_bindings(0, "CONFIGURATION", emu_hotkeys[0], GameConfig.joy_info[40]);
    menu_list_bindings(0, "PAUSE", pause_key(), GameConfig.joy_info[42]);
    add("ESC: confirm return to game selection.");
    add("SCROLL LOCK: capture / release mouse. F12: screenshot.");
}

// Relies on info_details already holding this game's details; otherwise the special-controls
// branch would copy nothing or another game's lines.
void menu_build_summary(const char* name, const char* title) {
    info_lines.count = 0;
    name_lines(name, title);
    player_binding(0, 1, UP);
    player_binding(0, 1, 0);
    if (special_controls()) {
        // Takes the first five lines that start with "P1 ". Unassigned controls produced no line
        // in the details, so they do not use up any of the five.
        for (int32_t i = 0, shown = 0; i < info_details.count && shown < 5; ++i)
            if (std::strncmp(info_details.text[i], "P1 ", 3) == 0) {
                add(info_details.text[i]);
                ++shown;
            }
    } else {
        char line[120];
        const int32_t* k = GameConfig.keys[1];
        // Unlike the binding lines, this one prints all four directions even when a key is
        // unassigned; code 0 shows as NONE.
        std::snprintf(line, sizeof line, "MOVE : %s / %s / %s / %s", menu_key_name(k[UP]).c_str(),
                      menu_key_name(k[DOWN]).c_str(), menu_key_name(k[LEFT]).c_str(), menu_key_name(k[RIGHT]).c_str());
        add(line);
        for (int32_t j = 0; j < 4; ++j) player_binding(0, 1, j);
    }
    info_hints_xy();
    info_hints_8bit();
    info_hints_68k();
    info_hints_summary();
    char line[100];
    std::snprintf(line, sizeof line, "%s : configuration   ESC : return to selection",
                  menu_key_name(emu_hotkeys[0]).c_str());
    add(line);
    add("SCROLL LOCK: capture / release mouse.");
}

int32_t menu_game_info() {
    // Setting this variable to any value skips the pages and reports "play", before the screen
    // mode is touched.
    if (std::getenv("VLD_SKIP_INFO")) return 1;
    menu_set_mode();
    menu_load_logo();
    ui_log_event("GAME_INFO");
    char path[256], name[40] = {}, title[80] = {};
    // The short name is the fallback if the path cannot be made or the title cannot be read.
    std::snprintf(name, sizeof name, "%s", Settings.short_name);
    if (gcs_make_path(Settings.gcs_name, path, sizeof path)) {
        // Reading into separate buffers keeps the fallback name intact when the read fails.
        char n[40] = {}, t[80] = {};
        if (gcs_read_title(path, n, sizeof n, t, sizeof t)) {
            std::snprintf(name, sizeof name, "%s", n);
            std::snprintf(title, sizeof title, "%s", t);
        }
    }
    for (char* s : {name, title})
        for (char* c = s; *c; ++c)
            if (*c == '_') *c = ' ';
    menu_build_details(name, title);
    // Both builders write to info_lines, so the details must be copied out before the summary
    // replaces them, and the summary in turn reads this copy.
    info_details = info_lines;
    menu_build_summary(name, title);
    return show_pages();
}
