// Sound: the script values the sound directives fill, and the sound's public face for the
// core, the 68000 interpreter and the board drivers.
//
// What it holds: the values the script's sound directives record (sound type, FM chips,
// sub-board, the sound CPU's image and data ROM, speech data, code ranges, the command
// method) and the shared FM status the sound CPU reads. The calls the core makes live in
// the sound modules and are declared by the headers included below: the set-up
// (snd_setup.h: snd_init, snd_set_volume, snd_shutdown), the stream and block hook
// (snd_stream.h: snd_service, snd_frame_update, snd_stream_resync), the sound commands and
// samples (snd_commands.h: snd_write_command), the sound CPU (snd_z80.h: snd_subboard_init,
// snd_z80_run, snd_s18_z80_run) and the uPD7751 (upd7751.h: upd7751_run,
// upd7751_sync_reset, upd7751_print_stats).
//
// Public calls: snd_seam_init (every value below back to its start state). The uPD7751
// firmware digest is no value of the sound: it is the per-installation setting
// "upd7751digest" of VELDRANE.INI (Settings.upd7751_digest), checked by the mcu7751
// directive.
#pragma once

#include <cstdint>

#include "sound/snd_commands.h"
#include "sound/snd_setup.h"
#include "sound/snd_stream.h"
#include "sound/snd_z80.h"
#include "sound/upd7751.h"

// --- state read and written by the core and the interpreter ---
extern uint8_t snd_current_bgm;      // last music code passed to snd_write_command
extern uint8_t snd_z80_present;      // a sound Z80 exists (z80load, s18sound); snd_subboard_init
                                     // sets it up, and the start-up clears the flag when the sound
                                     // set-up fails
extern uint8_t snd_speech_upd7751;   // a speech line chose the uPD7751
extern uint8_t snd_fm_status;        // FM status bits the sound Z80 reads (bits 0,1 timer flags)
extern int32_t snd_fm_status_count;  // status reads left before the timer flags clear
extern int32_t snd_master_volume;    // the last value given to snd_set_volume

// --- script values (filled by the sound directives, read by the sound set-up) ---
extern int32_t snd_sound_mode;       // 0 no sound, 1 emulation, 2 ROM samples, 3 external samples
extern uint8_t snd_use_ym2151;
extern uint8_t snd_use_ym2203;
extern uint8_t snd_use_ym3438;
extern int32_t snd_subboard;         // 0-3, sound subboard type
extern uint8_t snd_upd7759_streamed; // updstream
extern uint8_t snd_speech_upd7759;   // speech line named the uPD7759
extern uint8_t* snd_rom_data;        // sound Z80 data region (z80data / s18sound; "snd_z80_data")
extern uint32_t snd_rom_size;        // its length ("snd_z80_data_size")
extern uint8_t snd_code_ranges[6];   // music low/high, effects low/high, voices low/high
extern uint8_t snd_music_codes[256]; // 1 for each sound code that is music
extern uint8_t snd_bgm_codes[256];   // 1 for each sample code whose sample loops
extern int32_t snd_ym2151_level;     // output level of the second YM2151 implementation
extern uint8_t snd_z80_ram[0x10000]; // the sound Z80's address space
extern uint8_t snd_z80_com_method;   // how sound commands reach the Z80 (1, 2, 4; others)
extern int32_t snd_fm_status_hold;   // FM status reads that keep the timer flags (1, or 3)
extern uint8_t* snd_z80_com_z80_ptr; // communication area in snd_z80_ram
extern uint8_t* snd_z80_com_m68k_ptr;  // its 68000 source (method 4); null for address 0
extern uint8_t snd_z80_com_length;   // bytes copied when CPU 0 is switched in (method 4)
extern uint8_t* c2_sample_rom;       // System C2 uPD7759 sample ROM (c2samples)
extern uint32_t c2_sample_rom_size;
extern uint8_t* snd_speech_data;     // 1 MB of speech/sample data, 0xFF where nothing loaded
extern uint32_t snd_speech_size;     // bytes loaded (0x40000 / 0x80000 after a re-arrangement)
extern int32_t snd_speech_rate;      // 6000 or 8000
extern uint32_t snd_speech_last_size;  // length of the last speech file
extern int32_t snd_speech_file_count;
extern uint8_t snd_upd7751_firmware[1024];  // program of the uPD7751 (mcu7751)

// Puts every value above back to its start state (tests, and before a script runs).
void snd_seam_init();
