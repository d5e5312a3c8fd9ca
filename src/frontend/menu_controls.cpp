// Controls configuration (see menu_controls.h).
#include "frontend/menu_controls.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "core/emu_main.h"
#include "core/emu_seams.h"
#include "core/gcs/gcs_cmd_input.h"
#include "frontend/menu.h"
#include "platform/platform.h"

namespace {

// The order decides which hotkey a prompt fills: name i is captured into slot 40 + i, which
// menu_key_slot maps to emu_hotkeys[i], so "QUICKLOAD KEY" at index 8 goes to emu_hotkeys[8].
const char* const HOTKEY_NAMES[9] = {"INTERFACE KEY",
                                     "EXIT KEY",
                                     "PAUSE KEY",
                                     "SCREEN SHOT KEY",
                                     "BACKGROUND ENABLE/DISABLE KEY",
                                     "RECORD/STOP RECORDING MOVIE KEY",
                                     "PLAY/STOP PLAYING MOVIE KEY",
                                     "QUICKSAVE KEY",
                                     "QUICKLOAD KEY"};

// Held modifiers are taken before a buffered key, in this order.
constexpr int32_t MODIFIERS[5] = {54, 42, 120, 29, 56};

bool joystick_on() { return Settings.joystick_mode != 0; }

// Values outside 1-255 return at once, which keeps the table index in range and lets callers pass
// 0 when no key was involved. The quit flag ends the wait even while the key is still held.
void wait_key_released(int32_t key) {
    while (key > 0 && key < 256 && inp_key_state[key] && !emu_quit) win_yield();
}

// The first controller button 1-12 down, polled every 2 frames; 0 when none.
int32_t controller_button(uint32_t& last_poll) {
    // The caller keeps last_poll between calls, so the 2-frame limit holds across its much faster
    // loop. A return of 0 can therefore also mean that it was too early to look.
    uint32_t frame = win_frame_due();
    if (frame - last_poll < 2) return 0;
    last_poll = frame;
    // A nonzero result is treated as having no button state to read, so the scan is skipped.
    if (inp_joy_update() != 0) return 0;
    // The scan goes upward, so with buttons 3 and 5 down together the answer is 3.
    for (int32_t b = 0; b < 12; ++b)
        if (inp_joy_button[b]) return b + 1;
    return 0;
}

// Waits until the button is released (polling every 2 frames) or Esc is pressed.
void wait_button_released(int32_t button) {
    // Starting from the current frame puts the first look at the button 2 frames later, not at
    // once.
    uint32_t last = win_frame_due();
    while (!emu_quit && !inp_key_state[1]) {
        win_yield();
        uint32_t frame = win_frame_due();
        if (frame - last < 2) continue;
        last = frame;
        // Buttons are numbered from 1, the state array from 0. A nonzero update result also ends
        // the wait, otherwise a controller that stops answering would hold the loop until Esc or
        // quit.
        if (inp_joy_update() != 0 || !inp_joy_button[button - 1]) return;
    }
}

// Key and Button come with a value in the matching out parameter. Pass leaves the entry's old
// setting as it is, while Quit also abandons the rest of the list.
enum class Capture { Key, Button, Pass, Quit };

// One prompt: a key (into *key), a controller button (into *button) or a pass.
Capture capture_one(const CaptureEntry& e, int32_t* key, int32_t* button) {
    menu_restore_pointer();  // the prompt may lie under the arrow
    // Without a display the prompt is skipped but the capture still runs. Nothing is presented
    // here; the first menu_poll_pointer in the loop below does that.
    if (bmp_screen) {
        bmp_rectfill(bmp_screen, 0, 220, 639, 280, 63);
        char text[160];
        std::snprintf(text, sizeof text, "PRESS KEY OR BUTTON FOR '%s'. (ESC TO PASS)", e.name);
        menu_text_outlined_centred(text, 260, 67, 69);
    }
    // Keys typed before the prompt, such as the F key that chose the menu item, must not count as
    // its answer.
    inp_clear_keybuf();
    uint32_t last_poll = win_frame_due();
    // Controller input is considered only for an entry with a place to store it, so a Button
    // result guarantees that e.button is not null when the caller writes through it.
    bool buttons = e.button && joystick_on();
    for (;;) {
        if (emu_quit) return Capture::Quit;
        menu_poll_pointer();  // moves the arrow, pumps the messages and sleeps 1 ms
        // The scan code is in the high byte and the character in the low one: Enter is 28 x 256 +
        // 13 = 7181, and 7181 >> 8 gives 28.
        int32_t buffered = (inp_last_key >> 8) & 0xFF;
        // Esc is tested before anything else, so it can never be assigned. Its release is awaited
        // because the held state is tested too: one long press would otherwise pass the following
        // prompts as well.
        if (buffered == 1 || inp_key_state[1]) {
            wait_key_released(1);
            return Capture::Pass;
        }
        for (int32_t m : MODIFIERS)
            if (inp_key_state[m]) {
                *key = m;
                return Capture::Key;
            }
        if (buffered) {
            *key = buffered;
            return Capture::Key;
        }
        if (buttons) {
            if (int32_t b = controller_button(last_poll)) {
                // Without this wait the next prompt would see the same press again and refuse it
                // as already used.
                wait_button_released(b);
                *button = b;
                return Capture::Button;
            }
        }
    }
}

// The null button pointer makes these entries keyboard-only: capture_one does not poll the
// controller for them. Both arrays must hold at least count elements.
void capture_keyboard(const char* const* names, int32_t* const* keys, int32_t count) {
    std::vector<CaptureEntry> list;
    for (int32_t i = 0; i < count; ++i) list.push_back({names[i], keys[i], nullptr});
    menu_capture_list(list.data(), count);
}

// A run of consecutive fields of one table.
void capture_run(const char* const* names, int32_t* first, int32_t count) {
    // Turns the run into the pointer list that capture_keyboard expects; first = keys + 8 with
    // count 4 covers keys[8] to keys[11]. The whole run must lie inside one array.
    std::vector<int32_t*> keys;
    for (int32_t i = 0; i < count; ++i) keys.push_back(first + i);
    capture_keyboard(names, keys.data(), count);
}

// Every item shows its key text "F<n>" and its code 58 + n.
void add_f_item(int32_t n, const char* label) {
    // Room for "F", two digits and the terminator. The code rule 58 + n fits F1 (59) to F10 (68);
    // F11 and F12 do not continue that sequence.
    char key[4];
    std::snprintf(key, sizeof key, "F%d", static_cast<int>(n));
    menu_add_item(key, label, 58 + n);
}

// ---- Mahjong boards ----------------------------------------------------------------

void mahjong_page() {
    const bool s24 = s24_board_kind > 12;
    // Row g, column i names GameControls.mahjong[g][i]. The blanks are padding beyond the row's
    // count in sizes.
    static const char* const GROUP_NAMES[6][5] = {{"A", "B", "C", "D", "LAST CHANCE"},
                                                  {"E", "F", "G", "H", ""},
                                                  {"I", "J", "K", "L", ""},
                                                  {"M", "N", "CHI", "PON", "FLIP FLOP"},
                                                  {"SCORE", "BET", "", "", ""},
                                                  {"KAN", "REACH", "RON", "", ""}};
    static const char* const START[1] = {"START"};
    // With s24 set, rows 0 and 3 lose their last name (LAST CHANCE, FLIP FLOP) and row 4 shrinks
    // to one key, which START names in place of SCORE.
    const int32_t sizes[6] = {s24 ? 4 : 5, 4, 4, s24 ? 4 : 5, s24 ? 1 : 2, 3};
    // The page is rebuilt on every pass, because a capture has drawn its prompt over the screen.
    for (;;) {
        menu_draw_title();
        menu_clear();
        menu_add_item("", "MAHJONG CONTROLS - PAUSE: F10", 0);
        add_f_item(1, s24 ? "A B C D" : "A B C D / LAST CHANCE");
        add_f_item(2, "E F G H");
        add_f_item(3, "I J K L");
        add_f_item(4, s24 ? "M N / CHI PON" : "M N / CHI PON FLIP");
        add_f_item(5, s24 ? "START" : "SCORE / BET");
        add_f_item(6, "KAN / REACH / RON");
        menu_add_item("ESC", "BACK", 1);
        menu_layout();
        int32_t code = menu_loop();
        if (code == 1 || emu_quit) return;
        // Keeps g within 0-5 for the three tables indexed below: F1 (59) gives 0, F6 (64) gives 5.
        if (code < 59 || code > 64) continue;
        int32_t g = code - 59;
        capture_run(s24 && g == 4 ? START : GROUP_NAMES[g], GameControls.mahjong[g], sizes[g]);
    }
}

// ---- Player captures ---------------------------------------------------------------

void baseball_page(int32_t player) {
    static const char* const POSITION[8] = {"BALL UP",     "BALL DOWN",     "BALL LEFT",    "BALL RIGHT",
                                            "BUNT POS UP", "BUNT POS DOWN", "SWING POS UP", "SWING POS DOWN"};
    static const char* const POWER[4] = {"SWING POWER (HOLD)", "CHANGE", "SELECT", "CHASE"};
    // One row of twelve keys per player: 0-7 for the positions, 8-11 for power and buttons. The
    // index has no check here, so player must be 1 or 2, which player_capture ensures.
    int32_t* keys = GameControls.profile1_controls[player - 1];
    for (;;) {
        menu_draw_title();
        menu_clear();
        menu_add_item("", "BASEBALL CONTROLS", 0);
        add_f_item(1, "BALL AND BAT POSITION");
        add_f_item(2, "SWING POWER AND BUTTONS");
        menu_add_item("ESC", "BACK", 1);
        menu_layout();
        int32_t code = menu_loop();
        if (code == 1 || emu_quit) return;
        // Twelve keys exceed the ten that menu_capture_list handles, hence two captures. The
        // duplicate check works within one list, so a key from the first group may be used again
        // in the second.
        if (code == 59) capture_run(POSITION, keys, 8);
        else if (code == 60) capture_run(POWER, keys + 8, 4);
    }
}

// Player selects the row of profile_ext_controls and must be 1 or 2, as the caller checks.
// Profiles other than 6 to 9 do nothing.
void profile_capture(int32_t profile, int32_t player) {
    static const char* const DOORS1[8] = {"DOOR 01", "DOOR 02", "DOOR 03", "DOOR 04",
                                          "DOOR 05", "DOOR 06", "DOOR 07", "DOOR 08"};
    static const char* const DOORS2[8] = {"DOOR 09", "DOOR 10", "DOOR 11", "DOOR 12",
                                          "UP",      "DOWN",    "LEFT",    "RIGHT"};
    static const char* const TRAIN[7] = {"LEFT", "RIGHT", "UP", "DOWN", "WHISTLE", "STEAM", "TAKE CARD"};
    static const char* const WHEEL[3] = {"TURN LEFT", "TURN RIGHT", "ATTACK / SELECT"};
    static const char* const FISHING[5] = {"REEL LEFT", "REEL RIGHT", "ROD UP", "ROD DOWN", "BUTTON / SELECT"};
    int32_t* keys = GameControls.profile_ext_controls[player - 1];
    switch (profile) {
    // The two rows carry different controls here: row 0 is doors 1-8, row 1 is doors 9-12 followed
    // by the four directions.
    case 6: capture_run(player == 1 ? DOORS1 : DOORS2, keys, 8); break;
    case 7: capture_run(TRAIN, keys, 7); break;
    case 8: capture_run(WHEEL, keys, 3); break;
    case 9: capture_run(FISHING, keys, 5); break;
    default: break;
    }
}

// The first matching test wins, so the order matters: variant is looked at before profile, and
// profile before pre. Where a layout has no keys for the given player, the call returns without
// prompting.
void player_capture(int32_t player) {
    const int32_t profile = board16_b12_profile, variant = board16_variant, pre = board16_pre16_kind;
    const int32_t p = player - 1;
    if (variant == 4) {
        static const char* const NAMES[8] = {"MOVE UP", "MOVE DOWN", "MOVE LEFT", "MOVE RIGHT",
                                             "FIRE UP", "FIRE DOWN", "FIRE LEFT", "FIRE RIGHT"};
        capture_run(NAMES, GameControls.directions[p], 8);
    } else if (variant == 5) {
        static const char* const NAMES[6] = {"BALL UP", "BALL DOWN", "BALL LEFT", "BALL RIGHT", "BUTTON 1", "BUTTON 2"};
        // Directions and buttons live in separate arrays, so the list is built from single
        // addresses instead of one run.
        int32_t* keys[6] = {&GameControls.directions[p][0], &GameControls.directions[p][1],
                            &GameControls.directions[p][2], &GameControls.directions[p][3],
                            &GameControls.buttons[p][0],    &GameControls.buttons[p][1]};
        capture_keyboard(NAMES, keys, 6);
    } else if (profile >= 6 && profile <= 9) {
        if (player <= 2) profile_capture(profile, player);
    } else if (profile == 1) {
        if (player <= 2) baseball_page(player);
    } else if (profile == 2) {
        static const char* const NAMES[8] = {"DODGE LEFT",    "DODGE RIGHT",     "LEFT PUNCH",     "RIGHT PUNCH",
                                             "LEFT GUARD UP", "LEFT GUARD DOWN", "RIGHT GUARD UP", "RIGHT GUARD DOWN"};
        if (player == 1) capture_run(NAMES, GameControls.profile2_controls, 8);
    } else if (pre == 2 || pre == 4 || pre == 6 || pre == 7) {
        menu_capture_special(player);
    } else if (pre == 10) {
        static const char* const NAMES[10] = {"BALL UP",   "BALL DOWN",  "BALL LEFT",    "BALL RIGHT",      "BLOCK",
                                              "HAND LEFT", "HAND RIGHT", "POWER (HOLD)", "TACTIC PREVIOUS", "TACTIC NEXT"};
        if (player <= 2) {
            // Five keys from each of two tables make one list of ten, exactly the limit of
            // menu_capture_list, so duplicates are checked across both tables.
            int32_t* keys[10];
            for (int32_t i = 0; i < 5; ++i) keys[i] = &GameControls.pre16_keys[p][i];
            for (int32_t i = 0; i < 5; ++i) keys[5 + i] = &GameControls.ace_keys[p][i];
            capture_keyboard(NAMES, keys, 10);
        }
    } else {
        // The ordinary layout: player n uses slots 10 x n to 10 x n + 7, so player 2 fills
        // GameConfig.keys[2][0] to [2][7]. Row 0 belongs to the control panel.
        const char* names[8];
        for (int32_t i = 0; i < 8; ++i) names[i] = joy_labels[i];
        menu_capture_key(10 * player, names, 8);
    }
}

// Follows the conditions under which menu_controls offers the player four item. For type 29 the
// boardd_variant() test is made there and not repeated here.
void player_four_capture() {
    if (board16_pre16_kind == 2) {
        menu_capture_special(4);
    } else if (board16_variant == 5) {
        player_capture(4);
    } else if (boardd_board_type == 29) {
        static const char* const NAMES[4] = {"UP", "DOWN", "LEFT", "RIGHT"};
        capture_run(NAMES, GameConfig.player4_keys, 4);
    }
}

// Both layouts start at GameConfig.extra[0], so BUTTON 4 and OPTION 0 share a field. Ten options
// are the most one list can take.
void cabinet_capture() {
    static const char* const BUTTONS[4] = {"BUTTON 4", "BUTTON 5", "BUTTON 6", "BUTTON 7"};
    static const char* const OPTIONS[10] = {"OPTION 0", "OPTION 1", "OPTION 2", "OPTION 3", "OPTION 4",
                                            "OPTION 5", "OPTION 6", "OPTION 7", "OPTION 8", "OPTION 9"};
    if (boardd_board_type == 30) capture_run(BUTTONS, GameConfig.extra, 4);
    else capture_run(OPTIONS, GameConfig.extra, 10);
}

}  // namespace

// ---- Public ------------------------------------------------------------------------

int32_t* menu_key_slot(int32_t index) {
    // Tens select the row and units the column: 23 gives keys[2][3]. Units 8 and 9 have no key, so
    // 18 falls through to nullptr, which menu_capture_list skips.
    if (index >= 0 && index < 40 && index % 10 < 8) return &GameConfig.keys[index / 10][index % 10];
    if (index >= 40 && index < 40 + EMU_HOTKEY_COUNT) return &emu_hotkeys[index - 40];
    return nullptr;
}

// Decides whether the page shows its two mouse items. boardd_has_analog_input() is asked only when
// a board type is set.
int32_t menu_mouse_board() {
    const int32_t pre = board16_pre16_kind, profile = board16_b12_profile;
    return (boardd_board_type && boardd_has_analog_input()) || s18_controls_kind == 1 || s18_controls_kind == 2 ||
           pre == 4 || pre == 7 || pre == 10 || board16_variant == 5 || profile == 1 || profile == 2;
}

// Steps by 25 and wraps at the top: 375 gives 400, and 400 gives 25.
int32_t menu_next_sensitivity(int32_t percent) { return percent >= 400 ? 25 : percent + 25; }

// Prompts for up to ten entries in turn and stores each answer at once, so a quit halfway keeps
// what was already entered. An entry without a name or key pointer is skipped.
void menu_capture_list(const CaptureEntry* entries, int32_t count) {
    for (int32_t i = 0; i < count && i < 10; ++i) {
        const CaptureEntry& e = entries[i];
        if (!e.name || !e.name[0] || !e.key) continue;
        for (;;) {
            int32_t key = 0, button = 0;
            Capture c = capture_one(e, &key, &button);
            if (c == Capture::Quit) return;
            if (c == Capture::Pass) break;
            bool taken = false;
            // Only earlier entries are compared, which lets two keys be swapped in one pass: with
            // 30 and 31 stored, 31 is accepted for the first entry, and then 30 for the second. An
            // earlier entry that was passed counts with its old value.
            for (int32_t j = 0; j < i && !taken; ++j) {
                const CaptureEntry& earlier = entries[j];
                if (c == Capture::Key) taken = earlier.key && *earlier.key == key;
                else taken = earlier.button && *earlier.button == button;
            }
            if (taken) {
                menu_notice(c == Capture::Key ? "ERROR: THIS KEY IS ALREADY USED !"
                                              : "ERROR: THIS BUTTON IS ALREADY USED !");
                // Asks for the same entry again; its stored value has not been touched.
                continue;
            }
            if (c == Capture::Key) *e.key = key;
            else *e.button = static_cast<uint8_t>(button);
            // A modifier still held would be taken at once by the next prompt and refused as a
            // duplicate. After a button, key is still 0 and this returns immediately.
            wait_key_released(key);
            break;
        }
    }
}

// Entry i pairs key slot index + i with joy_info at the same index, so a control's key and button
// share one number. More than ten names are cut to ten, the size of the list.
void menu_capture_key(int32_t index, const char* const* names, int32_t count) {
    CaptureEntry list[10] = {};
    for (int32_t i = 0; i < count && i < 10; ++i)
        list[i] = {names[i], menu_key_slot(index + i), &GameConfig.joy_info[index + i]};
    menu_capture_list(list, count < 10 ? count : 10);
}

void menu_capture_keys(const char* const* names, int32_t* const* keys, int32_t count) {
    capture_keyboard(names, keys, count);
}

void menu_capture_special(int32_t player) {
    static const char* const SCREEN[4] = {"UP ON SCREEN", "DOWN ON SCREEN", "LEFT ON SCREEN", "RIGHT ON SCREEN"};
    // Guards the row index p used for pre16_keys below.
    if (player < 1 || player > 4) return;
    const int32_t p = player - 1;
    int32_t* own = GameControls.pre16_keys[p];
    std::vector<const char*> names;
    std::vector<int32_t*> keys;
    // Adding name and address together keeps the two vectors in step, whatever the branches below
    // leave out.
    auto add = [&](const char* name, int32_t* key) {
        names.push_back(name);
        keys.push_back(key);
    };
    switch (board16_pre16_kind) {
    case 7:
        for (int32_t i = 0; i < 4; ++i) add(SCREEN[i], own + i);
        add("SHOOT", own + 4);
        // The aim keys are offered to players 1 and 2 only; players 3 and 4 end with SHOOT.
        if (p < 2) {
            static const char* const AIM[4] = {"AIM UP", "AIM DOWN", "AIM LEFT", "AIM RIGHT"};
            for (int32_t i = 0; i < 4; ++i) add(AIM[i], &GameControls.aim_keys[p][i]);
        }
        break;
    case 6: {
        static const char* const NAMES[6] = {"ACCELERATE", "RELEASE PEDAL", "STEER LEFT", "STEER RIGHT", "SHOOT", "JUMP"};
        for (int32_t i = 0; i < 6; ++i) add(NAMES[i], own + i);
        if (p == 0) {
            add("BUTTON 3", &GameControls.aux_keys[0]);
            add("BUTTON 4", &GameControls.aux_keys[1]);
        }
        break;
    }
    case 4:
        for (int32_t i = 0; i < 4; ++i) add(SCREEN[i], own + i);
        add("SELECT / THROW", own + 4);
        add("HOLD THEN RELEASE BAT", own + 5);
        if (p < 2) add("CHANGE STANCE", &GameControls.stances[p]);
        break;
    // Kind 2 arrives here, from player_capture as well as from player_four_capture.
    default:
        for (int32_t i = 0; i < 4; ++i) add(SCREEN[i], own + i);
        add("SHOOT", own + 4);
        add("JUMP", own + 5);
        add("COIN", own + 6);
        break;
    }
    // The longest list, kind 7 with aiming, has 4 + 1 + 4 = 9 entries and so stays under the limit
    // of ten.
    capture_keyboard(names.data(), keys.data(), static_cast<int32_t>(names.size()));
}

void menu_controls() {
    if (s24_board_kind > 12 || board16_pre16_kind == 11) {
        mahjong_page();
        return;
    }
    const int32_t pre = board16_pre16_kind, profile = board16_b12_profile, type = boardd_board_type;
    const bool cabinet = type == 30 || type == 31;
    // These are the cases player_four_capture can serve; a new one has to be added in both places.
    const bool player_four = pre == 2 || board16_variant == 5 || (type == 29 && boardd_variant() == 1);
    for (;;) {
        menu_draw_title();
        menu_clear();
        menu_add_item("", "CONTROLS CONFIGURATION", 0);
        if (pre != 2) add_f_item(1, "DEFINE CONTROL PANEL KEYS");
        add_f_item(2, "DEFINE PLAYER ONE KEYS");
        if (profile != 2 && profile != 7 && profile != 9) add_f_item(3, "DEFINE PLAYER TWO KEYS");
        // Leaves out layouts for which player_capture has nothing for a third player, such as
        // profiles 1, 2 and 6 to 9 or kind 10, along with kinds 4, 6 and 7.
        if (pre != 4 && pre != 6 && pre != 7 && pre != 10 && profile <= 5 && profile != 1 && profile != 2)
            add_f_item(4, "DEFINE PLAYER THREE KEYS");
        // Both items use F6, so at most one may be added. Cabinet takes precedence, and the
        // dispatch of code 64 below tests it first as well.
        if (cabinet) add_f_item(6, "DEFINE CABINET / OPTION KEYS");
        else if (player_four) add_f_item(6, "DEFINE PLAYER FOUR KEYS");
        add_f_item(5, "DEFINE EMULATOR KEYS");
        if (menu_mouse_board()) {
            char text[40];
            // The texts are made anew on each pass, so a change by F7 or F8 shows as soon as the
            // loop comes round.
            std::snprintf(text, sizeof text, "MOUSE P1: %s", GameControls.mouse_enabled ? "ON" : "OFF");
            add_f_item(7, text);
            std::snprintf(text, sizeof text, "MOUSE SENSITIVITY: %d%%", static_cast<int>(GameControls.mouse_gain));
            add_f_item(8, text);
        }
        menu_add_item("ESC", "BACK TO MAIN MENU", 1);
        // Has to come after the items and before menu_layout, which converts the widths from
        // characters to pixels.
        menu_set_min_widths(22, 0);
        menu_layout();
        int32_t code = menu_loop();
        if (code == 1 || emu_quit) return;
        switch (code) {
        case 59: {
            const char* names[8];
            for (int32_t i = 0; i < 8; ++i) names[i] = panel_labels[i];
            // Slots 0-7 are row 0 of GameConfig.keys, the control panel.
            menu_capture_key(0, names, 8);
            break;
        }
        // Codes 60, 61 and 62 become players 1, 2 and 3.
        case 60: case 61: case 62: player_capture(code - 59); break;
        case 63: menu_capture_key(40, HOTKEY_NAMES, 9); break;
        case 64:
            if (cabinet) cabinet_capture();
            else player_four_capture();
            break;
        case 65: GameControls.mouse_enabled = !GameControls.mouse_enabled; break;
        case 66: GameControls.mouse_gain = menu_next_sensitivity(GameControls.mouse_gain); break;
        default: break;
        }
    }
}
