// Sound services the core, the 68000 interpreter and the board drivers call.
//
// What it models: the game-side face of the sound subsystem: the sound set-up and
// shutdown, the volume/pause switch, the per-frame update, the sound-command entry
// of the game CPU, the sound-CPU slices and the script values the sound set-up reads.
//
// Public calls: snd_subboard_init, snd_init, snd_set_volume, snd_stream_resync,
// snd_frame_update, snd_service, snd_shutdown, upd7751_print_stats, snd_write_command,
// snd_z80_run, snd_s18_z80_run, upd7751_sync_reset, upd7751_run, snd_seam_init.
//
// Not emulated yet: everything audible. snd_subboard_init creates no sound board and
// clears snd_z80_present, so nothing ever runs the sound Z80 (the frame runner,
// quickloads and movie loads run it only while that flag is set: a replacement must
// set the Z80 up before it leaves the flag set); snd_init opens no device and reports
// failure, so every game runs silent; snd_write_command drops every code;
// the sound-CPU runners, the uPD7751, the audio service and the per-frame update
// do nothing; snd_set_volume only records the volume. The
// sound set-up, the sound CPU and the sample sets replace these definitions.
// The script values below are complete as the sound directives fill them; the
// uPD7751 firmware digest is a build constant (VLD_UPD7751_DIGEST) that must be
// set to the digest of the firmware image the build supports.
#pragma once

#include <cstdint>

// --- state read and written by the core and the interpreter ---
extern uint8_t snd_audio_active;     // non-zero while audio output runs; 0 drops sound-bank writes
extern uint8_t snd_current_bgm;      // last music code passed to snd_write_command
extern uint8_t snd_latch;            // command byte from the game 68000 to the sound Z80
extern uint8_t snd_z80_present;      // a sound Z80 exists (z80load, s18sound) and, after the
                                     // start-up's sound set-up, runs (cleared when none was set up)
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
// CRC-32 register (no final inversion) of the one supported uPD7751 firmware image.
// A test build may define VLD_UPD7751_DIGEST to accept its own synthetic image.
extern uint32_t snd_upd7751_digest;

// --- calls ---
void snd_subboard_init(int32_t subboard_type);  // creates the 68000 boards' Z80 sound subboard
int32_t snd_init();                 // opens the game's audio output; 0 ok, non-zero = runs silent
void snd_set_volume(int32_t volume); // 0 pauses the output, any other value resumes it
void snd_stream_resync();           // re-aligns the sound stream ring after pauses and loads
void snd_frame_update();            // once per emulated frame
void snd_service();                 // the audio service of the pacing wait and the PCX writer
void snd_shutdown();                // stops all voices and closes the device
void upd7751_print_stats();         // speech microcontroller statistics at exit
void snd_write_command(uint8_t code); // one sound code from the game CPU; 0xFF and 0x80 ignored
void snd_z80_run(int32_t cycles);   // the 68000 boards' sound Z80, slices of at most 128 cycles
void snd_s18_z80_run(int32_t cycles); // the System 18 sound Z80, slices of at most 256 cycles
void upd7751_sync_reset();          // speech MCU reference := sound Z80 tick count
void upd7751_run();                 // catch the speech MCU up with the sound Z80

// Puts every value above back to its start state (tests, and before a script runs).
void snd_seam_init();
