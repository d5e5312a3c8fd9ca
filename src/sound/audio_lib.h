// Audio output library: driver registry, one open device, voices, sound data and WAV loading.
//
// The library sits between the sound code and the host audio output. It keeps up to eight
// drivers; each driver has a wave half (owns the output device, fills its blocks) and a synth
// half (plays voices). A driver without a synth half gets the software mixer (mixer.h); the
// polled output driver (wave_out.h) is such a driver. Every call returns an error code 0-11
// (0 = success, texts through aud_error_text); nothing here prints.
//
// Public calls: aud_initialize, aud_register_driver, aud_driver_count, aud_get_device_caps,
// aud_ping_device, aud_open_device, aud_close_device, aud_update, aud_update_ex,
// aud_set_block_callback, aud_set_timer_callback, aud_set_timer_rate, aud_set_mixer_value,
// aud_get_data_avail, aud_get_version, aud_error_text; voices: aud_open_voices,
// aud_close_voices, aud_alloc_voice, aud_free_voice, aud_play_voice, aud_prime_voice,
// aud_start_voice, aud_stop_voice, aud_set_voice_*/aud_get_voice_*; data: aud_create_data,
// aud_destroy_data, aud_write_data, aud_load_wave_file, aud_load_wave_memory,
// aud_free_wave_file. aud_lib_init puts the library back in its start state (tests).
//
// Not emulated / differences: the driver handle of AudioData is pointer-sized (it holds the
// data pointer for the mixer). WAV files are outside input: chunk sizes are taken in 64-bit
// arithmetic and capped at the bytes left in the file, "fmt " chunks under 16 bytes, depths
// other than 8 and 16 bits and rates of 0 or above 65535 Hz are refused with 11, and
// multi-channel data is mixed down to mono at load (the mixer plays mono data only).
// WAVE_FORMAT_EXTENSIBLE files are refused (only format tag 1 is PCM here).
#pragma once
#include <cstddef>
#include <cstdint>

// Error codes (texts in aud_error_text).
enum : int {
    AUD_OK = 0,
    AUD_ERR_BAD_HANDLE = 1,   // "Bad channel or sample handle"
    AUD_ERR_BAD_PARAM = 2,    // "Invalid parameter passed"
    AUD_ERR_BAD_CALL = 3,     // "Invalid audio system call"
    AUD_ERR_BAD_DEVICE = 4,   // "Bad audio device identifier"
    AUD_ERR_NO_DEVICE = 5,    // "No audio device found"
    AUD_ERR_BUSY = 6,         // "Audio device is busy"
    AUD_ERR_BAD_FORMAT = 7,   // "Bad audio data format"
    AUD_ERR_NO_MEMORY = 8,    // "Not enough memory"
    AUD_ERR_NO_DEV_MEMORY = 9,// "Not enough device memory"
    AUD_ERR_NO_FILE = 10,     // "File not found"
    AUD_ERR_BAD_FILE = 11,    // "Bad file format"
};

// AudioInfo.format bits.
enum : uint16_t {
    AUD_FMT_16BIT = 0x0001,    // 16-bit output (else 8-bit unsigned)
    AUD_FMT_STEREO = 0x0100,   // two channels
    AUD_FMT_FOURBUS = 0x0200,  // four separately mixed buses (FL FR FC BC)
    AUD_FMT_HARDPAN = 0x4000,  // mixer: 16-bit voices hard-panned, voice volume ignored
    AUD_FMT_SMOOTH = 0x8000,   // mixer: interpolating 16-bit routine
};

// AudioData.format bits.
enum : uint16_t {
    AUD_DATA_16BIT = 0x0001,   // signed 16-bit samples (else signed 8-bit)
    AUD_DATA_LOOP = 0x0010,    // loops from loop start to loop end
    AUD_DATA_BIDI = 0x0020,    // loops back and forth
    AUD_DATA_LOOPING = 0x0030, // either loop bit
    AUD_DATA_STEREO = 0x0100,  // the WAV file was multi-channel (mixed down to mono at load)
};

constexpr uint32_t AUD_NO_DEVICE = 0xFFFF;  // device id while closed; in AudioInfo: choose by ping
constexpr int AUD_MAX_DRIVERS = 8;
constexpr int AUD_MAX_VOICES = 32;
constexpr int AUD_VERSION = 0x106;

struct AudioInfo {
    uint32_t device_id;  // 0-7, or AUD_NO_DEVICE to choose by ping
    uint16_t format;     // AUD_FMT_* bits; the driver may lower them on open
    uint16_t rate;       // Hz; the driver may lower it on open
};

struct AudioCaps {
    uint16_t product_id;
    char name[30];       // zero-terminated
    uint32_t formats;    // wave format bits of the device (0xFFF: all)
};

struct AudioData {
    uint8_t* data;       // length + 4 bytes (guard bytes for the mixer)
    uintptr_t handle;    // driver handle; the mixer stores the data pointer
    uint32_t length;     // bytes
    uint32_t loop_start; // bytes
    uint32_t loop_end;   // bytes
    uint16_t rate;       // Hz
    uint16_t format;     // AUD_DATA_* bits
};

using AudioBlockCallback = void (*)(void* buffer, uint32_t bytes);
using AudioTimerCallback = void (*)();

struct AudioWaveOps {
    int (*get_caps)(AudioCaps* caps);
    int (*ping)();
    int (*open)(AudioInfo* info);
    int (*close)();
    int (*update)(int value);
    int (*set_callback)(AudioBlockCallback cb);
};

struct AudioSynthOps {
    int (*get_caps)(AudioCaps* caps);
    int (*ping)();
    int (*open)(AudioInfo* info);
    int (*close)();
    int (*update)(int value);
    int (*open_voices)(uint32_t count);
    int (*close_voices)();
    int (*set_timer_callback)(AudioTimerCallback cb);
    int (*set_timer_rate)(uint32_t rate);
    int (*set_mixer_value)(uint32_t id, uint32_t value);
    int (*data_avail)();
    int (*create_data)(AudioData* data);
    int (*destroy_data)(AudioData* data);
    int (*write_data)(AudioData* data, uint32_t offset, uint32_t count);
    int (*prime_voice)(uint32_t voice, AudioData* data);
    int (*start_voice)(uint32_t voice);
    int (*stop_voice)(uint32_t voice);
    int (*set_position)(uint32_t voice, uint32_t sample);
    int (*set_frequency)(uint32_t voice, uint32_t hz);
    int (*set_volume)(uint32_t voice, uint32_t volume);
    int (*set_panning)(uint32_t voice, uint32_t panning);
    int (*get_position)(uint32_t voice, uint32_t* out);
    int (*get_frequency)(uint32_t voice, uint32_t* out);
    int (*get_volume)(uint32_t voice, uint32_t* out);
    int (*get_panning)(uint32_t voice, uint32_t* out);
    int (*get_status)(uint32_t voice, uint32_t* out);
};

struct AudioDriver {
    const AudioWaveOps* wave;    // or null
    const AudioSynthOps* synth;  // or null: the software mixer plays the voices
};

// Library state.
extern const AudioDriver* aud_drivers[AUD_MAX_DRIVERS];  // registry slots
extern uint32_t aud_device_id;              // open device, AUD_NO_DEVICE while closed
extern AudioWaveOps aud_wave;               // wave operations in force
extern AudioSynthOps aud_synth;             // synth operations in force
extern uint32_t aud_voice_count;            // voices opened by aud_open_voices
extern uint32_t aud_voice_table[AUD_MAX_VOICES];  // 0 free, else the handle
extern int aud_update_depth;                // re-entry guard of aud_update

// The built-in null driver ("Silence": validates and plays nothing).
extern const AudioDriver aud_null_driver;
// The null driver's clock in milliseconds (whole seconds of the calendar clock x 1000);
// tests may replace it.
extern uint64_t (*aud_null_time_ms)();

void aud_lib_init();

int aud_initialize();
int aud_register_driver(const AudioDriver* driver);
int aud_driver_count();
int aud_get_device_caps(uint32_t id, AudioCaps* caps);
int aud_ping_device(uint32_t* id);
int aud_open_device(AudioInfo* info);
int aud_close_device();
int aud_update();
int aud_update_ex(int value);
int aud_set_block_callback(AudioBlockCallback cb);
int aud_set_timer_callback(AudioTimerCallback cb);
int aud_set_timer_rate(uint32_t rate);
int aud_set_mixer_value(uint32_t id, uint32_t value);
int aud_get_data_avail();
int aud_get_version();
int aud_error_text(int code, char* buffer, size_t length);

int aud_open_voices(uint32_t count);
int aud_close_voices();
int aud_alloc_voice(uint32_t* handle);
int aud_free_voice(uint32_t handle);
int aud_play_voice(uint32_t handle, AudioData* data);
int aud_prime_voice(uint32_t handle, AudioData* data);
int aud_start_voice(uint32_t handle);
int aud_stop_voice(uint32_t handle);
int aud_set_voice_position(uint32_t handle, uint32_t sample);
int aud_set_voice_frequency(uint32_t handle, uint32_t hz);
int aud_set_voice_volume(uint32_t handle, uint32_t volume);
int aud_set_voice_panning(uint32_t handle, uint32_t panning);
int aud_get_voice_position(uint32_t handle, uint32_t* out);
int aud_get_voice_frequency(uint32_t handle, uint32_t* out);
int aud_get_voice_volume(uint32_t handle, uint32_t* out);
int aud_get_voice_panning(uint32_t handle, uint32_t* out);
int aud_get_voice_status(uint32_t handle, uint32_t* out);

int aud_create_data(AudioData* data);
int aud_destroy_data(AudioData* data);
int aud_write_data(AudioData* data, uint32_t offset, uint32_t count);

// Loads a PCM WAV file (starting file_offset bytes into the file) into a new AudioData
// created through the synth half in force; *out is null on failure.
int aud_load_wave_file(const char* path, AudioData** out, uint32_t file_offset);
// The same from a WAV image in memory.
int aud_load_wave_memory(const void* image, size_t size, AudioData** out);
// Destroys the data and frees the record of a loaded WAV.
int aud_free_wave_file(AudioData* data);
