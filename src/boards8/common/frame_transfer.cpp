/*
 * Copies the frame a driver has registered for its family into the caller's buffer, turned and
 * cropped for the screen. boardd_transfer_size gives the dimensions and boardd_transfer_frame does
 * the copy with the same family number; the rows are packed at the output width, so the buffer
 * must hold width x height pens. The packet boards pick a path from the board type, the packet's
 * layout byte and the switches, and fall back to one boardd_frame_pixel call per pixel when no
 * quicker path fits.
 */
#include "boards8/common/frame_transfer.h"

#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/system1/sys1.h"
#include "video/vid_rows.h"

const uint16_t* boardd_native_frame[5] = {};
const uint8_t* syse_native_frame = nullptr;

namespace {

constexpr int32_t DEDICATED_PITCH = 288;

// The value is not looked at: a variable set to an empty string still counts as set.
bool switch_set(const char* name) { return std::getenv(name) != nullptr; }

// System 1/2: the centred band of w columns; kind 26 adds the light-gun cross.
void transfer_sys1(uint16_t* dst) {
    const uint16_t* f = boardd_native_frame[1];
    const int32_t w = sys1_screen_height();
    if (!f || w <= 0 || w > 256) return;
    // A width of 240 skips 8 columns at each side of the 256-pen row; a width of 256 skips none.
    const int32_t left = (256 - w) / 2;
    if (sys1_board_kind != 26) {
        for (int32_t r = 0; r < 224; r++) std::memcpy(dst + r * w, f + r * 256 + left, size_t(w) * 2);
        return;
    }
    const int32_t gx = sys1_gun_x, gy = sys1_gun_y;
    const uint16_t bright = sys1_brightest_colour();
    for (int32_t r = 0; r < 224; r++) {
        for (int32_t c = 0; c < w; c++) {
            const int32_t x = c + left;
            // The cross is centred 16 lines above the gun position, with two arms of 9 pixels:
            // lines gy - 20 to gy - 12 and columns gx - 4 to gx + 4. x is a column of the
            // uncropped frame, so the test does not depend on the crop.
            bool cross = (x == gx && r >= gy - 20 && r <= gy - 12) || (r == gy - 16 && x >= gx - 4 && x <= gx + 4);
            dst[r * w + c] = cross ? bright : f[r * 256 + x];
        }
    }
}

// Anticlockwise quarter turn of a w x h frame (pitch in pens) into h x w:
// out(w - 1 - x, y) = F(y, x).
void rotate_ccw_transpose(uint16_t* dst, const uint16_t* f, int32_t pitch, int32_t w, int32_t h) {
    const int32_t ow = h;
    // Only whole 4 x 4 blocks are copied. A width or height that is no multiple of 4 would leave
    // pixels unwritten at the edge, so callers must check both first.
    for (int32_t y0 = 0; y0 + 4 <= h; y0 += 4)
        for (int32_t x0 = 0; x0 + 4 <= w; x0 += 4)
            vid_transpose4x4_u16(dst + (w - 1 - x0) * ow + y0, f + y0 * pitch + x0, pitch * 2, ow * 2);
}

void rotate_ccw_blocks8(uint16_t* dst, const uint16_t* f, int32_t pitch, int32_t w, int32_t h) {
    const int32_t ow = h;
    // The bounds on y and x cut the last blocks short, so this path also takes sizes that are no
    // multiple of 8.
    for (int32_t y0 = 0; y0 < h; y0 += 8)
        for (int32_t x0 = 0; x0 < w; x0 += 8)
            for (int32_t y = y0; y < y0 + 8 && y < h; y++)
                for (int32_t x = x0; x < x0 + 8 && x < w; x++) dst[(w - 1 - x) * ow + y] = f[y * pitch + x];
}

// Clockwise quarter turn: out(x, h - 1 - y) = F(y, x), the source rows read from the
// bottom of each block up.
void rotate_cw_transpose(uint16_t* dst, const uint16_t* f, int32_t pitch, int32_t w, int32_t h) {
    const int32_t ow = h;
    // Both pitches are negative compared with the anticlockwise turn. With h = 224 and y0 = 0,
    // source row 3 goes to output column 220 and row 0 to column 223.
    for (int32_t y0 = 0; y0 + 4 <= h; y0 += 4)
        for (int32_t x0 = 0; x0 + 4 <= w; x0 += 4)
            vid_transpose4x4_u16(dst + x0 * ow + (h - 1 - (y0 + 3)), f + (y0 + 3) * pitch + x0, -pitch * 2, -ow * 2);
}

void per_pixel_dedicated(uint16_t* dst, int32_t ow, int32_t oh) {
    for (int32_t r = 0; r < oh; r++)
        for (int32_t c = 0; c < ow; c++) dst[r * ow + c] = boardd_frame_pixel(c, r);
}

void transfer_dedicated(uint16_t* dst) {
    const uint16_t* f = boardd_native_frame[2];
    const int32_t ow = boardd_screen_width(), oh = boardd_screen_height();
    if (ow <= 0 || oh <= 0 || !boardd_packet) return;
    const int32_t type = boardd_board_type;
    const bool fast_type = type == 13 || type == 14 || (type >= 17 && type <= 27) || type == 29 || type == 32;
    // Boards whose output rows come from stores of their own (panels, the ST50 and SS50
    // frames) are handed over a row at a time.
    const bool panel_type = type == 12 || type == 15 || type == 16 || type == 30 || type == 31;
    if (panel_type && !switch_set("VLD_TRANSFER_REFERENCE48")) {
        for (int32_t r = 0; r < oh; r++) boardd_frame_row(dst + r * ow, r, ow);
        return;
    }
    if (!f || !fast_type || switch_set("VLD_TRANSFER_REFERENCE48")) {
        per_pixel_dedicated(dst, ow, oh);
        return;
    }
    if (type == 13) {
        // Each source pen becomes a cell 3 wide and 2 high: output (5, 3) reads source column 1 of
        // row 1.
        for (int32_t r = 0; r < oh; r++)
            for (int32_t c = 0; c < ow; c++) dst[r * ow + c] = f[(r / 2) * DEDICATED_PITCH + c / 3];
        return;
    }
    const uint8_t layout = boardd_packet[5];
    // The native sizes are stored low byte first, so bytes 0x00, 0x01 mean 256.
    const int32_t hw = boardd_packet[16] | boardd_packet[17] << 8;  // native width
    const int32_t hh = boardd_packet[18] | boardd_packet[19] << 8;  // native height
    if (layout == 0) {
        for (int32_t r = 0; r < oh; r++) std::memcpy(dst + r * ow, f + r * DEDICATED_PITCH, size_t(ow) * 2);
    } else if (layout == 3 && ow == hh && oh == hw && hw % 4 == 0 && hh % 4 == 0) {
        if (switch_set("VLD_ROTATION_C48")) rotate_ccw_blocks8(dst, f, DEDICATED_PITCH, hw, hh);
        else rotate_ccw_transpose(dst, f, DEDICATED_PITCH, hw, hh);
    } else if (layout == 1 && ow == hh && oh == hw && hw % 4 == 0 && hh % 4 == 0 &&
               !switch_set("VLD_ROTATION_C48")) {
        rotate_cw_transpose(dst, f, DEDICATED_PITCH, hw, hh);
    } else {
        per_pixel_dedicated(dst, ow, oh);
    }
}

}  // namespace

void boardd_transfer_size(int32_t family, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    switch (family) {
    // A width that is not positive also gives height 0, so the caller sees an empty picture.
    case 1: w = sys1_screen_height(); h = w > 0 ? 224 : 0; break;
    case 2: w = boardd_screen_width(); h = boardd_screen_height(); break;
    case 3:
    case 4: w = 224; h = 256; break;
    case 5: w = syse_screen_width(); h = syse_screen_height(); break;
    default: break;
    }
    *width = w;
    *height = h;
}

void boardd_transfer_frame(uint16_t* dst, int32_t family) {
    switch (family) {
    case 1: transfer_sys1(dst); break;
    case 2: transfer_dedicated(dst); break;
    case 3:
        // G-80 raster: anticlockwise, out(r, c) = F(c, 255 - r).
        if (boardd_native_frame[3]) rotate_ccw_transpose(dst, boardd_native_frame[3], 256, 256, 224);
        break;
    case 4:
        if (const uint16_t* f = boardd_native_frame[4]) {
            // Kind 6 turns the opposite way from the other kinds of this family.
            if (zaxxon_board_kind == 6) rotate_ccw_transpose(dst, f, 256, 256, 224);
            else rotate_cw_transpose(dst, f, 256, 256, 224);  // out(r, c) = F(223 - c, r)
        }
        break;
    case 5:
        if (const uint8_t* f = syse_native_frame) {
            // Without a packet the frame is taken as unrotated; a layout byte other than 0 selects
            // the clockwise turn.
            if (!syse_packet || syse_packet[5] == 0) {
                // Byte pens are widened one by one, since the output is 16 bits wide.
                for (int32_t i = 0; i < 256 * 192; i++) dst[i] = f[i];
            } else {
                // Clockwise: out(r, c) = F(191 - c, r), 192 wide and 256 tall.
                for (int32_t r = 0; r < 256; r++)
                    for (int32_t c = 0; c < 192; c++) dst[r * 192 + c] = f[(191 - c) * 256 + r];
            }
        }
        break;
    default: break;
    }
}
