/*
 * Turns held keys, mouse movement and controller values into the port bytes that special control
 * panels present to the game. input_analog picks one branch by board16_b12_profile and, for
 * profile 0, by board16_variant, while input_light_gun reworks port bytes already in the I/O
 * image. Both keep positions, hold counters and mouse remainders in InputAnalogState from call to
 * call. Steps and hold times are counted in calls, so the game's feel depends on one call per
 * frame. input_analog_trace writes that state out as a CSV row and has to run after them to show
 * the current frame.
 */
#include "core/input/input_analog.h"

#include "boards68k/board16.h"
#include "core/emu_seams.h"
#include "cpu68k/m68k.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

InputAnalogStateRecord InputAnalogState;

namespace {
FILE* trace_file = nullptr;
bool trace_checked = false;
unsigned long trace_rows = 0;
// Three-bit codes of lever positions 0 to 5. Neighbours differ in a single bit (7, 6, 4 is 111,
// 110, 100), so the order of the entries matters.
const int32_t LEVER_CODE[6] = {7, 6, 4, 5, 1, 3};
}  // namespace

void input_analog_init() {
    InputAnalogState = InputAnalogStateRecord{};
    for (int i = 0; i < 3; i++) InputAnalogState.gun_x[i] = InputAnalogState.gun_y[i] = 128;
    if (trace_file) std::fclose(trace_file);
    trace_file = nullptr;
    // Clearing this makes the next trace call read the environment again and reopen the file with
    // "w", which empties it.
    trace_checked = false;
    trace_rows = 0;
}

namespace {
// The board's I/O image, or null when the board has none of its own.
uint8_t* io_image() {
    // The unmapped block is shared between banks, so a port byte stored there would show up
    // elsewhere. Callers treat null as "skip the ports".
    uint8_t* io = BankSnapshot.bank_c4;
    return io == m68k_unmapped_block ? nullptr : io;
}

// Runs the reset during static initialisation, so the guns are centred even before anyone calls
// input_analog_init.
struct AnalogStart {
    AnalogStart() { input_analog_init(); }
} analog_start;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Moves v toward target by at most step without passing it.
int32_t approach(int32_t v, int32_t target, int32_t step) {
    // The limit is tested before the step is taken, so the result lands exactly on the target: 236
    // toward 240 by 12 gives 240.
    if (v < target) return v + step > target ? target : v + step;
    if (v > target) return v - step < target ? target : v - step;
    return v;
}

void clear_bit(uint8_t& b, int bit) { b = static_cast<uint8_t>(b & ~(1u << bit)); }
}  // namespace

int32_t input_mouse_gain(int32_t d, int32_t* remainder) {
    // The gain is a percentage. At 150, a delta of 1 returns 1 and leaves 50; the next delta of 1
    // makes 200, returns 2 and leaves 0. Negative movement leaves a negative remainder, so slow
    // motion is not lost either way. The 64-bit product keeps large deltas from overflowing.
    int64_t t = static_cast<int64_t>(clamp(d, -32767, 32767)) * GameControls.mouse_gain + *remainder;
    *remainder = static_cast<int32_t>(t % 100);
    return static_cast<int32_t>(t / 100);
}

void input_set_b12_layout(int32_t kind) {
    static const int32_t layouts[4][16] = {
        {16, 17, 18, 19, 20, 21, 22, 23, 30, 32, 33, 34, 72, 80, 75, 77},
        {75, 77, 72, 80, 29, 56, 28, 0},
        {75, 77, 29, 0, 0, 0, 0, 0, 36, 38, 49, 0},
        {75, 77, 72, 80, 29, 0, 0, 0},
    };
    // The control table is used as one run of 16 codes, and input_analog reads it the same way
    // through E. Kinds outside 6-9 leave it all zero; short rows are padded with zeros, and code 0
    // never counts as held.
    int32_t* e = &GameControls.profile_ext_controls[0][0];
    std::memset(e, 0, 16 * sizeof(int32_t));
    if (kind >= 6 && kind <= 9) std::memcpy(e, layouts[kind - 6], 16 * sizeof(int32_t));
}

void input_analog(const uint8_t* key_array) {
    InputAnalogStateRecord& s = InputAnalogState;
    // A private copy, because the boxing profile below removes keys from it.
    uint8_t keys[128];
    std::memcpy(keys, key_array, sizeof keys);
    // Code 0 means no key, and codes above 127 lie outside the array; both read as released.
    auto down = [&](int32_t code) { return code >= 1 && code <= 127 && keys[code] != 0; };

    int32_t pad[6] = {0, 0, 0, 0, 0, 0};
    const bool pad_ok = inp_joy_read_analog(pad) != 0;
    const int32_t profile = board16_b12_profile, variant = board16_variant;
    int32_t dx = 0, dy = 0, mb = 0;
    if (variant == 5 || profile == 1 || profile == 2 || profile == 8 || profile == 9) {
        inp_mouse_poll(&dx, &dy, &mb);
        if (!GameControls.mouse_enabled) dx = dy = mb = 0;
    }
    // Kept before the gain, so the boxing override at the end notices even a movement that the
    // gain rounds down to zero.
    const int32_t raw_dx = dx;
    const bool left = mb & 1, right = mb & 2, middle = mb & 4;
    if (pad_ok && (variant == 5 || profile == 1 || profile == 8 || profile == 9)) {
        // Whole-number division gives the stick a small dead zone: values from -15 to 15 add
        // nothing, 127 adds 7. The sum then goes through the mouse gain as well.
        dx += pad[0] / 16;
        dy += pad[1] / 16;
    }
    const int32_t K = GameControls.trackball_speed;
    uint8_t* io = io_image();
    // Without an I/O image the write is dropped, but the counters in the state record still
    // advance.
    auto put = [&](uint32_t offset, uint8_t v) {
        if (io) io[offset] = v;
    };
    const int32_t* E = &GameControls.profile_ext_controls[0][0];

    if (profile == 0) {
        if (variant == 5) {
            // Four trackballs; player 1 adds the mouse.
            int32_t gx = input_mouse_gain(dx, &s.b16_rem[0]);
            int32_t gy = input_mouse_gain(dy, &s.b16_rem[1]);
            uint8_t buttons = 0xFF;
            for (int j = 0; j < 4; j++) {
                const int32_t* k = GameControls.directions[j];
                // Subtracting the two key tests makes opposite keys cancel. One held key moves the
                // ball by K each call.
                int32_t h = (down(k[3]) - down(k[2])) * K + (j == 0 ? gx : 0);
                int32_t v = (down(k[1]) - down(k[0])) * K + (j == 0 ? gy : 0);
                // Even and odd players count in opposite directions on both axes. With h = 5, a
                // counter at 10 goes to 5 for player 0 and to 15 for player 1. The cast to a byte
                // wraps, so 2 minus 5 becomes 253.
                if (j % 2 == 0) {
                    s.b16_x[j] = static_cast<uint8_t>(s.b16_x[j] - h);
                    s.b16_y[j] = static_cast<uint8_t>(s.b16_y[j] + v);
                } else {
                    s.b16_x[j] = static_cast<uint8_t>(s.b16_x[j] + h);
                    s.b16_y[j] = static_cast<uint8_t>(s.b16_y[j] - v);
                }
                // Each player owns two bits: player 0 has bits 1 and 0, player 3 has bits 7 and 6.
                if (down(GameControls.buttons[j][0]) || (j == 0 && left)) clear_bit(buttons, 2 * j + 1);
                if (down(GameControls.buttons[j][1]) || (j == 0 && right)) clear_bit(buttons, 2 * j);
            }
            put(0x1003, buttons);
            put(0x1007, 0xFF);
        } else if (variant == 4) {
            // Three twin-stick players; a pair held together cancels.
            static const uint32_t ports[3] = {0x1003, 0x1007, 0x1005};
            for (int j = 0; j < 3; j++) {
                const int32_t* k = GameControls.directions[j];
                uint8_t b = 0xFF;
                for (int pair = 0; pair < 4; pair++) {
                    bool a = down(k[2 * pair]), c = down(k[2 * pair + 1]);
                    // The first key of a pair takes the higher bit: pair 0 uses bits 1 and 0, pair
                    // 3 bits 7 and 6.
                    if (a && !c) clear_bit(b, 2 * pair + 1);
                    if (c && !a) clear_bit(b, 2 * pair);
                }
                put(ports[j], b);
            }
        }
        // Profile 0 ends here for all variants; those other than 4 and 5 leave the ports
        // untouched.
        return;
    }

    if (profile >= 1 && profile <= 5) {
        int32_t gx = input_mouse_gain(dx, &s.b12_rem[0]);
        int32_t gy = input_mouse_gain(dy, &s.b12_rem[1]);
        // Only profiles 1 and 2 have a panel in this group; 3 to 5 write no port.
        if (profile == 1) {
            uint8_t buttons = 0xFF;
            for (int j = 0; j < 2; j++) {
                const int32_t* b = GameControls.profile1_controls[j];
                int32_t h = (down(b[3]) - down(b[2])) * K;
                // The two balls count in opposite directions, and only the first takes the mouse.
                if (j == 0) s.b12_x[0] = static_cast<uint8_t>(s.b12_x[0] - (gx + h));
                else s.b12_x[1] = static_cast<uint8_t>(s.b12_x[1] + h);
                s.b12_y[j] = static_cast<uint8_t>(s.b12_y[j] + (down(b[1]) - down(b[0])) * K + (j == 0 ? gy : 0));
                // Levers step on the first frame of a lone hold, then every 18 frames.
                for (int lv = 0; lv < 2; lv++) {
                    bool up = down(b[4 + 2 * lv]), dn = down(b[5 + 2 * lv]);
                    int32_t& hu = s.lever_hold[j][2 * lv];
                    int32_t& hd = s.lever_hold[j][2 * lv + 1];
                    if (up && !dn) {
                        // The count is tested before it grows, so a hold of 40 frames steps at
                        // counts 0, 18 and 36. It keeps running at the end stop, and pressing the
                        // opposite key resets it.
                        if (hu % 18 == 0 && s.lever[j][lv] < 5) s.lever[j][lv]++;
                        hu++;
                    } else {
                        hu = 0;
                    }
                    if (dn && !up) {
                        if (hd % 18 == 0 && s.lever[j][lv] > 0) s.lever[j][lv]--;
                        hd++;
                    } else {
                        hd = 0;
                    }
                }
                // The third lever has one key: it climbs a position per call up to 3 and drops
                // straight to 0 on release.
                if (down(b[8])) s.lever[j][2] = s.lever[j][2] < 3 ? s.lever[j][2] + 1 : 3;
                else s.lever[j][2] = 0;
                // Lever 1 fills bits 7-5, the third lever bits 4-3 and lever 0 bits 2-0. All
                // levers at 0 give 0xFF; positions 2, 1 and 0 for levers 0, 1 and 2 give 0x04,
                // 0xC0 and 0x18, together 0xDC.
                uint8_t port = static_cast<uint8_t>((LEVER_CODE[s.lever[j][1]] << 5) |
                                                    ((LEVER_CODE[s.lever[j][2]] & 3) << 3) |
                                                    LEVER_CODE[s.lever[j][0]]);
                put(j == 0 ? 0x1003 : 0x1007, port);
                // Player 1's buttons use bits 0-2 and player 2's bits 4-6, so bits 3 and 7 stay
                // high.
                if (down(b[9]) || (j == 0 && left)) clear_bit(buttons, 4 * j + 1);
                if (down(b[10]) || (j == 0 && right)) clear_bit(buttons, 4 * j + 2);
                if (down(b[11]) || (j == 0 && middle)) clear_bit(buttons, 4 * j);
            }
            put(0x1005, buttons);
        } else if (profile == 2) {
            const int32_t* q = GameControls.profile2_controls;
            // A deflected stick hides both monitor keys for the rest of the call, so the stick
            // wins over them.
            if (pad_ok && pad[0] != 0) {
                if (q[0] >= 1 && q[0] <= 127) keys[q[0]] = 0;
                if (q[1] >= 1 && q[1] <= 127) keys[q[1]] = 0;
            }
            bool q0 = down(q[0]), q1 = down(q[1]);
            // One key aims at an end, neither or both at the centre.
            int32_t target = (q1 && !q0) ? 0xF0 : (q0 && !q1) ? 0x10 : 0x80;
            // Without mouse movement the monitor glides: from 0x80 to 0xF0 takes nine steps of 12
            // and a last one of 4. Mouse movement shifts it directly, and it drifts back once the
            // mouse rests.
            if (gx == 0) s.monitor = static_cast<uint8_t>(approach(s.monitor, target, 12));
            else s.monitor = static_cast<uint8_t>(clamp(s.monitor + gx, 0, 255));
            for (int g = 0; g < 2; g++) {
                bool a = down(q[4 + 2 * g]), b = down(q[5 + 2 * g]);
                s.guard[g] = (a && !b) ? 0x10 : (b && !a) ? 0xF0 : 0x80;
            }
            // A punch runs from 0x20 to 0xE0 in six calls and returns at the same rate.
            s.punch[0] = static_cast<uint8_t>(approach(s.punch[0], (down(q[2]) || left) ? 0xE0 : 0x20, 0x20));
            s.punch[1] = static_cast<uint8_t>(approach(s.punch[1], (down(q[3]) || right) ? 0xE0 : 0x20, 0x20));
        }
    } else if (profile == 6) {
        // Twelve keys and four sensor lines.
        static const uint32_t port_of[12] = {0x1003, 0x1007, 0x1003, 0x1007, 0x1003, 0x1007,
                                             0x1003, 0x1007, 0x1005, 0x1005, 0x1005, 0x1005};
        // Read together with port_of: key 9 clears bit 4 of port 0x1005. The keys leave bits 2, 3,
        // 6 and 7 of that port free for the sensor lines.
        static const int bit_of[12] = {4, 4, 5, 5, 6, 6, 7, 7, 0, 4, 1, 5};
        uint8_t b3 = 0xFF, b5 = 0xFF, b7 = 0xFF;
        auto byte_of = [&](uint32_t port) -> uint8_t& { return port == 0x1003 ? b3 : port == 0x1005 ? b5 : b7; };
        for (int n = 0; n < 12; n++)
            if (down(E[n])) clear_bit(byte_of(port_of[n]), bit_of[n]);
        if (down(E[12])) clear_bit(b3, 1);
        if (down(E[13])) clear_bit(b3, 2);
        if (down(E[14])) clear_bit(b7, 2);
        if (down(E[15])) clear_bit(b7, 1);
        uint8_t out = io ? io[0x3001] : 0;
        static const int sensor_bit[4] = {6, 2, 7, 3};
        // Bits 0-3 of the game's output byte each drive one sensor. Its line goes low on the
        // twelfth call in a row with the bit set, and a single call without it starts the count
        // again.
        for (int i = 0; i < 4; i++) {
            if (out & (1u << i)) s.sensor_hold[i]++;
            else s.sensor_hold[i] = 0;
            if (s.sensor_hold[i] >= 12) clear_bit(b5, sensor_bit[i]);
        }
        put(0x1003, b3);
        put(0x1005, b5);
        put(0x1007, b7);
    } else if (profile == 7) {
        // Electro-mechanical position counter driven by the game's output bits.
        int32_t m = (io ? io[1] : 0) & 6;
        if (down(E[6])) s.position = 0;
        else if (m == 4 && s.position < 79) s.position++;
        else if (m == 2 && s.position > 0) s.position--;
        // Bit 1 is high only at positions 16-31. Bit 0 changes every three positions: 3-5 read low
        // and 6-8 high, unless both output bits are set.
        uint8_t b3 = (s.position >= 16 && s.position <= 31) ? 0xFF : 0xFD;
        if (m != 6 && (s.position / 3) % 2 == 1) clear_bit(b3, 0);
        for (int i = 0; i < 4; i++)
            if (down(E[i])) clear_bit(b3, 7 - i);
        uint8_t b5 = 0xFF;
        if (down(E[4])) clear_bit(b5, 0);
        if (down(E[5])) clear_bit(b5, 1);
        put(0x1003, b3);
        put(0x1005, b5);
        put(0x1007, 0xFF);
    } else {
        // Rotary dials (profiles 8, 9 and above): quadrature phase every third step.
        int32_t d = dx > 0 ? 1 : dx < 0 ? -1 : static_cast<int32_t>(down(E[1])) - static_cast<int32_t>(down(E[0]));
        // The count grows only while the dial moves, so pauses do not lose partial steps. Bit 3
        // flips on every third moving call.
        if (d != 0 && ++s.dial_count >= 3) {
            s.dial_count = 0;
            s.phase ^= 0x08;
            if (profile >= 9 && d < 0) s.phase_q ^= 0xC0;
        }
        if (profile == 8) {
            // An idle dial reads 0xFF, or 0xF7 after one phase flip. Bits 6 and 7 then show the
            // direction for this call only.
            uint8_t b3 = static_cast<uint8_t>(~s.phase);
            if (d > 0) clear_bit(b3, 6);
            if (d < 0) clear_bit(b3, 7);
            if (down(E[2]) || left) clear_bit(b3, 0);
            put(0x1003, b3);
            // The second dial is turned by keys alone and keeps its own count and phase.
            int32_t d2 = static_cast<int32_t>(down(E[9])) - static_cast<int32_t>(down(E[8]));
            if (d2 != 0 && ++s.dial2_count >= 3) {
                s.dial2_count = 0;
                s.phase2 ^= 0x08;
            }
            uint8_t b7 = static_cast<uint8_t>(~s.phase2);
            if (d2 > 0) clear_bit(b7, 6);
            if (d2 < 0) clear_bit(b7, 7);
            if (down(E[10])) clear_bit(b7, 0);
            put(0x1007, b7);
        } else {
            // Here bits 6 and 7 are a lasting phase, not a direction flag: phase_q 0xC0 with phase
            // 0x08 gives 0xC0 ^ 0xF7 = 0x37.
            uint8_t b3 = static_cast<uint8_t>(s.phase_q ^ static_cast<uint8_t>(~s.phase));
            if (left || down(E[4])) clear_bit(b3, 0);
            uint8_t b5 = 0xFF;
            if (dy < 0 || down(E[2])) clear_bit(b5, 0);
            if (dy > 0 || down(E[3])) clear_bit(b5, 1);
            put(0x1003, b3);
            put(0x1005, b5);
        }
    }

    if (profile == 2 && pad_ok) {
        // The pad's sticks and triggers override the boxing controls.
        const int32_t* q = GameControls.profile2_controls;
        // Must follow the profile 2 branch, whose values it replaces. A stick at -128 gives 16 and
        // at 127 gives 239. A centred stick also writes 128 when mouse and keys are idle, so the
        // monitor then snaps back instead of gliding.
        if (pad[0] != 0 || (raw_dx == 0 && !down(q[0]) && !down(q[1])))
            s.monitor = static_cast<uint8_t>(128 + 112 * pad[0] / 128);
        if (pad[1] != 0 || (!down(q[4]) && !down(q[5])))
            s.guard[0] = static_cast<uint8_t>(128 + 112 * pad[1] / 128);
        if (pad[3] != 0 || (!down(q[6]) && !down(q[7])))
            s.guard[1] = static_cast<uint8_t>(128 + 112 * pad[3] / 128);
        // A trigger maps 0-255 onto 32-224, the same range as the keyed punch; a released one
        // leaves the keyed value alone.
        if (pad[4] != 0) s.punch[0] = static_cast<uint8_t>(192 * pad[4] / 255 + 32);
        if (pad[5] != 0) s.punch[1] = static_cast<uint8_t>(192 * pad[5] / 255 + 32);
    }
}

// Expects the ports to hold this frame's active-low player bytes, as input_poll stores them before
// calling; the directions and buttons are taken from there.
void input_light_gun() {
    InputAnalogStateRecord& s = InputAnalogState;
    uint8_t* io = io_image();
    if (!io) return;
    static const uint32_t ports[3] = {0x1003, 0x1007, 0x1005};
    const uint8_t panel = io[0x1001];
    const int32_t kind = s18_controls_kind;

    if (kind == 1 || kind == 2) {
        int32_t pad[6] = {0, 0, 0, 0, 0, 0};
        const bool pad_ok = inp_joy_read_analog(pad) != 0;
        int32_t gx = 0, gy = 0, mb = 0;
        if (GameControls.mouse_enabled) {
            int32_t mdx = 0, mdy = 0;
            inp_mouse_poll(&mdx, &mdy, &mb);
            gx = input_mouse_gain(mdx, &s.s18_rem[0]);
            gy = input_mouse_gain(mdy, &s.s18_rem[1]);
        }
        uint8_t trigger = 0;
        for (int i = 0; i < 3; i++) {
            uint8_t n = static_cast<uint8_t>(~io[ports[i]]);
            // Each held direction is worth 4 counts per call, and opposite bits cancel.
            int32_t dx = ((n & 0x40) ? 4 : 0) - ((n & 0x80) ? 4 : 0);
            int32_t dy = ((n & 0x10) ? 4 : 0) - ((n & 0x20) ? 4 : 0);
            if (i == 0) {
                if (pad_ok) {
                    dx += pad[0] / 16;
                    dy += pad[1] / 16;
                }
                dx += gx;
                dy += gy;
                // Mouse buttons join the first player's two button bits, so they also fire the
                // gun.
                n = static_cast<uint8_t>(n | (mb & 1) | (mb & 2));
            }
            if (kind == 2) {
                // Trackball counters wrap at 12 bits: 2 minus 4 gives 0xFFE.
                s.s18_ball_x[i] = (s.s18_ball_x[i] - dx) & 0xFFF;
                s.s18_ball_y[i] = (s.s18_ball_y[i] + dy) & 0xFFF;
                io[ports[i]] = static_cast<uint8_t>(~n);
            } else {
                if (dx || dy || (n & 3)) s.gun_moved |= 1 << i;
                // A gun position is a place on the screen, so it stops at the edges where a
                // trackball counter would wrap.
                s.gun_x[i] = clamp(s.gun_x[i] + dx, 0, 255);
                s.gun_y[i] = clamp(s.gun_y[i] + dy, 0, 255);
                // Gun 0 uses bits 0-1 and gun 1 bits 2-3. Gun 2 is packed in reverse at the top:
                // its button bit 0 goes to bit 7 and bit 1 to bit 6.
                if (i < 2) trigger = static_cast<uint8_t>(trigger | ((n & 3) << (2 * i)));
                else trigger = static_cast<uint8_t>(trigger | ((n & 1) << 7) | ((n & 2) << 5));
            }
        }
        if (kind == 1) {
            // The packed triggers replace player 1's direction byte, so this has to wait until the
            // loop has read all three ports.
            io[0x1003] = static_cast<uint8_t>(~trigger);
            io[0x1007] = 0xFF;
            uint8_t b = io[0x1001];
            // Moves panel bit 3 to bit 4 and leaves bit 3 idle: 0xF7 becomes 0xEF.
            io[0x1001] = static_cast<uint8_t>((b & ~0x10) | 0x08 | ((b & 0x08) << 1));
        }
    }

    if (kind == 3 || s18_board_kind == 4) {
        for (uint32_t port : ports) {
            // The old byte is kept because the upper four bits trade places; the lower four stay.
            // 0xEF, with bit 4 held, becomes 0xBF on board kind 4 and 0x7F otherwise.
            uint8_t old = io[port];
            auto bit = [&](int n) { return (old >> n) & 1; };
            uint8_t v = old & 0x0F;
            if (s18_board_kind == 4) v |= bit(5) << 7 | bit(4) << 6 | bit(6) << 5 | bit(7) << 4;
            else v |= bit(4) << 7 | bit(5) << 6 | bit(7) << 5 | bit(6) << 4;
            io[port] = v;
        }
    }
    if (kind == 3) {
        // Panel bit 6 is handed on as bit 3 of port 0x1005 and then set idle in the panel itself.
        if (!(panel & 0x40)) io[0x1005] &= static_cast<uint8_t>(~0x08);
        io[0x1001] |= 0x40;
    }
}

void input_analog_trace() {
    if (!trace_checked) {
        // Set before the open, so an unset variable or a failed open is not tried again on each
        // frame.
        trace_checked = true;
        const char* path = std::getenv("VLD_ANALOG_TRACE");
        if (path && *path) {
            trace_file = std::fopen(path, "w");
            if (trace_file)
                std::fputs("frame,pre,b12,s18,hang,pad,lx,ly,rx,ry,lt,rt,p16x,p16y,p16x2,p16y2,p16panel,"
                           "bat,hand,b16x,b16y,b12x,b12y,monitor,punch0,punch1,guard0,guard1,s18x,s18y,"
                           "s18x2,s18y2,gunx,guny,io1,io2,io3,h0,h1,h2,h3,x0,x1,x2,x3,power,stance,tactic,"
                           "aux,ybrake,ygas,ysteer,ygear,ygeneral,yprofile,y0,y1,y2\n",
                           trace_file);
        }
    }
    if (!trace_file) return;
    const InputAnalogStateRecord& s = InputAnalogState;
    int32_t pad[6] = {0, 0, 0, 0, 0, 0};
    int32_t pad_ok = inp_joy_read_analog(pad) ? 1 : 0;
    if (!pad_ok) std::memset(pad, 0, sizeof pad);
    const uint8_t* io = io_image();
    // Without an I/O image the columns show 255, the idle value of an active-low port.
    unsigned io1 = io ? io[0x1003] : 255, io2 = io ? io[0x1007] : 255, io3 = io ? io[0x1005] : 255;
    // The values from here on must keep the column order of the header row above; a new field
    // needs a change in both places.
    std::fprintf(trace_file, "%lu,%d,%d,%d,%d,%d", ++trace_rows, board16_pre16_kind, board16_b12_profile,
                 s18_controls_kind, road_board_kind, pad_ok);
    for (int32_t v : pad) std::fprintf(trace_file, ",%d", v);
    const Pre16InputRecord& pre = board16_pre16_input;
    std::fprintf(trace_file, ",%u,%u,%u,%u,%u,%u,%u", pre.x[0], pre.y[0], pre.x[1], pre.y[1], pre.panel, pre.bat,
                 pre.hand);
    std::fprintf(trace_file, ",%u,%u,%u,%u,%u,%u,%u,%u,%u", s.b16_x[0], s.b16_y[0], s.b12_x[0], s.b12_y[0],
                 s.monitor, s.punch[0], s.punch[1], s.guard[0], s.guard[1]);
    std::fprintf(trace_file, ",%u,%u,%u,%u,%d,%d,%u,%u,%u", static_cast<unsigned>(s.s18_ball_x[0]),
                 static_cast<unsigned>(s.s18_ball_y[0]), static_cast<unsigned>(s.s18_ball_x[1]),
                 static_cast<unsigned>(s.s18_ball_y[1]), s.gun_x[0], s.gun_y[0], io1, io2, io3);
    for (uint8_t v : road_analog) std::fprintf(trace_file, ",%u", v);
    for (uint8_t v : xboard_analog) std::fprintf(trace_file, ",%u", v);
    const YboardInputRecord& y = yboard_input;
    std::fprintf(trace_file, ",%u,%u,%u,%u,%u,%u,%u,%u,%u", pre.power, pre.stance, pre.tactic,
                 static_cast<unsigned>(GameControls.aux_keys[0]), y.brake, y.gas, y.steer, y.gear, y.general);
    std::fprintf(trace_file, ",%u,%u,%u,%u\n", y.profile, y.extra[0], y.extra[1], y.extra[2]);
    // Flushing every 60 rows keeps the file nearly current without a disk write per frame.
    if (trace_rows % 60 == 0) std::fflush(trace_file);
}
