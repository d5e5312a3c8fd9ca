/*
 * Builds the game's input for one frame from keyboard, controller and mouse and writes it to the
 * emulated board. input_poll drives the steps in a fixed order: plain player and panel bytes
 * first, then the analog axes derived from player 1's byte, then the active board's own mapper,
 * which may rewrite those ports. Movies come after the mappers, so they record or replace finished
 * values, and the memory copies of apply_dups come last. Bits are active high while collected and
 * inverted when stored.
 */
#include "core/input/input_map.h"

#include "boards68k/board16.h"
#include "boards8/boards8.h"
#include "core/emu_seams.h"
#include "core/rom/rom_memory.h"
#include "core/input/input_analog.h"
#include "core/input/movie.h"
#include "core/config/game_settings.h"
#include "core/config/settings.h"
#include "cpu68k/m68k.h"
#include "core/emu_main.h"
#include "frontend/frontend.h"
#include "platform/platform.h"

#include <cstring>

AnalogAxis emu_analog_axes[3];
uint8_t input_frame[INPUT_FRAME_SIZE];
uint8_t input_player_bytes[3];
uint8_t input_panel_byte = 0xFF;

namespace {
int32_t led_last = -1;         // LED byte at the last change (-1: none seen yet)
uint32_t centre_alternation;   // axis 0: frames spent at the centre
}  // namespace

void input_map_init() {
    for (AnalogAxis& a : emu_analog_axes) a = AnalogAxis{};
    std::memset(input_frame, 0xFF, sizeof input_frame);
    std::memset(input_player_bytes, 0, sizeof input_player_bytes);
    input_panel_byte = 0xFF;
    led_last = -1;
    centre_alternation = 0;
}

void input_mouse_setup() {
    // Remembered before the directive can be switched off below, so a script that asked for a
    // mouse still gets the raw one.
    bool requested = MouseMap.enabled != 0;
    // There is no legacy mouse driver to give the directive's three bytes to: the
    // request is dropped and the raw mouse serves the game's mouse controls.
    if (MouseMap.enabled && inp_install_mouse() == -1) MouseMap.enabled = 0;
    bool uses_mouse = requested || game_controls_use_mouse();
    inp_game_mouse = uses_mouse && GameControls.mouse_enabled ? 1 : 0;
}

bool input_key_down(int32_t code) {
    // Code 0 stands for no key, and 127 is refused as well.
    return code >= 1 && code <= 255 && code != 127 && inp_key_state[code] != 0;
}

namespace {

bool joy_button_down(uint8_t number) {
    // Button numbers start at 1, so 0 in the settings means unassigned.
    return number >= 1 && number <= 32 && inp_joy_button[number - 1] != 0;
}

// Boards that read the stick through their own analog mapping: it never reaches
// player 1's direction bits.
bool stick_is_analog_elsewhere() {
    if (boardd_has_analog_input()) return true;
    if (zaxxon_board_kind == 5) return true;
    if (syse_board_kind == 1 || syse_board_kind == 4 || syse_board_kind == 8) return true;
    if (sys1_board_kind == 20 || sys1_board_kind == 26) return true;
    if (road_board_kind) return true;
    if (s24_board_kind >= 5 && s24_board_kind <= 8) return true;
    if (c2_board_kind == 6 || c2_board_kind == 16 || c2_board_kind == 17) return true;
    if (s18_controls_kind == 1 || s18_controls_kind == 2) return true;
    return false;
}

// Active-high bits of one player row from the keys: slot 5 beats 4, slot 7 beats 6.
uint8_t player_key_bits(const int32_t* row) {
    uint8_t bits = 0;
    for (int k = 0; k < 4; k++)
        if (input_key_down(row[k])) bits |= static_cast<uint8_t>(1u << k);
    // Slots 4 to 7 are opposite directions: with both 4 and 5 held the keys give 0x20, never 0x30.
    if (input_key_down(row[5])) bits |= 0x20;
    else if (input_key_down(row[4])) bits |= 0x10;
    if (input_key_down(row[7])) bits |= 0x80;
    else if (input_key_down(row[6])) bits |= 0x40;
    return bits;
}

uint8_t* io_port(uint16_t offset) {
    // Offset 0xFFFF marks a port the script did not define. The null result makes write_port do
    // nothing, so most callers need no test of their own.
    if (!gcs_def_io_defined || offset == 0xFFFF) return nullptr;
    uint8_t* bank = board16_bank_pointer(gcs_def_io);
    // Never into the shared block every unmapped bank reads.
    return bank && bank != m68k_unmapped_block ? bank + offset : nullptr;
}

void write_port(uint16_t offset, uint8_t value) {
    if (uint8_t* p = io_port(offset)) *p = value;
}

void update_leds() {
    if (!LedMap.ptr) return;
    uint8_t v = *LedMap.ptr;
    // The raw byte is compared, before any inversion. Since led_last starts at -1, even a first
    // byte of 0 counts as a change.
    if (v == led_last) return;
    led_last = v;
    if (!LedMap.active_high) v = static_cast<uint8_t>(~v);
    int32_t flags = 0;
    if (v & LedMap.num_mask) flags |= 0x200;
    if (v & LedMap.caps_mask) flags |= 0x400;
    if (v & LedMap.scroll_mask) flags |= 0x100;
    inp_set_leds(flags);
}

}  // namespace

uint8_t input_pad_bits() {
    uint8_t bits = 0;
    // Entries 10-17 are player 1's buttons in bit order; entries 0-7 belong to the control panel.
    for (int k = 0; k < 8; k++)
        if (joy_button_down(GameConfig.joy_info[10 + k])) bits |= static_cast<uint8_t>(1u << k);
    if (road_board_kind || boardd_has_analog_input()) bits |= static_cast<uint8_t>(inp_joy_hat() & 0xF0);
    if (!stick_is_analog_elsewhere()) {
        if (JoyAxisFlags[0].negative) bits |= 0x80;
        else if (JoyAxisFlags[0].positive) bits |= 0x40;
        if (JoyAxisFlags[1].positive) bits |= 0x10;
        else if (JoyAxisFlags[1].negative) bits |= 0x20;
    }
    return bits;
}

namespace {

uint8_t player1_controller_bits() {
    if (!Settings.joystick_mode || emu_joystick_found != 1) return 0;
    // Refreshes the controller before its buttons and axis flags are read, both here and by the
    // later steps of the same poll.
    inp_joy_update();
    return input_pad_bits();
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The digital mode: pressed (clear) bit plus moves up, minus moves down, neither
// returns toward the centre when the axis asks for it.
void step_axis(int index, uint8_t p, int plus_bit, int minus_bit) {
    AnalogAxis& a = emu_analog_axes[index];
    // p is active low, so a clear bit means held; with both held the plus direction wins.
    if (!(p & (1u << plus_bit))) {
        a.value += a.step;
    } else if (!(p & (1u << minus_bit))) {
        a.value -= a.step;
    } else if (a.centre_return) {
        int32_t s = a.step < 0 ? -a.step : a.step;
        // The return uses the step's size without its sign and stops at the centre: with centre
        // 128 and step 5, 140 goes to 135, 130, then 128.
        if (a.value > a.centre) a.value = a.value - s < a.centre ? a.centre : a.value - s;
        else a.value = a.value + s > a.centre ? a.centre : a.value + s;
        // Axis 0 at rest wavers between the centre and one below, eight frames each.
        if (index == 0 && a.value == a.centre) {
            // Calls 0-7 at rest give the centre and 8-15 one below. The return step above lifts
            // the value to the centre again on the next call, so the count goes on.
            if (centre_alternation & 8) a.value = a.centre - 1;
            centre_alternation++;
        }
    }
    // A margin of 16 keeps the axis within 16-239. The value advances even when no target byte is
    // set.
    a.value = clamp(a.value, a.margin, 255 - a.margin);
    if (a.target) *a.target = static_cast<uint8_t>(a.value);
}

void map_analog_axes(uint8_t p1) {
    // Axis 0 is the switch for all three: without its target, axes 1 and 2 are not mapped either.
    if (!emu_analog_axes[0].target) return;
    AnalogAxis* ax = emu_analog_axes;
    if (Settings.joystick_mode == 2) {
        // The stick position is used directly here: with margin 16, a value of 64 gives 56 and
        // stores 127 - 56 = 71, and the full range spans 16 to 239. Axis 2 is not driven in this
        // mode.
        int32_t a = (128 - ax[0].margin) * JoyAxisFlags[0].value / 128;
        if (ax[0].step <= 0) a = -a;
        *ax[0].target = static_cast<uint8_t>(127 - a);
        if (ax[1].target) {
            int32_t b = (128 - ax[1].margin) * JoyAxisFlags[1].value / 128;
            *ax[1].target = static_cast<uint8_t>(127 - b);
        }
    } else {
        step_axis(0, p1, 7, 6);
        step_axis(1, p1, 5, 4);
        step_axis(2, p1, 3, 2);
    }
    // Inverting in place does not flip back and forth in the modes above, since each writes the
    // byte afresh from its own value on every call.
    if (Settings.reversey && ax[1].target) *ax[1].target = static_cast<uint8_t>(~*ax[1].target);
    if (Settings.reversex) *ax[0].target = static_cast<uint8_t>(~*ax[0].target);
}

void press(uint8_t* key_array, int32_t code) {
    if (code >= 1 && code <= 127) key_array[code] = 1;
}

// The controller's directions as keys of the analog builders, by board.
const int32_t* direction_keys() {
    // Static because its address is returned; it is refilled on each call.
    static int32_t ext[4];
    int32_t k = board16_pre16_kind;
    // Kinds 4, 7 and 10 fall through to null, so the stick presses no keys for them.
    if ((k >= 1 && k <= 3) || k == 5 || k == 6 || k == 8 || k == 9 || k > 10) return GameControls.pre16_keys[0];
    if (k != 0) return nullptr;
    if (board16_variant == 4) return GameControls.directions[0];
    if (board16_b12_profile == 7) {
        const int32_t* e = &GameControls.profile_ext_controls[0][0];
        ext[0] = e[2];  // up
        ext[1] = e[3];  // down
        ext[2] = e[0];  // left
        ext[3] = e[1];  // right
        return ext;
    }
    return nullptr;
}

void map_key_array() {
    if (!board16_pre16_kind && !board16_b12_profile && board16_variant < 4) return;
    uint8_t key_array[128];
    // A copy reduced to 0 and 1, so that controller presses can be added without marking real keys
    // as held.
    for (int i = 0; i < 128; i++) key_array[i] = inp_key_state[i] ? 1 : 0;
    if (Settings.joystick_mode && emu_joystick_found == 1) {
        if (const int32_t* d = direction_keys()) {
            if (JoyAxisFlags[1].negative) press(key_array, d[0]);
            if (JoyAxisFlags[1].positive) press(key_array, d[1]);
            if (JoyAxisFlags[0].negative) press(key_array, d[2]);
            if (JoyAxisFlags[0].positive) press(key_array, d[3]);
        }
        for (int k = 0; k < 4; k++)
            if (joy_button_down(GameConfig.joy_info[10 + k])) press(key_array, board16_pre16_analog_input(k));
        int32_t analog[6];
        // The second stick of a twin-stick panel becomes keys only beyond 32 either way: 33
        // presses, 32 does not.
        if (!board16_pre16_kind && board16_variant == 4 && inp_joy_read_analog(analog)) {
            const int32_t* d = GameControls.directions[0];
            if (analog[3] <= -33) press(key_array, d[4]);
            if (analog[3] >= 33) press(key_array, d[5]);
            if (analog[2] <= -33) press(key_array, d[6]);
            if (analog[2] >= 33) press(key_array, d[7]);
        }
    }
    if (board16_pre16_kind) board16_pre16_map_input(key_array);
    else input_analog(key_array);
}

void map_family_inputs() {
    // Only the first board kind that is set gets its mapper; the others are not looked at.
    if (boardd_board_type) boardd_map_inputs();
    else if (g80_board_kind) g80_map_inputs();
    else if (zaxxon_board_kind) zaxxon_map_inputs();
    else if (syse_board_kind) syse_map_inputs();
    else if (sys1_board_kind) {
        if (sys1_board_kind == 29) sys1_map_inputs(inp_key_state);
        sys1_read_analog();
    } else if (s24_board_kind) s24_map_input();
    else if (c2_board_kind) c2_map_input();
    else if (s18_board_kind) input_light_gun();
}

void map_mouse_directive() {
    if (!MouseMap.enabled) return;
    if (MouseMap.x_ptr) *MouseMap.x_ptr = static_cast<uint8_t>(~inp_mouse_x);
    if (MouseMap.y_ptr) *MouseMap.y_ptr = static_cast<uint8_t>(inp_mouse_y);
    if (MouseMap.button_ptr) {
        // The button is active low: its mask bits are cleared while held and set otherwise,
        // leaving the rest of the byte alone.
        if (inp_legacy_mouse_buttons & 1) *MouseMap.button_ptr &= static_cast<uint8_t>(~MouseMap.button_mask);
        else *MouseMap.button_ptr |= MouseMap.button_mask;
    }
}

void fill_movie_frame() {
    // apply_movie_frame reads back the same slots, so both must change together: 0, 1 and 4 hold
    // the players, 2 the panel, 5-7 the axes and 8-10 the mouse. A slot without a target keeps its
    // earlier content.
    input_frame[0] = input_player_bytes[0];
    input_frame[1] = input_player_bytes[1];
    input_frame[2] = input_panel_byte;
    input_frame[3] = 0xFF;
    input_frame[4] = input_player_bytes[2];
    for (int i = 0; i < 3; i++)
        if (emu_analog_axes[i].target) input_frame[5 + i] = *emu_analog_axes[i].target;
    if (MouseMap.enabled) {
        if (MouseMap.x_ptr) input_frame[8] = *MouseMap.x_ptr;
        if (MouseMap.y_ptr) input_frame[9] = *MouseMap.y_ptr;
        if (MouseMap.button_ptr) input_frame[10] = *MouseMap.button_ptr;
    }
}

void apply_movie_frame() {
    // Replaces what the live mapping wrote earlier in this poll. DIP switches are not in the
    // frame, so playback uses the current settings.
    if (gcs_def_iopl1 != 0xFFFF) write_port(gcs_def_iopl1, input_frame[0]);
    if (gcs_def_iopl2 != 0xFFFF) write_port(gcs_def_iopl2, input_frame[1]);
    write_port(gcs_def_iogen, input_frame[2]);
    if (gcs_def_iopl3 != 0xFFFF) write_port(gcs_def_iopl3, input_frame[4]);
    for (int i = 0; i < 3; i++)
        if (emu_analog_axes[i].target) *emu_analog_axes[i].target = input_frame[5 + i];
    if (MouseMap.enabled) {
        if (MouseMap.x_ptr) *MouseMap.x_ptr = input_frame[8];
        if (MouseMap.y_ptr) *MouseMap.y_ptr = input_frame[9];
        if (MouseMap.button_ptr) *MouseMap.button_ptr = input_frame[10];
    }
}

void movie_step() {
    if (movie_state == 1) {
        fill_movie_frame();
        if (movie_write_frame(input_frame) == -1) {
            movie_record_stop();
            movie_state = 0;
            ui_message_show(0, 2, "END RECORDING");
        }
    } else if (movie_state == 2) {
        // When the movie runs out nothing is applied, and this frame keeps the live input already
        // in the ports.
        if (movie_read_frame(input_frame) == -1) {
            movie_state = 0;
            ui_message_show(0, 2, "END PLAYING");
        } else {
            apply_movie_frame();
        }
    }
}

void apply_dups() {
    // The count is in values, three to an entry, so 7 gives two entries; the cap of 100 bounds the
    // walk through the table.
    int32_t entries = emu_dup_count / 3;
    if (entries > 100) entries = 100;
    for (int32_t i = 0; i < entries; i++) {
        const DupEntry& e = emu_dup_table[i];
        // The copy comes first because the source may be overwritten next. A value of -1 leaves
        // the source as it is.
        m68k_write_byte(e.destination, m68k_read_byte(e.source));
        if (e.value != -1) m68k_write_byte(e.source, static_cast<uint32_t>(e.value) & 0xFF);
    }
}

}  // namespace

void input_poll() {
    update_leds();

    // Players: active high while built, written inverted.
    const uint16_t ports[3] = {gcs_def_iopl1, gcs_def_iopl2, gcs_def_iopl3};
    for (int p = 0; p < 3; p++) {
        if (ports[p] == 0xFFFF) {
            input_player_bytes[p] = 0;
            continue;
        }
        uint8_t bits = p == 0 ? player1_controller_bits() : 0;
        // Row 0 of the key table is the control panel, so player p uses row p + 1. For player 1,
        // keys and controller are merged here without the exclusions applied within each.
        bits |= player_key_bits(GameConfig.keys[p + 1]);
        input_player_bytes[p] = static_cast<uint8_t>(~bits);
        write_port(ports[p], input_player_bytes[p]);
    }

    // Control panel: keys and controller buttons, no exclusions.
    uint8_t panel = 0;
    for (int k = 0; k < 8; k++)
        if (input_key_down(GameConfig.keys[0][k]) || joy_button_down(GameConfig.joy_info[k]))
            panel |= static_cast<uint8_t>(1u << k);
    input_panel_byte = static_cast<uint8_t>(~panel);

    // Needs player 1's finished byte, since the digital mode steps the axes from its direction
    // bits.
    map_analog_axes(input_player_bytes[0]);
    if (road_board_kind) road_map_input(input_panel_byte, input_player_bytes[0]);
    write_port(gcs_def_iogen, input_panel_byte);
    // DIP bytes are kept active high and written inverted on every poll.
    write_port(gcs_def_iods1, static_cast<uint8_t>(~GameConfig.dip[0]));
    write_port(gcs_def_iods2, static_cast<uint8_t>(~GameConfig.dip[1]));

    // From here on the order matters: the board mappers may read or overwrite the ports written
    // above, and the trace shows their result before a movie can replace it.
    map_key_array();
    map_family_inputs();
    input_analog_trace();
    map_mouse_directive();
    // Follows the last mapper, so a recording holds the final values and playback is not
    // overwritten.
    movie_step();
    // Runs after the movie step, so copied bytes match the input being played back.
    apply_dups();
}
