// Sound commands, WAV sample sets and the voice queue.
//
// A game CPU sends one-byte sound codes. For a game with a sample set, a code whose WAV
// sample was loaded plays as a sample instead: voice codes one after another through a queue
// on voice 4, sound-effect codes on voices 5-9 in turn. Every other code goes to the
// emulated sound CPU through the script's communication method (method 0 on the System
// 16B-type boards through the board's sound-latch write; on the road, X- and Y-boards,
// whatever the method, through their own sound-command latch). The sample set is loaded
// when sound opens (loose "%s%02x.wav" files in the samples path, regular files only,
// else members of the samples archive); the queued samples start once per emulated frame.
//
// Public calls: snd_load_samples, snd_write_command, snd_stop_samples,
// snd_deliver_command, snd_start_samples, snd_free_samples, snd_commands_init.
//
// Decided behaviour: an archive member is loaded from the member's memory, never through a
// temporary file; a full voice queue drops its oldest code and keeps the 49 newest. Not
// emulated: the message box lines go to standard output while no front-end screen is up.
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

constexpr int SND_QUEUE_LENGTH = 50;
constexpr int SND_SFX_SLOTS = 5;

extern AudioData* snd_samples[256];      // one loaded WAV per code, or null
extern uint8_t snd_sample_loaded[256];   // 1 when the code's WAV loaded
extern int32_t snd_voice_queue[SND_QUEUE_LENGTH];  // codes, -1 empty
extern int32_t snd_queue_write, snd_queue_read;    // empty when equal
extern int32_t snd_sfx_slots[SND_SFX_SLOTS];       // codes for voices 5-9, -1 none
extern int32_t snd_sfx_cursor;           // voice (5-9) the next effect code takes
extern uint8_t snd_command_latch;        // last code handed to the sound CPU

void snd_load_samples();                 // step 9 of the set-up
void snd_write_command(uint32_t code);   // low 8 bits of a code from the game CPU; 0xFF, 0x80 ignored
void snd_stop_samples();                 // empties queue and slots, stops voices 4-9
void snd_deliver_command();              // hands the latch to the sound CPU (z80com method)
void snd_start_samples();                // once per frame, after the output update
void snd_free_samples();                 // frees every loaded sample (shutdown, tests)

void snd_commands_init();
