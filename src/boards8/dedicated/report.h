// Exit report of the dedicated boards: the statistics lines printed on the error
// output when the program ends (registered by the board's set-up, so a run that
// never started a dedicated board prints nothing), and with VLD_UI_EVENTS the state
// dump "DSTATE.BIN" (the three 64 KB images, the board latches and the native frame;
// type 28 adds its vector frame, vector memory and timing record; type 27 its third
// CPU and microcontroller; type 25 its third CPU's memory, registers and sound
// triggers; type 26 its bank and sample-trigger records), "TSTATE.BIN" (type 12) and
// "T3STATE.BIN" (types 15 and 16).
//
// Public calls: boardd_exit_report; boardd_report_board50 (report50.cpp: the lines and
// dumps of types 29-32, "STATE50.BIN" and "CPU49.BIN"); BoarddRecord, the
// little-endian packing of the dumps' fixed records. A dump that cannot be written
// gives one line on the error output.
//
// Line order: the 50-series and BOARD49 lines, the type 28 circuit and audio lines or
// the type 14 header line, "DEDICATED", the audio-timing line, "AUDIO50", the T3
// sample line, the type 14 sound lines, "DEDICATED_AUDIO", then the board's own line.
#pragma once

#include <cstdint>

// Little-endian fields packed into a fixed record; writes past its size are dropped.
struct BoarddRecord {
    uint8_t* p;
    uint32_t size;
    uint32_t at = 0;
    void u8(uint32_t v) {
        if (at < size) p[at++] = static_cast<uint8_t>(v);
    }
    void u16(uint32_t v) { u8(v), u8(v >> 8); }
    void u32(uint32_t v) { u16(v), u16(v >> 16); }
    void bytes(const uint8_t* b, uint32_t n) {
        for (uint32_t i = 0; i < n; i++) u8(b[i]);
    }
};

void boardd_exit_report();
void boardd_report_board50();
