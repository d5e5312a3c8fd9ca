// Game scripts (GCS files): reading, tokenising, the directive tables, the
// validator, the three-pass loader, the error report and the check/test modes.
//
// A script is a text file of at most 262,144 bytes; every line is a comment
// ("*"), a title remark ("!REM word"), a blank line, or a directive: "." then a
// keyword and up to 32 blank-separated parameters, each checked against the
// keyword's row of the syntax table (count and type letter). The loader reads a
// script three times: pass 1 validates every line (gcs_validate_line) before
// anything runs, pass 2 looks ahead for board18 profiles 2 to 4, pass 3
// validates again and runs each directive through the dispatch table.
//
// Public calls:
//   gcs_read_file, gcs_next_line, gcs_rewind          reading and tokenising
//   gcs_parse_checked_number, gcs_parse_number          the two number grammars
//   gcs_validate_line, gcs_validate_script              the validator (all rules)
//   gcs_load_game, gcs_load_script                      the three-pass loader
//   gcs_read_title, gcs_read_system_kind                light readers (selector)
//   gcs_fail                                            the one script-error exit
//   gcs_check_command                                   "--check-gcs" / "--test-gcs"
//   gcs_load_fingerprint                                FNV-1a over the loaded regions
//   gcs_probe_missing_rom                               selector's ROM archive probe
//   gcs_alloc, gcs_own, gcs_release_load, emu_alert,
//   nvram_open_file, opt_to_lower                       small core services
//   gcs_init                                            back to the start state (tests)
//
// The directive handlers live in gcs_cmd_*.cpp, one file per directive group.
// Every execution pass starts from a fresh validator state, the folders of the
// settings file, the ROM folder and load window (rom_begin_execution) and the
// define symbols and looped-sample marks (gcs_directives_begin_execution).
//
// Two rules are stricter than the directive lists alone would make them: edata
// and s1data must follow their board line ("E_DATA_ORDER", "S1_DATA_ORDER"), as
// the other 8-bit data lines must, and the define symbol txtoffset is at most
// 0xF000 (a larger text origin runs past the text bank).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t GCS_MAX_FILE_SIZE = 0x40000;  // 262,144 bytes
constexpr int GCS_MAX_LINE = 1023;               // bytes before the LF (CR included)
constexpr int GCS_MAX_PARAMS = 32;
constexpr int GCS_KEYWORD_SIZE = 32;  // keyword of 1 to 31 characters + NUL
constexpr int GCS_PARAM_SIZE = 64;    // parameter of 1 to 63 characters + NUL
constexpr int GCS_REMARK_SIZE = 80;   // title word of up to 79 characters + NUL
constexpr int GCS_TABLE_ROWS = 109;   // rows of each directive table

// One script being read.
struct GcsScript {
    char* text;               // the whole file + one NUL; owned; null once freed
    int32_t length;           // file length in bytes (without the NUL)
    uint32_t read_offset;     // offset of the first byte of the next line
    uint32_t line_number;     // physical lines taken so far (the current line's number)
    const char* error_token;  // token of the last failure (static text); null when none
    char keyword[GCS_KEYWORD_SIZE];  // lower-cased keyword of the current line; empty before one is recognised
    char remark[GCS_REMARK_SIZE];    // title word of the last "!REM" line; empty when none
};

// One tokenised directive line (cleared before every line).
struct GcsLine {
    char keyword[GCS_KEYWORD_SIZE];
    char params[GCS_MAX_PARAMS][GCS_PARAM_SIZE];  // texts as written (case kept)
    uint32_t values[GCS_MAX_PARAMS];  // numeric value of every non-text parameter
    int32_t param_count;
    int32_t syntax_row;    // index into gcs_syntax_table
    uint32_t line_number;  // from 1
};

// Syntax table row: keyword, parameter count range and type letters
// (s text, u unsigned, i signed, b byte, w word, a 68000 address; the last letter
// repeats for further parameters).
struct GcsSyntaxRow {
    const char* keyword;
    int32_t min_params;
    int32_t max_params;
    const char* types;
};

using GcsHandler = void (*)();
using GcsFolderHandler = void (*)(int32_t folder_kind);

// Dispatch table row. Exactly one of handler / folder_handler is set: the six
// folder directives share one handler that takes the row's folder kind.
struct GcsDirective {
    const char* keyword;
    int32_t count;  // the directive's usual parameter count (informative only)
    GcsHandler handler;
    GcsFolderHandler folder_handler;
    int32_t folder_kind;  // 1 ROMs, 2 samples, 3 archives, 5 saves, 6 snapshots, 7 RAM files; 0 otherwise
};

// Parameter block of the directive being executed (a copy of GcsLine::params).
struct GcsParams {
    char text[GCS_MAX_PARAMS][GCS_PARAM_SIZE];
};

// Validation state of one pass: 338 unsigned 32-bit words.
struct GcsValidatorState {
    uint32_t bank_extent[256];  // bytes mapped from the start of each 64 KB bank onward; 0 unmapped
    uint32_t code_size;         // bytes of code of the last romsize
    uint32_t tile_rom_size;     // scrsize x 8192
    uint32_t object_rom_size;   // objsize x 1024
    uint32_t cpu_count;         // romsize lines so far (at most 16)
    uint32_t dedicated_banks[16];  // banks given to each CPU alone by defram/defmappedram
    uint32_t dip_count;         // diplist + dipswitch lines
    uint32_t dup_count;
    uint32_t save_extra_count;
    uint32_t y_rom_size;        // ysize x 1024
    uint32_t d_profile;         // boardd (game-data-packet board)
    uint32_t d_data;
    uint32_t g_profile;         // boardg (G-80 raster)
    uint32_t g_data;
    uint32_t z_profile;         // boardz (Zaxxon family)
    uint32_t z_data;
    uint32_t e_profile;         // boarde (System E)
    uint32_t e_data;
    uint32_t s1_profile;        // board1 (System 1/2)
    uint32_t s1_data;
    uint32_t c2_profile;        // boardc2 (System C/C2)
    uint32_t c2_samples;
    uint32_t s24_profile;       // board24
    uint32_t s24_rom;
    uint32_t s24_disk;
    uint32_t mp_profile;        // boardmp (Mega-Play)
    uint32_t mp_bios;
    uint32_t road_kind;         // 1-4 hangboard, 5-7 outboard, 8-17 xboard, 18 yboard
    uint32_t road_data;         // hangdata / outdata / xroad seen (yboard sets it too)
    uint32_t cpu_code_size[16]; // code bytes of each romsize, CPU 0 first
    uint32_t load_region;       // 0 none, 1 code, 2 sprite ROM, 3 tile ROM, 4 Y-board ROM
    uint32_t end_seen;
    uint32_t game_seen;
    uint32_t shortname_seen;
    int32_t palette_bank;       // bank of the define symbol pal; -1 until defined
    uint32_t z80_present;       // z80load or s18sound seen
    uint32_t board16a_seen;
    uint32_t mcu7751_seen;
    uint32_t speech_7751;
    uint32_t fd1094_code;       // FD1094-encrypted code
    uint32_t fd1089_variant;    // 1 FD1089B, 2 FD1089A
    uint32_t s16b_kind;         // 1 board5358/5704, 2 board5797, 3 board5521, 4 board16c, 5 board18
    uint32_t i8751_seen;
    uint32_t updstream_seen;
    uint32_t speech_7759;
    uint32_t wb3mcu_seen;
    uint32_t pre_kind;          // preboard 1-4 or s16a 5-11
    uint32_t board16a_variant;  // board16a written with its parameter 0
    uint32_t b5358_variant;     // board5358 variant (1 without parameter); 0 without board5358
    uint32_t b12_profile;
    uint32_t s18_profile;
    uint32_t s18_sound;
    uint32_t s18_controls;
};
static_assert(sizeof(GcsValidatorState) == 338 * 4, "GcsValidatorState is 338 words");

extern const GcsSyntaxRow gcs_syntax_table[GCS_TABLE_ROWS + 1];
extern const GcsDirective gcs_directive_table[GCS_TABLE_ROWS + 1];

// Loader globals.
extern const char* gcs_file_name;        // path named in every report; null = "?"
extern GcsScript gcs_current_script;     // the script being loaded (line/keyword of reports)
extern GcsLine gcs_current_line;         // the line being executed
extern GcsParams gcs_params;             // parameters of the directive being executed
extern GcsValidatorState gcs_load_state; // validation state of the execution pass
extern uint8_t gcs_board18_high_profile; // a board18 line with profile 2 or more exists
extern uint8_t gcs_check_mode;           // set by gcs_check_command for either mode

// Reading and tokenising.
int gcs_read_file(GcsScript* script, const char* path);  // 0, or -1 with error_token
int gcs_next_line(GcsScript* script, GcsLine* line);     // 1 line, 0 end, -1 error
// A byte no script line may hold (a line with one fails with "CONTROL_CHAR"): the
// control characters below 0x20 other than tab and carriage return.
inline bool gcs_control_char(unsigned char c) { return c < 0x20 && c != '\t' && c != '\r'; }
void gcs_rewind(GcsScript* script);
void gcs_free_script(GcsScript* script);
int gcs_parse_checked_number(int is_signed, const char* text, uint32_t* out);  // 1 ok, 0 invalid
uint32_t gcs_parse_number(const char* text);  // ends the run with "NUMBER" on a bad text
int gcs_find_syntax_row(const char* keyword);      // row index or -1
int gcs_find_directive_row(const char* keyword);   // row index or -1

// Validation.
void gcs_validator_init(GcsValidatorState* state);  // all zero, palette_bank -1
int gcs_validate_line(GcsValidatorState* state, GcsScript* script, const GcsLine* line);

// Validates every line of a read script with a fresh state, as pass 1 of the
// loader does: 0 when all pass and an "end" was accepted, otherwise -1 with the
// token in the script ("MISSING_END" when no end was accepted).
int gcs_validate_script(GcsScript* script, GcsLine* line);

// Loader and light readers. gcs_load_game runs only a script of the script folder:
// a name with a folder part or a drive, "." or ".." gives "Invalid GCS name." on the
// error output and the script error "PATH_NAME".
int gcs_load_game(const char* name);
void gcs_load_script(const char* path);
int gcs_read_title(const char* path, char* name, size_t name_size, char* title, size_t title_size);
int gcs_read_system_kind(const char* path);

// Errors, modes and services.
[[noreturn]] void gcs_fail(const char* token);
int gcs_check_command(int argc, char** argv);
uint32_t gcs_load_fingerprint();
int gcs_probe_missing_rom(const char* name, char* message, size_t message_size);
void* gcs_alloc(int64_t size);
// A directive stores a block of its own (gcs_alloc, or a ROM image the loader read)
// in a global slot: a block of its own that the slot held before is freed, so a
// directive that runs again does not lose memory. The memory of a game otherwise
// lives until the process ends; gcs_release_load frees every such block and clears
// the slots that hold one (tests and fuzzing load many scripts in one process).
void gcs_own(uint8_t** slot, uint8_t* block);
void gcs_release_load();
int emu_alert(const char* text);
// Opens save folder + name; a mode beginning with "r" opens regular files only (a FIFO,
// a device or a folder gives null at once, never a wait).
FILE* nvram_open_file(const char* name, const char* mode);
void opt_to_lower(char* text);

// Puts every global of the script module back to its start state (tests).
void gcs_init();
