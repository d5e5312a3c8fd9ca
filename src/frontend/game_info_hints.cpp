// The hint lines of the game-information pages that depend on the board only (see
// game_info.h).
#include <cstdio>

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/config/settings.h"
#include "core/emu_seams.h"
#include "frontend/game_info.h"

namespace {

// Turns the board selectors (road_board_kind, boardd_board_type, zaxxon_board_kind and the like)
// into short help lines, chosen by plain tests on their numbers. All text goes through add into
// the working list, so the order of the tests is the order of the lines on the page. Nothing is
// kept between calls: the selectors and settings are read anew, so the board must be chosen before
// a list is built. The road, pad and summary steps share board_mouse_line and road_1_to_7, which
// keeps their wording and their range of kinds the same.
void add(const char* text) { menu_add_line(text); }

bool joystick_on() { return Settings.joystick_mode != 0; }

// A board's own mouse line for the road hints and the pad step; null when none.
const char* board_mouse_line() {
    // The tests run from top to bottom and the first match wins. The results are string literals,
    // so a caller may keep the pointer after the return.
    if (boardd_board_type == 19) return "Mouse X: paddle/dial; left/right click: actions.";
    if (zaxxon_board_kind > 4) return "Mouse X: aim dial; left click: fire.";
    if (syse_board_kind == 1) return "Mouse X: steer; left click: accelerate.";
    if (syse_board_kind == 4 || syse_board_kind == 8) return "Mouse X: paddle; left/right: actions.";
    // Null tells the caller to use its own general wording; the callers test for it before they
    // pass the text to add.
    return nullptr;
}

// Kinds 8 to 18 are handled by info_hints_xy, so a board gets the lines of one range or the other,
// and kind 0 gets neither.
bool road_1_to_7() { return road_board_kind >= 1 && road_board_kind <= 7; }

}  // namespace

void info_hints_road() {
    const int32_t k = road_board_kind;
    if (!road_1_to_7()) return;
    const char* mouse = board_mouse_line();
    // The general wording fills in when the board has no mouse line of its own. Kind 2 is flown,
    // not steered, which is why it is singled out here and in the next line.
    if (!mouse)
        mouse = k == 2 ? "Flight: configured directions / joystick axes."
                       : "Steer: configured LEFT / RIGHT or joystick axis.";
    add(mouse);
    add(k == 2 ? "Fire: configured FIRE control listed below." : "Gas / brake: configured controls listed below.");
    if (k == 3 || k == 4) add("Pull back: configured WHEELIE, to jump obstacles.");
    // The tests from here on are independent, so their lines add up. Kind 7 gets the gear and the
    // turbo line, five lines in all with the closing one; kind 1 gets three.
    if (k == 5 || k == 7) add("GEAR toggles LOW/HIGH; mouse middle button also shifts.");
    if (k == 7) add("TURBO: hold configured button; watch overheating.");
    if (k == 6) add("TURBO / middle mouse: supercharger above 280 km/h.");
    add("Save states unavailable for this dual-CPU board.");
}

void info_hints_pad() {
    // With the joystick switched off the whole pad section is dropped, the general lines included.
    if (!joystick_on()) return;
    const int32_t k = road_board_kind;
    add("Windows pad: Xbox (XInput) / Windows USB joystick.");
    add("Default Back/Start: coin/start. Buttons configurable.");
    if (road_1_to_7()) {
        const char* mouse = board_mouse_line();
        // The conditionals group to the right: the board's own line if there is one, else the
        // flight text for kind 2, else the steering text.
        add(mouse ? mouse : k == 2 ? "Left stick: analog flight. Default A: fire." : "Left stick: analog steering.");
        if (k != 2) add("Xbox RT/LT: gas/brake. Default A/B: gas/brake.");
        if (k == 5 || k == 7) add("Default Xbox X: toggle LOW/HIGH gear.");
        if (k == 7) add("Default Xbox Y: turbo boost.");
        if (k == 6) add("Default Xbox X: bike turbo, above 280 km/h.");
    }
    // This selector is tested apart from the road kind above, and the two tests after the switch
    // are separate again, so a board adds a line for each selector that matches.
    switch (board16_pre16_kind) {
    case 6: add("Pad A/B/X/Y: buttons 1-4; RT: gas; left stick: steer."); break;
    case 4: add("Pad A/B: button/bat; X: change batting stance."); break;
    case 10: add("Pad A: block; B: power; X/Y: tactics; right stick: hand."); break;
    default: break;
    }
    if (board16_variant == 4) add("Left stick: move. Right stick: fire direction.");
    if (board16_b12_profile == 2) add("Stick X: dodge; both stick Y: guards; LT/RT: punch.");
}

void info_hints_xy() {
    const int32_t k = road_board_kind;
    // Road kinds 1 to 7 stop here because info_hints_road describes them, and kinds above 18 have
    // no lines.
    if (k < 8 || k > 18) return;
    if ((k >= 8 && k <= 10) || (k >= 13 && k <= 16)) {
        add("Mouse/stick: steer. Left/right click: gas/brake.");
        add("Xbox RT/LT: gas/brake. Other buttons listed above.");
    }
    if (k == 11) add("Mouse/stick: steer. Left: gas; middle: jump.");
    if (k == 12) {
        add("Mouse/stick: gun 1. Trigger starts after credit.");
        add("Left/right click: trigger/missile. P2: F2 details.");
        add("Setup: aim each gun at corners; both missiles exit.");
    }
    if (k == 15) {
        add("Directions move; ROTATE LEFT/RIGHT turns the stick.");
        add("FIRE starts after credit. Two players, no network.");
    }
    if (k == 9 || k == 10) {
        add("Stick/mouse: fly. Left/right click: fire/missile.");
        add("Throttle: configured +/- buttons; Xbox RT/LT.");
    }
    if (k == 17) {
        add("Incomplete Royal Ascot terminal: title display only.");
        add("No horse race / betting simulation. ESC: return.");
    }
    // The rest concerns kind 18 alone; yboard_kind is not looked at for any other kind.
    if (k != 18) return;
    const int32_t y = yboard_kind;
    // Three groups: 4 aims guns, 0 steers, and all other values fly. A flying board loses the
    // throttle line when y is 5 and the afterburner line when y is 1, so y = 2 gets three lines
    // and y = 1 gets two.
    if (y == 4) {
        add("P1: mouse / stick aims; left click / A fires.");
        add("P2: E/S/A/F aims; Q fires. 2 starts player 2.");
        add("Two independent cursors; one mouse / one pad only.");
    } else if (y == 0) {
        add("Mouse/stick: steer. Left/right click: gas/brake.");
        add("RT/LT: gas/brake. X / middle click: LOW/HIGH gear.");
    } else {
        add("Mouse / left stick: fly. Left/right click: gun/missile.");
        if (y != 5) add("Throttle: PageUp/PageDown or Xbox RT/LT.");
        if (y != 1) add("Afterburner: Space / middle click / Xbox X.");
    }
    // Value 5 has already been through the flying branch, so these three lines follow its flight
    // and afterburner lines, five in all.
    if (y == 5) {
        add("R360: press START again at INSERT SEATBELT.");
        add("During flight START is the emergency stop.");
        add("Middle click / X: afterburner. No cabinet motion.");
    }
}

namespace {

// One chain over four board families: the first selector that is not zero decides, and later
// families are not looked at. Within a family the special kinds must stand before the bare nonzero
// test, which would otherwise catch them. With all four at zero nothing is added.
void hints_other_8bit() {
    if (g80_board_kind) {
        add("G-80: arrows / joystick move; CTRL / A: fire.");
        add("Coin, then Start. Other buttons: F2 details.");
    } else if (zaxxon_board_kind == 6) {
        add("Move: arrows / left stick. Fire: CTRL / A.");
        add("Aim: mouse X / right stick; ALT / SPACE: rotate.");
    } else if (zaxxon_board_kind == 5) {
        add("Aim: mouse X / analog stick / left-right.");
        add("CTRL, left click or A: fire.");
    } else if (zaxxon_board_kind) {
        add("Move: arrows / joystick. CTRL / A: fire or jump.");
        if (zaxxon_board_kind == 4) add("ALT / B: bomb.");
    } else if (syse_board_kind == 1) {
        add("Steer: mouse X / analog stick / left-right.");
        add("Gas: CTRL, left click, A or RT. Release to slow.");
    } else if (syse_board_kind == 4 || syse_board_kind == 8) {
        add("Paddle: mouse X / analog stick / left-right.");
        add("CTRL, left click or A: launch/action. ALT: button 2.");
    } else if (syse_board_kind) {
        add("Arrows / joystick: move. CTRL / ALT: actions.");
    } else if (sys1_board_kind == 8) {
        add("Two sticks: arrows + W/A/S/D. CTRL: turn.");
        add("Windows pad: both sticks; button 1/A: turn.");
    } else if (sys1_board_kind == 20) {
        add("Paddle: mouse X / analog stick / left-right. Button: launch.");
    } else if (sys1_board_kind == 26) {
        add("Aim: mouse / stick / arrows. CTRL or left click: trigger.");
        add("Gun cursor stays still when the mouse stops.");
    } else if (sys1_board_kind == 29) {
        add("Mahjong A-N tiles; CTRL Chi, ALT Pon, SPACE Kan.");
        add("SHIFT Reach, ENTER Ron; 1 Start, 2 Bet, 5 Coin.");
        add("R Last Chance; T Flip Flop.");
    } else if (sys1_board_kind) {
        add("Digital joystick / arrows. Two players alternate turns.");
    }
}

void hint_type29() {
    // As long as a line of the list, so snprintf cuts at the same 79 characters as menu_add_line.
    char line[80];
    // Variants without a case add nothing, so the page then has no control hint from this step.
    switch (boardd_variant()) {
    case 4:
        add("Move left/right. Actions 1/2: drop charges left/right.");
        add("Coin starts the game automatically.");
        break;
    case 3: add("Action 1: fire."); break;
    case 1: {
        // Player 3 directions are keys[3] 5, 4, 7, 6 (up, down, left, right); player 4 has its own four.
        const int32_t* p3 = GameConfig.keys[3];
        // menu_key_name returns a string by value; the temporaries live until the end of the whole
        // call, so the c_str pointers hold while snprintf reads them. With four names of ten
        // characters, such as RIGHT CTRL, the text is 12 + 40 + 3 = 55 characters long.
        std::snprintf(line, sizeof line, "P3 U/D/L/R: %s/%s/%s/%s", menu_key_name(p3[5]).c_str(),
                      menu_key_name(p3[4]).c_str(), menu_key_name(p3[7]).c_str(), menu_key_name(p3[6]).c_str());
        // The list stores characters, not pointers, so the buffer can be filled again for player
        // 4.
        add(line);
        const int32_t* p4 = GameConfig.player4_keys;
        // These four keys are already in the order up, down, left, right, unlike player 3's. Names
        // of ten characters give 70 characters here, still under the limit of 79.
        std::snprintf(line, sizeof line, "P4 U/D/L/R: %s/%s/%s/%s (Controls: F6)", menu_key_name(p4[0]).c_str(),
                      menu_key_name(p4[1]).c_str(), menu_key_name(p4[2]).c_str(), menu_key_name(p4[3]).c_str());
        add(line);
        break;
    }
    default: break;
    }
}

// Called for a nonzero boardd_board_type. Every type gets its own lines or the general ones of the
// default case; type 29 is the exception that can end with none, as it depends on the variant.
void hints_dedicated() {
    const int32_t t = boardd_board_type;
    switch (t) {
    case 8:
        add("Left hand: movement controls / left stick.");
        add("Right hand: actions 1-4 / right stick. F2: bindings.");
        return;
    case 12:
        add("Steer: mouse X / left stick / left-right.");
        add("Gas: action 1 / left click / RT. Gear: action 2 / right click.");
        return;
    case 13:
        add("Arrows / stick: steer. 1 / Start: begin.");
        add("5 / Coin: cabinet test menu. Original has no sound.");
        return;
    // The braces give v its own scope; without them the later case labels would jump past its
    // initialisation, which C++ does not allow.
    case 14: {
        add("Coin: credit. Start: begin (or automatic on early games).");
        const int32_t v = boardd_variant();
        // The variant picks exactly one line to follow the coin line; numbers not named here get
        // the general one.
        if (v == 0) add("Fire; aim up/down with actions 2 and 3.");
        else if (v == 1) add("Move left/right; action 1: jump.");
        else if (v == 3 || v == 6 || v == 9 || v == 10 || v == 23) add("Action 2: select game. Action 1: game control.");
        else if (v == 8) add("Action 3: select game. Actions 1/2: game controls.");
        else add("Arrows / stick: move. Actions: bindings shown below.");
        return;
    }
    case 19:
        add(boardd_variant() != 0 ? "Arrows / stick: move. Mouse / stick X: rotary control."
                                  : "Arrows / stick: aim the cue. Actions 1/2: shot controls.");
        add("Actions 1/2: configured buttons or mouse clicks.");
        return;
    case 29: hint_type29(); return;
    case 30:
        add("Aim: arrows / stick / mouse. Action 1 or left click: fire.");
        add("Coin, then Start. Extra cabinet keys: Controls / F6.");
        add("Mechanical mirror and lamps shown on screen; sound unavailable.");
        return;
    case 31:
        add("Two players: left/right rotate, up thrust, action 1 fire.");
        add("Action 2: hyperspace. Action 3 / Start: option 1.");
        add("Options 0-9: Q W E R T Y U O A D (Controls / F6).");
        add("Fuel and missiles are limited. A new credit starts a new duel.");
        return;
    case 32:
        add("Move: arrows / stick. Actions 1-3: game buttons.");
        add("Coin, then Start 1 or Start 2. Settings: game menu.");
        return;
    case 15:
    case 16:
        add("Move: arrows / joystick; actions: the board's two buttons.");
        add("Coin, then Start: begin a game.");
        return;
    case 17:
        add("Move: arrows / joystick.");
        add("Coin, then Start: begin a game.");
        return;
    default:
        add("Move: arrows / joystick.");
        // Types 4 and 5 name their three shots, type 1 gets the movement line alone, and the other
        // types left over are sent to the bindings.
        if (t == 4 || t == 5) add("Actions 1/2/3: three shots. F2: actual bindings.");
        else if (t != 1) add("Actions: configured buttons. F2: actual bindings.");
        return;
    }
}

}  // namespace

void info_hints_8bit() {
    // A nonzero boardd_board_type takes precedence; the other 8-bit selectors are then not
    // consulted.
    if (boardd_board_type) hints_dedicated();
    else hints_other_8bit();
}

// Goes through the 68000 selectors one after another. They are independent tests, not a chain, so
// a selector at zero adds nothing and does not stop the ones below it.
void info_hints_68k() {
    switch (mp_board_kind) {
    case 2: add("Attack + jump: special attack."); break;
    case 5: add("Attack + jump: rear attack."); break;
    case 6: add("Hold FIRE, release: charged plasma wall."); break;
    case 8: add("Attack + jump: use ninjutsu; button 3 selects it."); break;
    case 11: add("CRUSH BAR needs 10 points per bar."); break;
    default: break;
    }
    const int32_t s24 = s24_board_kind;
    if (s24 == 5 || s24 == 6) add("UP: backswing, release: hit. Mouse left held + X: swing.");
    if (s24 == 7 || s24 == 8) add("Pad right trigger: backswing, release: hit. CTRL: club, ALT: stance.");
    // Open at the top: every kind from 13 up gets the mahjong keys.
    if (s24 > 12) {
        add("Mahjong: A-N tiles; CTRL Chi; ALT Pon; SPACE Kan.");
        add("R Reach; ENTER Ron; 1 Start; 5 Coin.");
    }
    const int32_t c2 = c2_board_kind;
    if (c2 == 15) add("Left/right steer; CTRL fire; ALT transform; SPACE lever.");
    if (c2 == 14) add("Left/right steer; UP/DOWN indicators; SPACE accelerates.");
    if (c2 == 16 || c2 == 17) add("Mouse X / stick / LEFT-RIGHT: wheel; buttons 1-3.");
    // This range overlaps the tests above, so kind 15 gets its controls and then this line, while
    // 18 and 19 get this line alone.
    if (c2 >= 14 && c2 <= 19) add("Video attraction; physical ride/capsule hardware absent.");
    if (s18_controls_kind == 1) {
        add("Guns: directions aim; TRIGGER starts after credit.");
        add("Gun setup: default CTRL+W exits; calibration is saved.");
    }
    if (board16_pre16_kind == 7) add("SDI: directions move ship; mouse / aim keys move sight.");
    if (s18_controls_kind == 2) add("Trackball: mouse P1 / configured directions P1-P2.");
}

// Adds exactly two lines, a fixed one and one picked by the chain. The mouse setting is not tested
// here, so the caller must decide whether the step applies.
void info_hints_mouse() {
    const int32_t road = road_board_kind, profile = board16_b12_profile, pre = board16_pre16_kind;
    const char* line;
    if (road == 2) line = "Mouse: flight axes; left click: fire.";
    else if (road > 7) line = "Mouse: see game-specific controls above.";
    else if (road) line = "Mouse X: steer; left: gas; right: brake.";
    else if (s18_controls_kind == 1) line = "Move: gun 1. Left: trigger; right: special attack.";
    else if (s18_controls_kind == 2) line = "Move: trackball 1. Left click: select.";
    else if (profile == 8) line = "Move X: wheel; left click: attack/select.";
    else if (profile == 9) line = "Move X: reel; move Y: rod; left click: select.";
    else if (pre == 6) line = "Move X: steer; left: fire; right: gas; middle: button 2.";
    else if (profile == 1) line = "Move X: dodge. Left/right click: left/right punch.";
    else if (profile == 2) line = "Move: ball. Left: CHANGE; right: SELECT; middle: CHASE.";
    else if (pre == 7) line = "Move: aim. Left click: shoot.";
    else if (pre == 10) line = "Move: ball. Left: block; right: power.";
    else line = "Move: trackball. Left/right: buttons 1/2.";
    add("MOUSE P1 enabled; settings in configuration menu.");
    add(line);
}

void info_hints_summary() {
    const int32_t k = road_board_kind;
    if (k == 5 || k == 7) add("GEAR toggles LOW/HIGH.");
    if (k == 7) add("Hold TURBO to boost; watch overheating.");
    if (k == 6) add("TURBO available above 280 km/h.");
    // Unlike the details page, the summary tests the mouse setting itself, so a switched-off mouse
    // is not advertised.
    if (road_1_to_7() && GameControls.mouse_enabled) {
        const char* mouse = board_mouse_line();
        add(mouse ? mouse : k == 2 ? "Mouse: move / left click: fire." : "Mouse: steer / left: gas / right: brake.");
    }
    if (board16_pre16_kind == 7) add("Mouse: aim / left click: shoot. Arrows: move ship.");
    if (s18_controls_kind == 2) add("Mouse or left stick: trackball / left click: select.");
    // Everything below describes the pad, and exactly one of the three lines is added.
    if (!joystick_on()) return;
    // Tested before the road kinds. Road kind 2 matches neither test and gets the general line, as
    // it has no gas or brake to name.
    if (board16_pre16_kind == 7) add("Pad: left stick moves ship; right stick aims; A fires.");
    else if (k == 1 || (k >= 3 && k <= 7)) add("Pad: analog stick; RT/LT: gas/brake.");
    else add("Pad: left stick and configured buttons.");
}
