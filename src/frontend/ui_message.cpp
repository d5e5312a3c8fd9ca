// The on-screen message line (see ui_message.h).
#include "frontend/ui_message.h"

#include <cstring>

#include "core/frame_runner.h"
#include "platform/bitmap.h"

UiMessage ui_message;

static constexpr int32_t TEXT_SLOT = 255;  // host palette slot of overlay text

void ui_message_init() { ui_message = UiMessage{}; }

static int32_t display_height() { return bmp_screen ? bmp_screen->height : 0; }

// The next rendered frame covers a message on the bottom rows that is no wider than
// the view; anything else is filled with colour 0.
static void erase() {
    UiMessage& m = ui_message;
    if (!m.width || !bmp_screen) return;
    if (m.y == display_height() - 8 && m.width <= emu_frame_width) return;
    bmp_rectfill(bmp_screen, m.x, m.y, m.x + m.width, m.y + 7, 0);
}

void ui_message_show(int32_t mode, int32_t seconds, const char* text) {
    UiMessage& m = ui_message;
    if (mode != -1) erase();
    std::strncpy(m.text, text ? text : "", sizeof m.text - 1);
    m.text[sizeof m.text - 1] = 0;
    m.width = 8 * static_cast<int32_t>(std::strlen(m.text));
    m.frames = seconds * 60;
    m.x = emu_center_x;
    if (m.width > emu_frame_width) {
        m.x = emu_center_x - (m.width - emu_frame_width) / 2;
        if (m.x < 0) m.x = 0;
    }
    m.y = (emu_center_y >= 8 ? emu_center_y : display_height()) - 8;
    if (mode != -1) ui_message_redraw();
}

void ui_message_redraw() {
    const UiMessage& m = ui_message;
    if (!m.width || !bmp_screen) return;
    int32_t old_bg = bmp_text_bg;
    bmp_text_mode(-1);
    bmp_textout(bmp_screen, bmp_font, m.text, m.x, m.y, TEXT_SLOT);
    bmp_text_mode(old_bg);
}

void ui_message_tick() {
    UiMessage& m = ui_message;
    if (m.frames <= 0) return;
    if (--m.frames == 0) {
        erase();
        m.width = 0;
    }
}

void ui_message_clear() {
    erase();
    ui_message.width = 0;
}
