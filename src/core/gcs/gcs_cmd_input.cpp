// Identity, input and display directives: analog axes, mouse, keyboard lights, DIP
// settings, control labels, short name, game number, frame skip, timing source,
// default script, system and end.
#include "core/gcs/gcs_cmd_input.h"

#include <cstdio>
#include <cstring>

#include "core/gcs/directive_util.h"
#include "core/exit.h"
#include "core/gcs/gcs.h"
#include "core/gcs/gcs_cmd.h"
#include "core/config/settings.h"
#include "frontend/frontend.h"

// Stores what a game script says about controls, DIP switches, labels and identity, partly in the
// global records here and partly in Settings. gcs_input_init clears the records but leaves
// Settings alone, so it has to run before the script's directives. The two DIP directives append
// entries through next_dip in script order. gcs_dip_index and gcs_dip_change later translate
// between such an entry and the DIP byte, treating list entries and shifted fields differently.
MouseMapRecord MouseMap;
LedMapRecord LedMap;
DipSetting gcs_dip_settings[GCS_DIP_LIMIT];
uint8_t gcs_dip_count = 0;
char joy_labels[8][20];
char panel_labels[8][20];

namespace {

// Upper case, "_" to blank, cut to the field.
void clean_copy(char* dest, size_t size, const char* src) {
    size_t i = 0;
    // Stops one short of the field so the terminator fits: a 20-byte label keeps 19 characters.
    for (; src[i] && i + 1 < size; i++) {
        char c = src[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '_') c = ' ';
        dest[i] = c;
    }
    dest[i] = '\0';
}

// A text that starts with "_" stands for an empty label. Other texts keep their case and
// underscores, unlike in clean_copy, and are cut to 19 characters.
void copy_labels(char (*labels)[20]) {
    for (int k = 0; k < 8; k++) {
        const char* p = gcs_params.text[k];
        if (p[0] == '_') labels[k][0] = '\0';
        else std::snprintf(labels[k], 20, "%s", p);
    }
}

DipSetting* next_dip() {
    if (gcs_dip_count >= GCS_DIP_LIMIT) gcs_fail("DIP_COUNT");  // the validator counts them first
    DipSetting* e = &gcs_dip_settings[gcs_dip_count++];
    // The directives fill only their own fields and rely on the rest being zero; dipswitch never
    // sets is_list, for instance.
    std::memset(e, 0, sizeof *e);
    return e;
}

}  // namespace

void gcs_input_init() {
    for (AnalogAxis& a : emu_analog_axes) a = AnalogAxis{};
    MouseMap = MouseMapRecord{};
    LedMap = LedMapRecord{};
    std::memset(gcs_dip_settings, 0, sizeof gcs_dip_settings);
    gcs_dip_count = 0;
    std::memset(joy_labels, 0, sizeof joy_labels);
    std::memset(panel_labels, 0, sizeof panel_labels);
}

int32_t gcs_dip_index(const DipSetting& e, uint8_t d) {
    // With mask 0x30 and shift 4, byte 0x25 gives 0x20 >> 4, which is index 2.
    if (!e.is_list) return (d & e.mask) >> e.shift;
    // The lowest matching slot wins when values repeat. A byte that matches none reads as index 0,
    // the same as a match on the first value.
    for (int k = 0; k < 8; k++)
        if ((d & e.mask) == e.values[k]) return k;
    return 0;
}

uint8_t gcs_dip_change(const DipSetting& e, uint8_t d, int32_t delta) {
    uint8_t field;
    if (!e.is_list) {
        // The mask drops the carry, so a field wraps within its own bits: with mask 0x30 and shift
        // 4, 3 plus 1 becomes 0x40 and is masked to 0.
        field = static_cast<uint8_t>((((d & e.mask) >> e.shift) + delta) << e.shift) & e.mask;
    } else {
        int32_t k = (gcs_dip_index(e, d) + delta) % 8;
        // The remainder of a negative number is negative in C++, so stepping back from index 0
        // gives -1, which becomes 7.
        if (k < 0) k += 8;
        field = e.values[k];
    }
    // Bits outside the mask belong to other settings and are kept. List values must lie within the
    // mask, or gcs_dip_index could not match them again.
    return static_cast<uint8_t>(field | (d & ~e.mask));
}

// The system kind only groups games in the selector (gcs_read_system_kind);
// loading a script does nothing with it.
void gcs_cmd_system() {}
// The loader requires end as the last line; running it does nothing.
void gcs_cmd_end() {}

void gcs_cmd_analogstick() {
    // Five parameters per axis, so the third axis reads parameters 10 to 14.
    for (int k = 0; k < 3; k++) {
        AnalogAxis& a = emu_analog_axes[k];
        a.target = gcs_host_pointer(gcs_param_value(5 * k));
        a.centre_return = static_cast<uint8_t>(gcs_param_value(5 * k + 1));
        // The current value starts at the centre, so the axis is at rest before any input.
        a.centre = a.value = static_cast<int32_t>(gcs_param_value(5 * k + 2));
        a.step = static_cast<int32_t>(gcs_param_value(5 * k + 3));
        a.margin = static_cast<int32_t>(gcs_param_value(5 * k + 4));
    }
}

void gcs_cmd_mouse() {
    MouseMapRecord& m = MouseMap;
    m.x_ptr = gcs_host_pointer(gcs_param_value(0));
    m.y_ptr = gcs_host_pointer(gcs_param_value(1));
    m.button_ptr = gcs_host_pointer(gcs_param_value(2));
    m.x_min = static_cast<int32_t>(gcs_param_value(3));
    m.x_start = static_cast<int32_t>(gcs_param_value(4));
    m.x_max = static_cast<int32_t>(gcs_param_value(5));
    m.y_min = static_cast<int32_t>(gcs_param_value(6));
    m.y_start = static_cast<int32_t>(gcs_param_value(7));
    m.y_max = static_cast<int32_t>(gcs_param_value(8));
    m.button_mask = static_cast<uint8_t>(gcs_param_value(9));
    m.enabled = 1;
}

void gcs_cmd_leds() {
    LedMapRecord& l = LedMap;
    l.ptr = gcs_host_pointer(gcs_param_value(0));
    l.num_mask = static_cast<uint8_t>(gcs_param_value(1));
    l.caps_mask = static_cast<uint8_t>(gcs_param_value(2));
    l.scroll_mask = static_cast<uint8_t>(gcs_param_value(3));
    l.active_high = static_cast<uint8_t>(gcs_param_value(4));
}

void gcs_cmd_diplist() {
    DipSetting* e = next_dip();
    e->mask = static_cast<uint8_t>(gcs_param_value(0));
    e->is_list = 1;
    clean_copy(e->title, sizeof e->title, gcs_params.text[1]);
    for (int k = 0; k < 8; k++) {
        // Values and labels alternate after the title: slot 0 uses parameters 2 and 3, slot 7 uses
        // 16 and 17.
        e->values[k] = static_cast<uint8_t>(gcs_param_value(2 + 2 * k));
        clean_copy(e->labels[k], sizeof e->labels[k], gcs_params.text[3 + 2 * k]);
    }
}

void gcs_cmd_dipswitch() {
    DipSetting* e = next_dip();
    e->mask = static_cast<uint8_t>(gcs_param_value(0));
    e->shift = static_cast<uint8_t>(gcs_param_value(1));
    clean_copy(e->title, sizeof e->title, gcs_params.text[2]);
    // Label k belongs to field value k, because gcs_dip_index returns the shifted field itself
    // here. Eight labels cover values 0 to 7, so a field of up to three bits.
    for (int k = 0; k < 8; k++) clean_copy(e->labels[k], sizeof e->labels[k], gcs_params.text[3 + k]);
}

void gcs_cmd_labeljoy() { copy_labels(joy_labels); }
void gcs_cmd_labelgen() { copy_labels(panel_labels); }

void gcs_cmd_shortname() {
    const char* name = gcs_params.text[0];
    // Eight characters pass; a longer name is reported and leads to emu_exit instead of being cut.
    if (std::strlen(name) > 8) {
        char text[128];
        std::snprintf(text, sizeof text, "Error, '%s' shortname is too long (max 8 chars)\n", name);
        ui_message_box(text, 55, 48, 1, 2);
        emu_exit(0);
    }
    std::snprintf(Settings.short_name, sizeof Settings.short_name, "%s", name);
}

// Only the low byte is kept here and in the frame skip below, so 256 is stored as 0.
void gcs_cmd_gamenumber() { Settings.game_number = static_cast<uint8_t>(gcs_param_value(0)); }
void gcs_cmd_frame() { Settings.frame_skip = static_cast<uint8_t>(gcs_param_value(0)); }
void gcs_cmd_nordtsc() { Settings.rdtsc = 0; }
void gcs_cmd_defaultgcs() { std::snprintf(Settings.gcs_name, sizeof Settings.gcs_name, "%s", gcs_params.text[0]); }
