// The G-80 vector board's vector generator and its frame.
#include <cstdlib>
#include <cstring>

#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/g80v.h"
#include "boards8/dedicated/packet.h"
#include "video/vid_rows.h"

// The beam, the frame and two flags per row live here: drawn marks a row that the next redraw must
// erase, stale marks a row that the next transfer must send out.
G80vVector g80v_vector;

namespace {

inline uint32_t vmem(uint32_t a) { return boardd_main_image[0xE000 + (a & 0xFFF)]; }
// Low byte first. Each byte's address wraps within the 4 KB by itself, so a word at 0xFFF takes
// its high byte from 0x000.
inline uint32_t vword(uint32_t a) { return vmem(a) | vmem(a + 1) << 8; }
// Only magnitudes come from the table, at every second byte; vector takes the sign from bit 0x200
// of the direction.
inline uint32_t sine(uint32_t i) { return boardd_region[10].at(2 * (i & 0x1FF)); }

// A raw 11-bit position is on screen between 0x200 and 0x5FF (column = raw - 0x200).
inline bool on_screen(int32_t raw) { return raw >= 0x200 && raw <= 0x5FF; }
inline int32_t column_of(int32_t raw) { return raw - 0x200; }
// An on-screen raw value gives -96 to 927 here, so a line may run past the frame's 832 lines; plot
// drops those points.
inline int32_t line_of(int32_t raw) { return raw - 0x200 - 96; }   // counted upwards

void plot(int32_t x, int32_t y, uint16_t pen) {
    if (x < 0 || x > 1023 || y < 0 || y > 831) return;
    G80vVector& v = g80v_vector;
    // Row 0 is the top of the frame while y counts upwards. The point (0, 0) lands at row 831,
    // column 0, or on a turned frame at row 1023, column 831.
    const int32_t row = v.turned ? 1023 - x : 831 - y;
    v.frame[row * g80v_frame_width() + (v.turned ? 831 - y : x)] = pen;
    v.drawn[row] = v.stale[row] = 1;
}

// A Bresenham line between two raw on-screen points, both ends included.
void line(int32_t rx0, int32_t ry0, int32_t rx1, int32_t ry1, uint16_t pen) {
    int32_t x0 = column_of(rx0), y0 = line_of(ry0);
    const int32_t x1 = column_of(rx1), y1 = line_of(ry1);
    const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // err joins both axes, with dy kept negative. From (0, 0) to (3, 1) it starts at 3 - 1 = 2 and
    // the points are (0, 0), (1, 0), (2, 1), (3, 1). Equal ends plot a single point.
    int32_t err = dx + dy;
    for (;;) {
        plot(x0, y0, pen);
        if (x0 == x1 && y0 == y1) break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

struct Walk {
    int32_t remaining;   // draw clocks left
    bool reference;      // every vector stepped
};

void spend(Walk& w, int32_t clocks) { w.remaining = w.remaining > clocks ? w.remaining - clocks : 0; }

// One vector from the beam: direction d, magnitudes c and s with their signs, n steps.
void vector(Walk& w, uint32_t d, uint32_t n, bool visible, uint16_t pen) {
    G80vVector& v = g80v_vector;
    const uint32_t c = sine(d), s = sine(d + 256);
    // Stretches a magnitude of 255 to 256, which is exactly one position a step in 8.8 fixed
    // point.
    const int32_t cx = static_cast<int32_t>(c + (c >> 7)), cy = static_cast<int32_t>(s + (s >> 7));
    const int32_t sx = (d & 0x200) ? -1 : 1, sy = ((d + 256) & 0x200) ? -1 : 1;
    v.vectors++;
    if (!w.reference) {
        // Setup takes 64 clocks and each step one more, so with 100 clocks left at most 36 steps
        // are drawn.
        const int32_t steps = w.remaining < 65 ? 0 : static_cast<int32_t>(n) < w.remaining - 64 ? static_cast<int32_t>(n) : w.remaining - 64;
        const int32_t ex = v.beam_x + sx * ((cx * steps) >> 8), ey = v.beam_y + sy * ((cy * steps) >> 8);
        // Each axis moves one way only, so two on-screen ends mean that the whole path is on
        // screen. The product then gives the same end point as adding step by step, and the loop
        // below can be skipped.
        if (on_screen(v.beam_x) && on_screen(v.beam_y) && on_screen(ex) && on_screen(ey)) {
            if (visible) {
                v.segments++;
                line(v.beam_x, v.beam_y, ex, ey, pen);
            }
            v.beam_x = ex;
            v.beam_y = ey;
            spend(w, 64 + steps);
            return;
        }
    }
    // Stepped: one clock a step, each axis moved by the carry of its 8.8 accumulator;
    // every on-screen stretch becomes one line when the beam leaves the screen or rests.
    v.stepped++;
    spend(w, 64);
    uint32_t ax = 0, ay = 0;
    bool on = on_screen(v.beam_x) && on_screen(v.beam_y);
    int32_t start_x = v.beam_x, start_y = v.beam_y, last_x = v.beam_x, last_y = v.beam_y;
    for (uint32_t k = 0; k < n && w.remaining > 0; k++) {
        w.remaining--;
        ax += static_cast<uint32_t>(cx);
        ay += static_cast<uint32_t>(cy);
        v.beam_x = (v.beam_x + sx * static_cast<int32_t>(ax >> 8)) & 0x7FF;
        v.beam_y = (v.beam_y + sy * static_cast<int32_t>(ay >> 8)) & 0x7FF;
        ax &= 0xFF;
        ay &= 0xFF;
        const bool now = on_screen(v.beam_x) && on_screen(v.beam_y);
        // Crossing the edge closes the stretch at the previous step's position, which is why
        // last_x and last_y are updated after this test.
        if (now != on) {
            if (on && visible) {
                v.segments++;
                line(start_x, start_y, last_x, last_y, pen);
            }
            start_x = v.beam_x;
            start_y = v.beam_y;
            on = now;
        }
        last_x = v.beam_x;
        last_y = v.beam_y;
    }
    if (on && visible) {
        v.segments++;
        line(start_x, start_y, v.beam_x, v.beam_y, pen);
    }
}

}  // namespace

void g80v_draw_vectors() {
    G80vVector& v = g80v_vector;
    const int32_t width = g80v_frame_width(), rows = g80v_frame_height();
    // Only rows that held points are erased. They also become stale, as the emptied row must be
    // sent out even if nothing is drawn there again.
    for (int32_t r = 0; r < rows; r++) {
        if (!v.drawn[r]) continue;
        std::memset(v.frame + r * width, 0, static_cast<size_t>(width) * sizeof v.frame[0]);
        v.drawn[r] = 0;
        v.stale[r] = 1;
    }
    v.segments = v.vectors = v.stepped = 0;
    v.beam_x = v.beam_y = 0;
    Walk w{static_cast<int32_t>(G80V_DRAW_BUDGET), std::getenv("VLD_VIDEO_REFERENCE48") != nullptr};
    // A symbol takes 10 bytes and costs 160 clocks even when it is not shown, so the budget ends
    // the walk if no end flag is ever met.
    for (uint32_t a = 0;; a += 10) {
        const uint32_t flags = vmem(a);
        const int32_t before = w.remaining;
        spend(w, 160);
        if (flags & 1) {
            const int32_t x = static_cast<int32_t>(vword(a + 1) & 0x7FF), y = static_cast<int32_t>(vword(a + 3) & 0x7FF);
            // A symbol placed off screen leaves the beam where the previous one ended, and its
            // vectors are still walked from there.
            if (on_screen(x) && on_screen(y)) {
                v.beam_x = x;
                v.beam_y = y;
            }
            if (before <= 160) break;
            const uint32_t list = vword(a + 5), angle = vword(a + 7), scale = vmem(a + 9);
            for (uint32_t p = list;; p += 4) {
                const uint32_t b0 = vmem(p);
                // Scale 128 means full length: a length of 100 at scale 64 gives 50 steps.
                const uint32_t n = (vmem(p + 1) * scale) >> 7;
                const uint16_t pen = static_cast<uint16_t>((b0 >> 1) & 63);
                // The symbol's angle is added to the vector's own, which turns the whole shape.
                // Pen 0 moves the beam without drawing.
                vector(w, (angle + vword(p + 2)) & 0xFFFF, n, (b0 & 1) && pen, pen);
                if ((b0 & 0x80) || w.remaining <= 0) break;
            }
        }
        if ((flags & 0x80) || w.remaining <= 0) break;
    }
    v.drawclocks = G80V_DRAW_BUDGET - static_cast<uint32_t>(w.remaining);
}

int32_t g80v_frame_width() { return g80v_vector.turned ? G80V_FRAME_HEIGHT : G80V_FRAME_WIDTH; }
int32_t g80v_frame_height() { return g80v_vector.turned ? G80V_FRAME_WIDTH : G80V_FRAME_HEIGHT; }

uint16_t g80v_frame_pixel(int32_t x, int32_t y) { return g80v_vector.frame[y * g80v_frame_width() + x]; }

void g80v_transfer_frame(uint8_t* dst, const uint8_t* slots) {
    G80vVector& v = g80v_vector;
    // A new destination or new colours make each row out of date. With the same pointer, unmarked
    // rows are skipped, so the caller must have kept the buffer's contents.
    const bool all = dst != v.last_dst || std::memcmp(slots, v.last_slots, sizeof v.last_slots) != 0;
    v.last_dst = dst;
    std::memcpy(v.last_slots, slots, sizeof v.last_slots);
    uint8_t table[1024];
    for (uint32_t i = 0; i < 1024; i++) table[i] = slots[i & 63];
    const int32_t width = g80v_frame_width(), rows = g80v_frame_height();
    for (int32_t r = 0; r < rows; r++) {
        if (!all && !v.stale[r]) continue;
        vid_lookup_row_u16_u8(dst + r * width, table, v.frame + r * width, width);
        v.stale[r] = 0;
    }
}
