// SS50 (dedicated type 31): the vector-CPU board. Its program (packet region 0) runs
// on the 12-bit vector CPU 256 slices of 512 cycles a frame; the CPU reads the
// board's switches, sets eight one-bit output latches (five sound lines, the coin
// handshake, the beam intensity) and draws vectors into a 1024 x 768 frame of
// brightness cells that only grow within a frame.
//
// What it models: the set-up (the audio ring starts with 1102 silent samples, the
// Space Wars sound circuit is started through the analog-circuit wrapper), the frame,
// the vector CPU's three handlers (vcpu_read_switch, vcpu_write_latch, vcpu_draw_line),
// the inputs (switch words and the coin latch) and their trace ("INPUT50.CSV"), and a
// record of the sound-line changes with their cycle stamps (the same values the
// circuit receives). A circuit that cannot start leaves the board silent; the board
// runs on.
//
// Public calls: boardd_ss50_setup, boardd_ss50_frame, boardd_ss50_map_inputs,
// vcpu_read_switch, vcpu_write_latch, vcpu_draw_line, boardd_ss50_init.
// The picture: the cells are pens 0-255 (grey levels) that the frame transfer reads
// through boardd_frame_pixel.
//
// Not emulated: the beam's own persistence and bloom (a cell keeps its brightest
// level of the frame and the frame is cleared before the next one: only the rows its
// vectors reached, the rest being still clear).
#pragma once

#include <cstdint>

constexpr int32_t SS50_WIDTH = 1024;
constexpr int32_t SS50_HEIGHT = 768;
constexpr uint32_t SS50_SOUND_EVENTS = 256;

struct Ss50SoundEvent {
    uint32_t cycle;   // board cycle of the write (frame base + cycles into the slice)
    uint8_t value;    // latches 0-4 in bits 0-4
};

struct BoarddSs50State {
    uint32_t switches;          // switch word 1, active low (initial 0xFFFF)
    uint32_t options;           // switch word 2 (buttons and options), active low (initial 0xFC)
    uint8_t coin;               // set by a coin press, cleared by latch 5
    uint32_t latch[8];          // output latches 0/1
    uint32_t cycles;            // board cycle counter: 512 per slice
    uint32_t segments;          // vectors drawn
    uint32_t sound_events;      // sound-value changes sent
    uint32_t direct_frames;     // frames drawn straight into host colours (boardd_draw_ss50_frame)
    Ss50SoundEvent event[SS50_SOUND_EVENTS];   // the last ones, index = count modulo 256
};
extern BoarddSs50State boardd_ss50;
extern uint16_t boardd_ss50_cells[SS50_WIDTH * SS50_HEIGHT];   // row 0 at the top

int32_t vcpu_read_switch(int32_t index);
void vcpu_write_latch(int32_t index, int32_t value);
void vcpu_draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t argument);

// The frame's cells straight into host colours: each cell, in order, becomes map[cell]
// (the presentation's path unless VLD_VIDEO_REFERENCE50 is set).
void boardd_draw_ss50_frame(uint8_t* out, const uint8_t* map);

void boardd_ss50_setup();
void boardd_ss50_frame();
void boardd_ss50_map_inputs(uint8_t p1, uint8_t p2, uint8_t system);
void boardd_ss50_init();
