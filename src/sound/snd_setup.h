// Sound set-up and per-game routing: opens a game's sound once, after its script ran.
//
// What it models: the choice of FM core, stream callback and sample callback for the board;
// the opening of the audio output library with the game's format (mono, stereo or four
// buses, always 16-bit) at the validated output rate; the sample set (snd_commands.h); the
// 26 mixer voices and their roles; the looping stream rings the chips' output is copied into
// (snd_stream.h); the master volume with the per-board balance; the shutdown.
//
// Voice roles: 0-3 stream rings 0-3 (FM outputs, the 8-bit boards' mix or buses 0-3);
// 4 queued voice-code samples; 5-9 sound-effect samples; 10-25 PCM channels (8 RF5C68 or 16
// SegaPCM channels), or road ring B / System 18 PCM ring on 10 and road ring A on 11, or the
// two uPD7759 speech voices on 10 and 11.
//
// Where the 8-bit boards' sound goes: their drivers fill 22050 Hz rings as they run. Their
// scripts declare the YM2151 (`ym2151`), which selects the YM2151 stream callback
// (snd_stream_cb_opm), and sound type 3, which keeps the output serviced. Once per output
// block that callback pulls N samples at the output rate in force through the first of
// boardd_audio_pull (or, for a packet board with buses, boardd_audio_pull_buses into one
// ring per bus, voices 0-3), g80_audio_pull, zaxxon_audio_pull, syse_audio_pull and
// sys1_audio_pull whose family is loaded, into ring 0 on voice 0, instead of running the FM.
//
// Public calls: snd_init, snd_set_volume, snd_apply_balance, snd_shutdown, snd_init_ym3438,
// snd_output_rate, snd_voice, snd_ring_ready, snd_create_ring, snd_setup_init and snd_reset_all
// (start states for tests).
//
// Decided behaviour: a ring or chip that cannot be created makes snd_init stop, close the
// device again and return -1, so the game runs silent and no callback ever touches a ring
// that does not exist. The output rate is validated once (outside 11025-44100 Hz gives
// 22050); every consumer reads the rate in force after the driver opened
// (snd_audio_info.rate, through snd_output_rate). Not emulated: nothing sets gcs_verbose
// from the command line yet (tests set it).
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

constexpr int SND_VOICES = 26;
constexpr int SND_MIX_BYTES = 8192;      // each 8-bit chip buffer

extern AudioInfo snd_audio_info;         // the record given to aud_open_device (rate in force)
extern uint8_t snd_audio_active;         // 1 with sound type 3: the output is serviced
extern uint8_t snd_device_open;          // snd_init opened the device (and snd_shutdown closes it)
extern int32_t gcs_verbose;              // prints the set-up's progress lines

extern void (*snd_fm_write)(int32_t chip, int32_t reg, int32_t value);  // FM register write in force
extern void (*snd_fm_update)(int32_t chip, int32_t n);                 // FM update in force
extern void (*snd_stream_callback)();    // run first by snd_block_hook (or none)
extern void (*snd_sample_callback)();    // run second by snd_block_hook (or none)

extern int32_t snd_segapcm_param;        // SegaPCM rate divisor: 68 (subboard 3) or 33 (subboard 2)
extern int32_t snd_buses;                // separately mixed buses of a packet board: 0, 2 or 4
extern int32_t snd_stereo;               // stereo output
extern int32_t snd_fm_second_ring;       // the YM2151 renders left and right into rings 0 and 1

extern uint32_t snd_voice_handles[SND_VOICES];  // 1-based library handles, by role
extern AudioData snd_stream_rings[4];    // rings 0-3 on voices 0-3
extern AudioData snd_road_pcm_rings[2];  // road ring A (voice 11), road ring B (voice 10)
extern AudioData snd_s18_pcm_ring;       // System 18 PCM ring (voice 10)
extern int8_t snd_mix_buffers[4][SND_MIX_BYTES];  // main, second, third, fourth chip buffers
extern int16_t snd_ay16_buffer[SND_MIX_BYTES / 2];  // 16-bit AY output of the road boards

enum { SND_ROAD_RING_A = 0, SND_ROAD_RING_B = 1 };

int32_t snd_init();                      // 0: sound open; -1: the game runs silent
void snd_set_volume(int32_t volume);     // 0 silences and pauses the output, else resumes
void snd_apply_balance();                // the per-board volumes and pannings
void snd_shutdown();                     // stops the 26 voices and closes the device (if open)
int32_t snd_init_ym3438();               // the YM3438 branch of the ring set-up; 0 or -1

// The output rate: the rate in force once the device opened, else the validated setting.
int32_t snd_output_rate();
// The library handle of voice role i (0 when not allocated).
inline uint32_t snd_voice(int i) { return (i >= 0 && i < SND_VOICES) ? snd_voice_handles[i] : 0; }
// True when the ring was created through the library (its buffer and handle exist).
inline bool snd_ring_ready(const AudioData& r) { return r.data != nullptr && r.handle != 0; }
// Creates a looping ring of `bytes` at the output rate, 16-bit when `wide`, zeroed and
// written once. 0, or -1 when the library refused it (the record is then left empty).
int32_t snd_create_ring(AudioData* ring, uint32_t bytes, bool wide);

void snd_setup_init();
// Every sound module back to its start state (set-up, stream, commands, sound CPU, PCM and
// speech models, queues); the script values are snd_seam_init's (tests).
void snd_reset_all();
