/*
 * Runs the vector CPU in slices and turns its callbacks into switch reads, sound-line changes and
 * lines in a cell buffer. Set-up hands the three handlers to the CPU core, which calls them while
 * a slice runs. The input mapping fills the switch words and the coin latch that the read handler
 * returns bit by bit. Drawing widens a range of dirty rows, and the next frame clears just that
 * range before it runs the CPU again.
 */
#include "boards8/dedicated/ss50.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boards8/boards8.h"
#include "boards8/dedicated/boardd.h"
#include "boards8/dedicated/inputs.h"
#include "boards8/dedicated/packet.h"
#include "boards8/dedicated/sound.h"
#include "boards8/dedicated/soundgen.h"
#include "core/emu_seams.h"
#include "cpu8/vcpu.h"
#include "gvnet48/gvnet48.h"

BoarddSs50State boardd_ss50;
uint16_t boardd_ss50_cells[SS50_WIDTH * SS50_HEIGHT];

namespace {

using namespace boardd_in;

std::FILE* input_trace = nullptr;
bool input_trace_decided = false;
// The system inputs of the previous mapping call, kept so that a held coin button counts once.
uint8_t previous_system = 0;
// Rows of the cells that a vector may have raised since they were last cleared (top row
// index, bottom row index; empty when top > bottom): the frame clears only these.
int32_t dirty_top = 0, dirty_bottom = SS50_HEIGHT - 1;

// Bit of switch word 2 read by switches 16-22.
constexpr uint8_t kOptionBit[7] = {2, 5, 4, 3, 0, 1, 6};

// Keeps the brighter of the old and new level, so crossing lines do not add up. Vector y grows
// upwards while rows grow downwards: y 0 lands in row 767. Points outside the picture are dropped
// here, so callers need not clip.
inline void raise_cell(int32_t x, int32_t y, uint16_t level) {
    if (x < 0 || x >= SS50_WIDTH || y < 0 || y >= SS50_HEIGHT) return;
    uint16_t& c = boardd_ss50_cells[(SS50_HEIGHT - 1 - y) * SS50_WIDTH + x];
    if (c < level) c = level;
}

}  // namespace

int32_t vcpu_read_switch(int32_t i) {
    const BoarddSs50State& s = boardd_ss50;
    // An index outside 0-23 reads 1, the level of a released switch.
    if (i < 0 || i > 23) return 1;
    if (i < 16) return (s.switches >> i) & 1;
    if (i < 23) return (s.options >> kOptionBit[i - 16]) & 1;
    // Inverted, because the coin latch is active high and the switches are active low: a waiting
    // coin reads 0.
    return (s.coin & 1) ^ 1;
}

void vcpu_write_latch(int32_t i, int32_t v) {
    BoarddSs50State& s = boardd_ss50;
    // A write that leaves the latch as it was ends here, so the sound record and the circuit
    // receive changes only.
    if (i < 0 || i > 7 || static_cast<uint32_t>(v & 1) == s.latch[i]) return;
    s.latch[i] = v & 1;
    if (i == 5) {
        // Only the change to 1 takes the coin; the change back to 0 leaves a newer coin waiting.
        if (s.latch[5]) s.coin = 0;
        return;
    }
    if (i > 4) return;
    uint8_t value = 0;
    // Latch k becomes bit k: latches 0 and 3 set give 1 + 8 = 9.
    for (int k = 0; k < 5; k++) value = static_cast<uint8_t>(value | s.latch[k] << k);
    // The frame adds a slice's 512 cycles only after it has run, so the cycles into the current
    // slice are added here. A write 100 cycles into the third slice after a reset gets 1024 + 100
    // = 1124.
    const uint32_t cycle = s.cycles + static_cast<uint32_t>(vcpu_slice_elapsed());
    s.event[s.sound_events % SS50_SOUND_EVENTS] = {cycle, value};
    s.sound_events++;
    gvnet48_write(cycle, 0, value);
}

void vcpu_draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t e) {
    uint32_t level = boardd_ss50.latch[6] ? 128 : 255;
    if (x0 == x1 && y0 == y1) {
        // A point's brightness follows the low byte of the argument. At level 255, 1 gives 511 >>
        // 3 = 63 and 4 already gives 255; larger values are capped.
        const uint32_t point = level * ((static_cast<uint32_t>(e & 0xFF) * 511) >> 3) / 255;
        level = point < 255 ? point : 255;
    }
    boardd_ss50.segments++;
    const int32_t top = SS50_HEIGHT - 1 - (y0 > y1 ? y0 : y1), bottom = SS50_HEIGHT - 1 - (y0 < y1 ? y0 : y1);
    // The clamps keep the later clearing inside the buffer. A line wholly above or below the
    // picture adds no rows to an empty range.
    if (top < dirty_top) dirty_top = top < 0 ? 0 : top;
    if (bottom > dirty_bottom) dirty_bottom = bottom >= SS50_HEIGHT ? SS50_HEIGHT - 1 : bottom;
    int32_t x = x0, y = y0;
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx - dy;
    // Integer line stepping in which both tests use the same e2, so one step can move diagonally.
    // From (0,0) to (3,1) it visits (0,0), (1,0), (2,1), (3,1). The end test follows the drawing,
    // so a point still raises one cell.
    for (;;) {
        raise_cell(x, y, static_cast<uint16_t>(level));
        if (x == x1 && y == y1) break;
        const int32_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void boardd_ss50_setup() {
    BoardAudioRing& r = boardd_audio.ring;
    std::memset(r.data, 0, sizeof r.data);
    r.read = 0;
    r.write = 1102;   // 50 ms of silence queued before the first pull
    vcpu_set_bus({vcpu_read_switch, vcpu_write_latch, vcpu_draw_line});
    vcpu_init(boardd_region[0].data);
    boardd_netlist_setup(31);
}

void boardd_draw_ss50_frame(uint8_t* out, const uint8_t* map) {
    for (int32_t i = 0; i < SS50_WIDTH * SS50_HEIGHT; i++) out[i] = map[boardd_ss50_cells[i] & 0xFF];
    boardd_ss50.direct_frames++;
}

void boardd_ss50_frame() {
    BoarddSs50State& s = boardd_ss50;
    if (!input_trace_decided) {
        input_trace_decided = true;
        if (std::getenv("VLD_INPUT_TRACE50")) input_trace = std::fopen("INPUT50.CSV", "w");
    }
    if (input_trace)
        std::fprintf(input_trace, "%lu,%u,%u\n", static_cast<unsigned long>(boardd_frames), s.switches, s.options);
    if (dirty_top <= dirty_bottom)
        std::memset(boardd_ss50_cells + dirty_top * SS50_WIDTH, 0,
                    static_cast<size_t>(dirty_bottom - dirty_top + 1) * SS50_WIDTH * sizeof boardd_ss50_cells[0]);
    // An empty range, which the lines of this frame widen again.
    dirty_top = SS50_HEIGHT;
    dirty_bottom = -1;
    vcpu_frame_start();
    for (int32_t slice = 0; slice < 256; slice++) {
        vcpu_run(512);
        // Advanced after the run, since vcpu_write_latch adds the elapsed part of a slice to this
        // base.
        s.cycles += 512;
        boardd_cpus[0].ticks += 512;
        boardd_sound_step();
    }
    boardd_cpus[0].context.pc = vcpu_get_pc();
}

void boardd_ss50_map_inputs(uint8_t p1, uint8_t p2, uint8_t system) {
    BoarddSs50State& s = boardd_ss50;
    static const uint8_t key_bit[10] = {11, 4, 6, 0, 2, 10, 5, 7, 1, 3};
    uint32_t w = 0xFFFF;
    auto clear = [](uint32_t& word, uint32_t bit, bool pressed) {
        if (pressed) word &= ~(1u << bit);
    };
    for (int k = 0; k < 10; k++) clear(w, key_bit[k], boardd_key_down(GameConfig.extra[k]));
    // Pressing only clears bits, so several controls can share one: bit 4 also belongs to the
    // second extra key.
    clear(w, 4, (p1 & B3) || (system & START1));
    clear(w, 8, p1 & LEFT);
    clear(w, 13, p1 & RIGHT);
    clear(w, 15, p1 & UP);
    clear(w, 14, p2 & LEFT);
    clear(w, 12, p2 & RIGHT);
    clear(w, 9, p2 & UP);
    s.switches = w;
    uint32_t o = 0xFC | (GameConfig.board50_switch0 & 3);
    clear(o, 4, p1 & B1);
    clear(o, 5, p1 & B2);
    clear(o, 2, p2 & B1);
    clear(o, 3, p2 & B2);
    clear(o, 6, system & SYS2);
    s.options = o;
    // Set on the press edge only; it then stays until the program raises latch 5.
    if ((system & COIN1) && !(previous_system & COIN1)) s.coin = 1;
    previous_system = system;
}

void boardd_ss50_init() {
    boardd_ss50 = BoarddSs50State{};
    boardd_ss50.switches = 0xFFFF;
    boardd_ss50.options = 0xFC;
    std::memset(boardd_ss50_cells, 0, sizeof boardd_ss50_cells);
    dirty_top = SS50_HEIGHT;
    dirty_bottom = -1;
    // Closing the file and dropping the decision makes the next frame look at the environment
    // again.
    if (input_trace) std::fclose(input_trace);
    input_trace = nullptr;
    input_trace_decided = false;
    previous_system = 0;
}
