// Software mixer: the synth half that the audio library gives to a driver without one.
//
// Plays up to 32 voices of signed 8-bit or 16-bit sound data at any frequency (512-524288 Hz)
// with volume, panning, forward and bidirectional loops, and mixes them into each output block
// when the wave half calls the block callback aud_mix_block. Output is mono, stereo or four
// separately mixed buses (FL FR FC BC), 8-bit unsigned or 16-bit signed. Mixing runs through a
// 32-bit accumulator in chunks of 512 values (one value = one channel of one frame); 8-bit
// voices go through a volume table (65 rows of 256 entries) instead of multiplications.
//
// Public calls: the 26 synth operations aud_mix_* (table aud_mix_ops, in library order),
// aud_mix_block, aud_mix_init (start state for tests).
//
// Not emulated / differences: positions and loop points are 64-bit 20.12-style fixed point
// (44 integer bits), so samples longer than 2^20 samples play whole; the set-position call
// still refuses samples with bit 19 set. The interpolating 8-bit routine (format 0x8000) is not
// built (its table lookup for a step of exactly 1.0 falls outside its table): with 0x8000,
// 8-bit voices use the plain routine and 16-bit voices the interpolating one. Loops of zero
// length end the voice as a one-shot would; a step that jumps over a whole loop folds back
// into it instead of leaving it.
#pragma once
#include <cstdint>

#include "sound/audio_lib.h"

// AudioVoice.flags
enum : uint8_t {
    AUD_VOICE_STOPPED = 1,
    AUD_VOICE_16BIT = 2,
    AUD_VOICE_LOOP = 4,
    AUD_VOICE_BIDI = 8,
    AUD_VOICE_BACKWARD = 16,
};

struct AudioVoice {
    const uint8_t* data;  // the data's handle (its buffer), null until primed
    int64_t position;     // samples << 12
    int32_t step;         // samples << 12 per output frame, kept positive
    int64_t loop_start;   // samples << 12
    int64_t loop_end;     // samples << 12 (the length for one-shot data)
    uint8_t volume;       // voice volume halved: 0-32
    uint8_t panning;      // 0 left - 255 right
    uint8_t flags;        // AUD_VOICE_*
    uint8_t last;         // last output byte (kept for the interpolating 8-bit routine; unused)
};

using AudioMixRoutine = void (*)(AudioVoice* v, int32_t* acc, int frames, int32_t step);

constexpr int AUD_MIX_CHUNK = 512;

extern AudioVoice aud_mix_voices[AUD_MAX_VOICES];
extern struct AudioMixState {
    bool open;                      // between aud_mix_open and aud_mix_close
    uint32_t voice_count;           // voices opened
    uint16_t format;                // output format (AUD_FMT_*)
    uint16_t rate;                  // output rate, Hz
    int shift;                      // values per frame as a shift: 0 mono, 1 stereo, 2 four-bus
    uint32_t timer_period;          // output values between timer callbacks (0: none)
    uint32_t timer_counter;         // output values since the last timer callback
    AudioTimerCallback timer_cb;
    AudioMixRoutine routine8;       // routine for 8-bit voices
    AudioMixRoutine routine16;      // routine for 16-bit voices
    int32_t master_volume;          // 0-256
} aud_mix;
extern int32_t aud_mix_volume_table[65][256];  // row v, byte s: (v x f x (int8)s) >> 4
extern int32_t aud_mix_acc[AUD_MIX_CHUNK];     // the accumulator

extern const AudioSynthOps aud_mix_ops;

void aud_mix_init();

int aud_mix_get_caps(AudioCaps* caps);
int aud_mix_ping();
int aud_mix_open(AudioInfo* info);
int aud_mix_close();
int aud_mix_update(int value);
int aud_mix_open_voices(uint32_t count);
int aud_mix_close_voices();
int aud_mix_set_timer_callback(AudioTimerCallback cb);
int aud_mix_set_timer_rate(uint32_t rate);
int aud_mix_set_master_volume(uint32_t id, uint32_t value);
int aud_mix_get_data_avail();
int aud_mix_create_data(AudioData* data);
int aud_mix_destroy_data(AudioData* data);
int aud_mix_write_data(AudioData* data, uint32_t offset, uint32_t count);
int aud_mix_prime_voice(uint32_t voice, AudioData* data);
int aud_mix_start_voice(uint32_t voice);
int aud_mix_stop_voice(uint32_t voice);
int aud_mix_set_position(uint32_t voice, uint32_t sample);
int aud_mix_set_frequency(uint32_t voice, uint32_t hz);
int aud_mix_set_volume(uint32_t voice, uint32_t volume);
int aud_mix_set_panning(uint32_t voice, uint32_t panning);
int aud_mix_get_position(uint32_t voice, uint32_t* out);
int aud_mix_get_frequency(uint32_t voice, uint32_t* out);
int aud_mix_get_volume(uint32_t voice, uint32_t* out);
int aud_mix_get_panning(uint32_t voice, uint32_t* out);
int aud_mix_get_status(uint32_t voice, uint32_t* out);

// Block callback: mixes the playing voices into `bytes` bytes of output at buffer.
void aud_mix_block(void* buffer, uint32_t bytes);
