// 8-bit board drivers: what the core, the sound and the platform layer call.
//
// What it models: the frame runners, display sizes, packet check, input builders,
// default DIP values, board kinds and loaded data packets of the game-data-packet
// boards, G-80 raster, the Zaxxon family, System E and System 1/2, and the 22050 Hz
// audio rings the sound pulls from.
//
// Public calls: boardd_run_frame, g80_run_frame, zaxxon_run_frame, syse_run_frame,
// sys1_run_frame, the *_screen_width/height queries, boardd_check_packet,
// boardd_variant, boardd_has_analog_input, sys1_default_dip1/2, the *_map_inputs
// builders, sys1_read_analog, boardd_frame_rate, boardd_audio_buses, the
// *_audio_pull readers, boards8_seam_init; for the family drivers boards8_input_byte,
// boards8_input_clear_bits, boards8_open_dump, boards8_write_pens.
//
// System 1/2 (system1/), System E (systeme/), the Zaxxon family (zaxxon/) and the
// G-80 raster boards (g80/) are emulated in their folders; the shared tone chip,
// audio ring and frame transfer are in common/. The game-data-packet boards' packet
// check and queries, their Z80 stack-word buses and the type 32 68000 load live in
// dedicated/ (packet.h, z80bus.h, m68k_board.h).
// Every family here runs with picture, sound and input; what each does not emulate is
// in its own headers. The default DIP values, boardd_variant and
// boardd_has_analog_input follow their rules over whatever packet is loaded.
#pragma once

#include <cstdint>
#include <cstdio>

// --- board kinds and loaded packets (written by the 8-bit board directives) ---
extern int32_t boardd_board_type;    // game-data-packet board type (0 none)
extern uint8_t* boardd_packet;
extern uint32_t boardd_packet_size;
extern int32_t g80_board_kind;
extern uint8_t* g80_packet;
extern int32_t zaxxon_board_kind;
extern uint8_t* zaxxon_packet;
extern int32_t syse_board_kind;
extern uint8_t* syse_packet;
extern int32_t sys1_board_kind;
extern uint8_t* sys1_packet;

// --- frame runners (one frame, video and sound included) ---
void boardd_run_frame(int32_t budget);
void g80_run_frame(int32_t budget);
void zaxxon_run_frame(int32_t budget);
void syse_run_frame(int32_t budget);
void sys1_run_frame(int32_t budget);

// --- display sizes ---
int32_t boardd_screen_width();
int32_t boardd_screen_height();
uint16_t boardd_frame_pixel(int32_t x, int32_t y);  // packet boards: pen at output column x, row y
// Output row y of the boards with a panel beside the game (types 12, 15, 16) or a
// store of their own (types 30, 31), width pens; the same pens as boardd_frame_pixel,
// a row at a time.
void boardd_frame_row(uint16_t* dst, int32_t y, int32_t width);
int32_t g80_screen_width();          // 224
int32_t g80_screen_height();         // 256
int32_t zaxxon_screen_width();       // 224
int32_t zaxxon_screen_height();      // 256
int32_t syse_screen_width();
int32_t syse_screen_height();
int32_t sys1_screen_height();

// --- packets, defaults, inputs ---
int32_t boardd_check_packet(const uint8_t* data, uint32_t size, int32_t board_type);
uint32_t boardd_packet_limit(int32_t board_type);  // largest packet: 4 MB, 8 MB for type 27
uint32_t boardd_packet_length(int32_t board_type); // the one valid length of a type's packet
uint8_t boardd_variant();
bool boardd_has_analog_input();
int32_t sys1_default_dip1();
int32_t sys1_default_dip2();
void boardd_map_inputs();
void g80_map_inputs();
void zaxxon_map_inputs();
void syse_map_inputs();
void sys1_map_inputs(const uint8_t* key_state);
void sys1_read_analog();

// --- what the sound and the pacing read ---
double boardd_frame_rate();          // packet rate ratio (rate code -34)
int32_t boardd_audio_buses();        // 4 for type 12, 2 for types 15 and 27, else 0
void boardd_audio_pull(int8_t* buffer, int32_t count, int32_t rate);
void g80_audio_pull(int8_t* buffer, int32_t count, int32_t rate);
void zaxxon_audio_pull(int8_t* buffer, int32_t count, int32_t rate);
void syse_audio_pull(int8_t* buffer, int32_t count, int32_t rate);
void sys1_audio_pull(int8_t* buffer, int32_t count, int32_t rate);
void boardd_audio_pull_buses(int16_t* buffer, int32_t count, int32_t rate);

// --- the input bytes the core's input poll leaves for the 8-bit drivers (active low) ---
enum Boards8Input : uint32_t {
    BOARDS8_INPUT_SYSTEM = 0x1001,
    BOARDS8_INPUT_P1 = 0x1003,
    BOARDS8_INPUT_P2 = 0x1007,
    BOARDS8_INPUT_DIP1 = 0x2003,
    BOARDS8_INPUT_DIP2 = 0x2001,
};
// The state dump of an automated run: with VLD_UI_EVENTS set, name created for
// writing; null when the switch is unset, or (after one line on the error output)
// when the file cannot be created.
std::FILE* boards8_open_dump(const char* name);
// Closes a dump opened by boards8_open_dump; a write or the close that failed gives
// the same one line on the error output.
void boards8_close_dump(std::FILE* f, const char* name);
// Writes count 16-bit pens little-endian (the state dumps' frame buffers).
void boards8_write_pens(std::FILE* f, const uint16_t* pens, uint32_t count);
uint8_t boards8_input_byte(uint32_t offset);               // 0xFF when there is no input bank
void boards8_input_clear_bits(uint32_t offset, uint8_t bits);  // marks bits pressed for this frame

// Puts every value above back to its start state.
void boards8_seam_init();
